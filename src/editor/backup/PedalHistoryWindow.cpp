#include "backup/PedalHistoryWindow.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace gravoc {

namespace {

// The row's file and whether it can be restored, kept in its first column.
constexpr int PathRole = Qt::UserRole;
constexpr int RestorableRole = Qt::UserRole + 1;

// The window's width when it opens, unless its rows ask for more.
constexpr int DesignedWidth = 640;
// However long a row's summary, the window opens no wider than this; the tip has the rest.
constexpr int WidestOpening = 1000;

// Lines as a paragraph of the tip. The tip is rich text so that the tool tip wraps a long line
// (a file's path, a refusal) instead of running off the screen.
QString paragraph(const QStringList& lines)
{
    QStringList escaped;
    for (const QString& line : lines)
        escaped << line.toHtmlEscaped();
    return QStringLiteral("<p>") + escaped.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
}

} // namespace

PedalHistoryWindow::PedalHistoryWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formPedalHistory"));
    setWindowTitle(QStringLiteral("Pedal History"));
    resize(DesignedWidth, 360);

    lblComparedWith = new QLabel(this);
    lblComparedWith->setObjectName(QStringLiteral("lblComparedWith"));
    lblComparedWith->setTextFormat(Qt::PlainText);
    lblComparedWith->setWordWrap(true);

    lstHistory = new QTreeWidget(this);
    lstHistory->setObjectName(QStringLiteral("lstHistory"));
    lstHistory->setAccessibleName(QStringLiteral("Pedal history"));
    lstHistory->setHeaderLabels(
        {QStringLiteral("Taken"), QStringLiteral("Effect"), QStringLiteral("Differs from now")});
    lstHistory->setRootIsDecorated(false);
    lstHistory->setUniformRowHeights(true);
    lstHistory->setSelectionMode(QAbstractItemView::SingleSelection);
    lstHistory->header()->setStretchLastSection(true);

    btnRestore = new QPushButton(QStringLiteral("&Restore"), this);
    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    btnRestore->setToolTip(QStringLiteral("Writes the selected settings back to the pedal, after "
                                          "showing what will change"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblComparedWith);
    layout->addWidget(lstHistory);
    layout->addLayout(buttons);

    connect(lstHistory, &QTreeWidget::itemSelectionChanged, this,
            &PedalHistoryWindow::followSelection);
    connect(btnRestore, &QPushButton::clicked, this, [this] {
        const QString path = selectedFile();
        if (!path.isEmpty())
            emit restoreRequested(path);
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    followSelection();
}

void PedalHistoryWindow::showRows(const QString& comparedWith, const QList<Row>& rows)
{
    // The selection stays on its file when that file is still listed.
    const QString selected = selectedFile();
    lblComparedWith->setText(comparedWith);
    lstHistory->clear();
    for (const Row& row : rows) {
        auto* item = new QTreeWidgetItem(lstHistory, {row.taken, row.effect, row.differs});
        item->setData(TakenColumn, PathRole, row.path);
        item->setData(TakenColumn, RestorableRole, row.restorable);
        const QString tip = rowTip(row);
        for (int column : {TakenColumn, EffectColumn, DifferenceColumn})
            item->setToolTip(column, tip);
        if (row.path == selected)
            item->setSelected(true);
    }
    for (int column : {TakenColumn, EffectColumn})
        lstHistory->resizeColumnToContents(column);
    if (!isVisible())
        widenToRows();
    followSelection();
}

QString PedalHistoryWindow::rowTip(const Row& row)
{
    QString tip = paragraph(
        {QStringLiteral("Taken %1").arg(row.taken), QStringLiteral("Effect: %1").arg(row.effect)});
    if (!row.details.isEmpty()) {
        // An unreadable state has its reason instead of differences.
        QStringList lines = row.details.split(QLatin1Char('\n'));
        if (row.restorable)
            lines.prepend(QStringLiteral("Differs from now:"));
        tip += paragraph(lines);
    }
    tip += paragraph({QStringLiteral("File: %1").arg(QDir::toNativeSeparators(row.path))});
    return tip;
}

void PedalHistoryWindow::widenToRows()
{
    // The columns' widths as the rows need them, the list's frame and scroll bar, and the
    // window's margins around the list.
    int columns = 0;
    for (int column : {TakenColumn, EffectColumn})
        columns += lstHistory->columnWidth(column);
    // A state that cannot be read has a long reason in place of a summary: its tip has it, and
    // the window does not open as wide as the screen for it.
    int summaries = lstHistory->header()->sectionSizeHint(DifferenceColumn);
    for (int i = 0; i < lstHistory->topLevelItemCount(); ++i) {
        if (lstHistory->topLevelItem(i)->data(TakenColumn, RestorableRole).toBool())
            summaries =
                qMax(summaries,
                     lstHistory->sizeHintForIndex(lstHistory->model()->index(i, DifferenceColumn))
                         .width());
    }
    columns += summaries;
    const QMargins margins = layout()->contentsMargins();
    const int wanted = columns + 2 * lstHistory->frameWidth() +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lstHistory) +
                       margins.left() + margins.right();
    int widest = WidestOpening;
    if (const QScreen* shown = screen())
        widest = qMin(widest, shown->availableGeometry().width());
    // Never narrower than it was: a width the player gave it is kept.
    resize(qMax(width(), qBound(DesignedWidth, wanted, qMax(DesignedWidth, widest))), height());
}

void PedalHistoryWindow::setRestoreEnabled(bool enabled)
{
    m_restoreEnabled = enabled;
    followSelection();
}

QString PedalHistoryWindow::selectedFile() const
{
    const QList<QTreeWidgetItem*> selected = lstHistory->selectedItems();
    return selected.isEmpty() ? QString()
                              : selected.constFirst()->data(TakenColumn, PathRole).toString();
}

void PedalHistoryWindow::followSelection()
{
    const QList<QTreeWidgetItem*> selected = lstHistory->selectedItems();
    btnRestore->setEnabled(m_restoreEnabled && !selected.isEmpty() &&
                           selected.constFirst()->data(TakenColumn, RestorableRole).toBool());
}

} // namespace gravoc
