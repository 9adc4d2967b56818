/*
 * Both public calls go through append. While holding, it stores each line with its scroll flag;
 * otherwise it adds the line to a list capped at m_maxLines, dropping the oldest line, and signals
 * the console.
 */
#include "base/DebugLog.h"

namespace gravoc {

void DebugLog::PrintToConsole(const QString& text)
{
    append(text, true);
}

void DebugLog::AppendDirect(const QString& text)
{
    append(text, false);
}

void DebugLog::releaseHeld(bool keep)
{
    m_holding = false;
    // Holding ends before the held lines are replayed, so append adds them to the log instead of
    // setting them aside again.
    const QList<std::pair<QString, bool>> held = std::exchange(m_held, {});
    if (keep) {
        for (const auto& [text, scrollToEnd] : held)
            append(text, scrollToEnd);
    }
}

void DebugLog::clear()
{
    m_lines.clear();
    emit cleared();
}

void DebugLog::append(const QString& text, bool scrollToEnd)
{
    if (m_holding) {
        m_held.append({text, scrollToEnd});
        return;
    }
    if (m_lines.size() >= m_maxLines)
        m_lines.removeFirst();
    m_lines.append(text);
    emit lineAppended(text, scrollToEnd);
}

} // namespace gravoc
