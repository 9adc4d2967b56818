#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <utility>

namespace gravoc {

// The running trace of everything the editor does with the pedal. A line is exactly the text the
// caller gives: no time stamp, level or prefix. The debug console shows it and follows each append.
//
// The log keeps at most maxLines() lines (MaxLines unless told otherwise); beyond that the oldest
// lines are dropped, so a long session (a firmware upgrade logs a few thousand lines) never makes
// the console sluggish or the editor's memory grow without end.
class DebugLog : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype MaxLines = 200'000;

    explicit DebugLog(qsizetype maxLines = MaxLines, QObject* parent = nullptr)
        : QObject(parent), m_maxLines(qMax<qsizetype>(1, maxLines))
    {
    }

    qsizetype maxLines() const { return m_maxLines; }

    // Appends one line and asks the console to bring the end of the log into view.
    void PrintToConsole(const QString& text);
    // Appends one line without the scroll step; a few lines of the connection and bootloader code
    // are written this way.
    void AppendDirect(const QString& text);
    void clear();
    // Lines whose worth is known only once the exchange that writes them has ended (a look at the
    // pedal that may find nothing new): from holdLines() on they are set aside, and
    // releaseHeld(true) appends them, releaseHeld(false) drops them.
    void holdLines() { m_holding = true; }
    void releaseHeld(bool keep);

    const QStringList& lines() const { return m_lines; }
    qsizetype lineCount() const { return m_lines.size(); }
    QString lastLine() const { return m_lines.isEmpty() ? QString() : m_lines.constLast(); }

signals:
    void lineAppended(const QString& text, bool scrollToEnd);
    void cleared();

private:
    void append(const QString& text, bool scrollToEnd);

    qsizetype m_maxLines;
    QStringList m_lines;
    bool m_holding = false;
    QList<std::pair<QString, bool>> m_held;
};

} // namespace gravoc
