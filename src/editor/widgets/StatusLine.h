#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

namespace gravoc {

class PedalProcedures;
struct ProcedureOutcome;

// The main window's status label. Its text stays whole (what text() returns and what a screen
// reader reads); what does not fit its width is drawn cut with "…". The whole text is its tooltip.
class StatusLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    // What the label draws: its text, cut to the width it has.
    QString shownText() const;
    // Whether the label draws that text whole in the width it has.
    bool fitsWhole(const QString& text) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRect() const;
};

// The main window's status line: "Status: " and what the last event was. Every event (a command,
// a connect or disconnect, a failure, a preset, an undo, an unplugged pedal, an upgrade's
// progress) replaces the line, so it never says something that is no longer so.
class StatusLine {
public:
    // What the line says while no pedal has told it anything.
    static constexpr const char* DesignText = "Status: ";

    StatusLine(QLabel* label, const PedalProcedures& pedal) : m_label(label), m_pedal(pedal) {}

    // "Status: " and the text. `detail`, when given, goes to the tooltip under the whole line.
    void show(const QString& text, const QString& detail = QString());
    // "Status: " and the first of `forms` that the label draws whole: the whole news first, then
    // shorter forms of it (the last is taken when none fits). The tooltip holds the first form,
    // and `detail` under it. The label's font is the same in every look, so a form that fits
    // fits in all of them.
    void showFitting(const QStringList& forms, const QString& detail = QString());
    // The text as it is, without "Status: " (the pedal's answer to an upload, as it came).
    void showAsIs(const QString& text);
    // Says what a command that the pedal does not answer sent, or why it did not go ("MIDI
    // channel 3 not sent: not connected", or "MIDI channel 3 not sent" where the reason does not
    // fit, with the reason in the tooltip). A command refused while another exchange waits
    // leaves the line to that exchange.
    void showOutcome(const ProcedureOutcome& outcome, const QString& sent);
    // What the line says of a command that did not go: "<what> failed: <why>" with why in a few
    // words, or "<what> failed" where that does not fit (the whole message is in the tooltip, in
    // its box and in the debug console).
    void showFailure(const ProcedureOutcome& outcome, const QString& what);
    // Back to the design text.
    void clear();
    // Draws the line now, for news told while the event loop does not run.
    void paintNow() { m_label->repaint(); }
    // The whole text on the line.
    QString text() const;

    // The few words that say why an outcome failed, for the line.
    static QString shortReason(const ProcedureOutcome& outcome, const QString& driverFailure);

private:
    QLabel* m_label;
    const PedalProcedures& m_pedal;
};

} // namespace gravoc
