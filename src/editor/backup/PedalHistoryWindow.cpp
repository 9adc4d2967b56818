#include "backup/PedalHistoryWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace gravoc {

namespace {

// The row's file and whether it can be restored, kept in its first column.
constexpr int PathRole = Qt::UserRole;
constexpr int RestorableRole = Qt::UserRole + 1;

} // namespace

PedalHistoryWindow::PedalHistoryWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("formPedalHistory"));
    setWindowTitle(QStringLiteral("Pedal History"));
    resize(640, 360);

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
        item->setToolTip(DifferenceColumn, row.details);
        item->setToolTip(TakenColumn, row.path);
        if (row.path == selected)
            item->setSelected(true);
    }
    for (int column : {TakenColumn, EffectColumn})
        lstHistory->resizeColumnToContents(column);
    followSelection();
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
