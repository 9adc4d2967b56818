#include "app/PrintConsole.h"

#include "base/DebugLog.h"
#include "base/Prompts.h"
#include "widgets/WindowPlacement.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextCursor>

namespace gravoc {

namespace {

// The designed window is 401 x 652 with the memo at 8,39, 386 x 603: these are its margins.
constexpr int MemoLeft = 8;
constexpr int MemoTop = 39;
constexpr int MemoRightMargin = 401 - (8 + 386);
constexpr int MemoBottomMargin = 652 - (39 + 603);
// Below this the memo shows too few lines to read.
constexpr int MemoMinimumHeight = 80;

} // namespace

TformPrint::TformPrint(DebugLog& log, Prompts& prompts, const QString& documentsFolder,
                       QWidget* parent)
    : QWidget(parent, Qt::Window), m_log(log), m_prompts(prompts),
      m_documentsFolder(documentsFolder.isEmpty()
                            ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                            : documentsFolder)
{
    setObjectName(QStringLiteral("formPrint"));
    setWindowTitle(QStringLiteral("Debug Console"));
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(401, 652);
    move(1075, 0);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setUndoRedoEnabled(false);
    Memo1->setMaximumBlockCount(static_cast<int>(m_log.maxLines()));
    Memo1->setGeometry(MemoLeft, MemoTop, 386, 603);

    btnClear = new QPushButton(QStringLiteral("Clear"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setGeometry(8, 6, 80, 25);

    btnScrollTop = new QPushButton(QStringLiteral("UP"), this);
    btnScrollTop->setObjectName(QStringLiteral("btnScrollTop"));
    btnScrollTop->setGeometry(96, 6, 80, 23);

    CheckBox1 = new QCheckBox(QStringLiteral("scrollDOWN"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // At least its designed width, and wide enough for its whole text in the font at hand.
    CheckBox1->setGeometry(184, 6, qMax(89, CheckBox1->sizeHint().width()), 25);
    CheckBox1->setChecked(true);

    // At the right end of the row, clear of "scrollDOWN" however wide the font draws it.
    btnSaveLog = new QPushButton(QStringLiteral("Save Log\u2026"), this);
    btnSaveLog->setObjectName(QStringLiteral("btnSaveLog"));
    btnSaveLog->resize(qMax(80, btnSaveLog->sizeHint().width()), 25);
    // The row of buttons stays whole however small the window is made.
    setMinimumSize(saveLogLeftmost() + btnSaveLog->width() + MemoRightMargin,
                   MemoTop + MemoMinimumHeight + MemoBottomMargin);
    fitToWindow();

    connect(btnClear, &QPushButton::clicked, this, &TformPrint::btnClearClick);
    connect(btnScrollTop, &QPushButton::clicked, this, &TformPrint::btnScrollTopClick);
    connect(CheckBox1, &QCheckBox::toggled, this, &TformPrint::CheckBox1Change);
    connect(btnSaveLog, &QPushButton::clicked, this, &TformPrint::btnSaveLogClick);
    connect(&m_log, &DebugLog::lineAppended, this, &TformPrint::appendLine);
    connect(&m_log, &DebugLog::cleared, this, [this] {
        Memo1->clear();
        m_memoEmpty = true;
        m_memoBehind = false;
    });

    FormCreate();
}

int TformPrint::saveLogLeftmost() const
{
    return CheckBox1->geometry().right() + 9;
}

void TformPrint::fitToWindow()
{
    Memo1->setGeometry(MemoLeft, MemoTop, qMax(0, width() - MemoLeft - MemoRightMargin),
                       qMax(0, height() - MemoTop - MemoBottomMargin));
    const int saveRight = width() - MemoRightMargin; // in line with the memo's right edge
    btnSaveLog->move(qMax(saveLogLeftmost(), saveRight - btnSaveLog->width()), 6);
}

void TformPrint::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitToWindow();
}

void TformPrint::FormCreate()
{
    ConsoleAutoScroll = true;
    for (const QString& line : m_log.lines())
        appendLine(line, false);
}

void TformPrint::appendLine(const QString& text, bool scrollToEnd)
{
    // A hidden console takes nothing into its memo: the log keeps the lines, and the memo is
    // filled from it when the console is shown. An upgrade logs thousands of frames, and laying
    // out each one in a window nobody looks at costs the exchange its time.
    if (!isVisible()) {
        m_memoBehind = true;
        return;
    }
    // Each log line is one block of the memo; the first line fills the document's empty block so
    // that an empty first line is kept as a line of its own.
    QTextCursor cursor(Memo1->document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    if (!m_memoEmpty)
        cursor.insertBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    m_memoEmpty = false;

    if (scrollToEnd && ConsoleAutoScroll) {
        QScrollBar* bar = Memo1->verticalScrollBar();
        bar->setValue(bar->maximum());
    }
}

void TformPrint::btnClearClick()
{
    m_log.clear();
}

void TformPrint::btnScrollTopClick()
{
    Memo1->verticalScrollBar()->setValue(0);
}

void TformPrint::CheckBox1Change(bool checked)
{
    ConsoleAutoScroll = checked;
}

void TformPrint::btnSaveLogClick()
{
    // Where the last log went, while that folder is still there; else the documents folder.
    const QString folder = !m_lastLogFolder.isEmpty() && QFileInfo(m_lastLogFolder).isDir()
                               ? m_lastLogFolder
                               : m_documentsFolder;
    const QString fileName = m_prompts.saveFileName(
        QStringLiteral("Save Log"), folder, QStringLiteral("Log files (*.log *.txt)"), QString());
    if (fileName.isEmpty())
        return;
    QByteArray text;
    for (const QString& line : m_log.lines()) {
        text += line.toUtf8();
        text += '\n';
    }
    // QSaveFile replaces the chosen file only once the whole log is written.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        m_prompts.showMessage(
            QStringLiteral("Could not save the log to %1: %2").arg(fileName, file.errorString()));
        return;
    }
    m_lastLogFolder = QFileInfo(fileName).absolutePath();
}

void TformPrint::showEvent(QShowEvent* event)
{
    // The console sits at the right of a wide screen by design; on a smaller one keep it inside,
    // title bar included.
    placeWindowOnScreen(this, frameGeometry().topLeft());
    QWidget::showEvent(event);
    if (m_memoBehind) {
        m_memoBehind = false;
        Memo1->clear();
        m_memoEmpty = true;
        for (const QString& line : m_log.lines())
            appendLine(line, false);
        if (ConsoleAutoScroll)
            Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
    }
}

} // namespace gravoc
