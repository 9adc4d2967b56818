#pragma once

#include <QWidget>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace gravoc {

class DebugLog;
class Prompts;

// The "Debug Console": shows the debug log and follows each line appended to it. Closing it only
// hides it; logging goes on while it is hidden.
class TformPrint : public QWidget {
    Q_OBJECT
public:
    // Save Log… first opens in documentsFolder (empty: the user's documents folder).
    TformPrint(DebugLog& log, Prompts& prompts, const QString& documentsFolder = QString(),
               QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnScrollTop = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* btnSaveLog = nullptr;

    // While set, every line logged through PrintToConsole brings the end of the log into view.
    bool ConsoleAutoScroll = false;

    void btnClearClick();
    void btnScrollTopClick();
    void CheckBox1Change(bool checked);
    // "Save Log…": writes the whole log, one line each, to a file the user chooses. The dialog
    // opens in the documents folder, or in the folder of the log last saved in this run.
    void btnSaveLogClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void appendLine(const QString& text, bool scrollToEnd);
    // The memo keeps its designed place and margins and takes the rest of the window; Save Log
    // keeps to the right end of the row, clear of "scrollDOWN".
    void fitToWindow();
    int saveLogLeftmost() const;

    DebugLog& m_log;
    Prompts& m_prompts;
    QString m_documentsFolder;
    QString m_lastLogFolder; // empty until a log is saved
    bool m_memoEmpty = true;
    // Lines were logged while the console was hidden: the memo is filled again when it shows.
    bool m_memoBehind = false;
};

} // namespace gravoc
