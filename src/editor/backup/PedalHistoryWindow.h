#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace gravoc {

// File > "Pedal History…": the settings the pedal reported to each Request, the newest first,
// with when they were taken, their effect and how each differs from what the pedal holds now;
// "Restore" takes the selected one back to the pedal.
class PedalHistoryWindow : public QDialog {
    Q_OBJECT
public:
    enum Column { TakenColumn, EffectColumn, DifferenceColumn };
    // One kept state as the list shows it.
    struct Row {
        QString path;
        QString taken;
        QString effect;
        QString differs; // the summary in the list
        QString details; // every difference, one a line, for its tip
        bool restorable = false;
    };

    explicit PedalHistoryWindow(QWidget* parent = nullptr);

    // The rows, and what "now" is: the pedal's last record, or the newest state kept.
    void showRows(const QString& comparedWith, const QList<Row>& rows);
    // Whether a restore may start now; the button also waits for a row that can be restored.
    void setRestoreEnabled(bool enabled);
    // The file of the selected row; empty when none is selected.
    QString selectedFile() const;

    // The row's whole text, as its tip shows it over each of its columns: when it was taken,
    // the effect, every difference and the file.
    static QString rowTip(const Row& row);

    QLabel* lblComparedWith = nullptr;
    QTreeWidget* lstHistory = nullptr;
    QPushButton* btnRestore = nullptr;
    QPushButton* btnClose = nullptr;

signals:
    // "Restore" with that row's file.
    void restoreRequested(const QString& path);

private:
    void followSelection();
    // Before the window opens: wide enough for the longest summary, within the screen.
    void widenToRows();

    bool m_restoreEnabled = false;
};

} // namespace gravoc
