#pragma once

#include <QString>

class QLabel;

namespace gravoc {

class PedalProcedures;
struct ProcedureOutcome;

// The main window's status line: "Status: " and what the last command did.
class StatusLine {
public:
    // What the line says while no pedal has told it anything.
    static constexpr const char* DesignText = "Status: ";

    StatusLine(QLabel* label, const PedalProcedures& pedal) : m_label(label), m_pedal(pedal) {}

    // `detail`, when given, goes to the label's tooltip under the text.
    void show(const QString& text, const QString& detail = QString());
    // Says what a command that the pedal does not answer sent, or why it did not go. A command
    // refused while another exchange waits leaves the line to that exchange.
    void showOutcome(const ProcedureOutcome& outcome, const QString& sent);
    // Back to the design text.
    void clear();

private:
    QLabel* m_label;
    const PedalProcedures& m_pedal;
};

} // namespace gravoc
