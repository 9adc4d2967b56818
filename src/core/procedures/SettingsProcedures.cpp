// The procedures that send the pedal a message it does not answer: a live parameter, the
// assignments, the footswitch behaviour, the stored values, the MIDI channel, the notes to cut,
// and the question which effect it runs.

#include "base/DebugLog.h"
#include "base/PedalMessages.h"
#include "device/Connection.h"
#include "device/DeviceLink.h"
#include "device/HexText.h"
#include "device/Pacer.h"
#include "device/PedalProtocol.h"
#include "procedures/PedalProcedures.h"

namespace gravoc {

// The stop request is polled only while the waits are not yet cancelled. Once it answers true, the
// connection's waits are cancelled. That state persists, so every later call returns true without
// asking again.
bool PedalProcedures::stopped()
{
    if (m_stopRequested && !m_connection.waitsCancelled() && m_stopRequested())
        m_connection.cancelWaits();
    return m_connection.waitsCancelled();
}

// Loads the hex text into the link's buffer, purges the transmit queue only when asked, and writes
// byteCount bytes.
ProcedureOutcome PedalProcedures::sendMessage(QStringView hexText, int byteCount, bool purge)
{
    // Once the waits are called off (the program is closing, or was interrupted), nothing more
    // goes to the pedal: a message sent now would change it behind the user's back.
    if (stopped())
        return ProcedureOutcome::of(ProcedureOutcome::Kind::Cancelled);
    m_link.putHexText(hexText, byteCount);
    // A failed purge has been shown; the message goes out all the same.
    const bool purged = !purge || m_link.PurgeTx() == FT_OK;
    // The write reports how many bytes went out. Any shortfall counts as a failed write.
    const bool written = m_link.WriteToDevice(std::uint32_t(byteCount)) == std::uint32_t(byteCount);
    // A lost pedal is reported as Disconnected even if the purge or write also failed.
    if (m_link.isLost())
        return ProcedureOutcome::of(ProcedureOutcome::Kind::Disconnected,
                                    PedalMessages::pedalDisconnectedLine(m_frontEnd));
    // A failed purge or short write gives DriverFailed with no message, since the link has already
    // shown the driver error.
    return ProcedureOutcome::of(purged && written ? ProcedureOutcome::Kind::Done
                                                  : ProcedureOutcome::Kind::DriverFailed);
}

std::optional<QString> PedalProcedures::liveMessagesBlocked(const ParameterSet& parameters) const
{
    // Forwards to the free check with this procedure's connection.
    return gravoc::liveMessagesBlocked(m_connection, parameters);
}

// Takes no exchange, so it can be called while one is under way. liveParameterSent is emitted only
// when the send is Done.
ProcedureOutcome PedalProcedures::sendLiveParameter(std::uint16_t address, std::uint32_t value,
                                                    const ParameterSet& parameters)
{
    const QString message = liveParameterMessage(address, value);
    // A message that may not go out is dropped with one short line, never a driver failure box
    // per degree of a dial's turn.
    if (const std::optional<QString> why = liveMessagesBlocked(parameters)) {
        const QString text = PedalMessages::notSent(*why, message);
        m_log.PrintToConsole(text);
        return ProcedureOutcome::of(isConnected() ? ProcedureOutcome::Kind::BadInput
                                                  : ProcedureOutcome::Kind::NoPedal,
                                    text);
    }
    const ProcedureOutcome outcome = sendMessage(message, LiveParameterMessageBytes, false);
    if (outcome.done())
        emit liveParameterSent(address, value);
    return outcome;
}

ProcedureOutcome PedalProcedures::assign(const Assignments& assignments,
                                         const ParameterSet& parameters)
{
    // Lists never matched with the pedal's assignments would send "not assigned" for its knobs,
    // erasing them: the effect must be open first.
    if (!parameters.addressesRead)
        return tell(ProcedureOutcome::Kind::BadInput, PedalMessages::assignNeedsOpenEffect());
    // An assignment sent during another exchange would interleave with it, so a held exchange
    // means busy and nothing is sent.
    Connection::Exchange exchange(m_connection);
    if (!exchange)
        return busy();
    return sendAssignMessage(assignments);
}

ProcedureOutcome PedalProcedures::sendAssignMessage(const Assignments& assignments)
{
    const QString text = assignMessage(assignments.flags, assignments.control1,
                                       assignments.control2, assignments.remote);
    m_log.PrintToConsole(QStringLiteral("lenght of assign message: %1").arg(text.size() / 2));
    m_log.PrintToConsole(QStringLiteral("assign message: ") + text);
    const ProcedureOutcome outcome = sendMessage(text, AssignMessageBytes, false);
    // The pause gives the pedal time before the next message. It happens even when the send
    // failed.
    m_pacer.pause(SettingsMessagePauseMs);
    return outcome;
}

ProcedureOutcome PedalProcedures::setFootswitch(bool shortPressChangesPreset,
                                                bool longPressBypasses)
{
    Connection::Exchange exchange(m_connection);
    if (!exchange)
        return busy();
    return sendFootswitchMessage(shortPressChangesPreset, longPressBypasses);
}

ProcedureOutcome PedalProcedures::sendFootswitchMessage(bool shortPressChangesPreset,
                                                        bool longPressBypasses)
{
    const QString text = footswitchMessage(shortPressChangesPreset, longPressBypasses);
    m_log.PrintToConsole(QStringLiteral("footswitch behaviour message: ") + text);
    m_log.PrintToConsole(text);
    const ProcedureOutcome outcome = sendMessage(text, FootswitchMessageBytes, false);
    // Instead of pausing here, the method records the moment SettingsMessagePauseMs from now in
    // m_settlesAtMs.
    m_settlesAtMs = m_pacer.nowMs() + SettingsMessagePauseMs;
    return outcome;
}

ProcedureOutcome PedalProcedures::storeParameters(const ParameterSet& parameters)
{
    Connection::Exchange exchange(m_connection);
    if (!exchange)
        return busy();
    const QString text = storeSettingsMessage(parameters);
    m_log.PrintToConsole(QStringLiteral("Store settings message (HEX): ") + text);
    // Two hex digits make one byte, so 20 characters of text are sent as 10 bytes.
    const int n = int(text.size() / 2);
    m_log.PrintToConsole(QString::number(n));
    // The transmit queue is purged before the stored values go out.
    const ProcedureOutcome outcome = sendMessage(text, n, true);
    m_pacer.pause(SettingsMessagePauseMs);
    return outcome;
}

ProcedureOutcome PedalProcedures::setMidiChannel(int channel)
{
    // Channels 0 to 16 are accepted, with 0 logged as OMNI. Anything else is refused before the
    // exchange is taken.
    if (channel < 0 || channel > 16)
        return ProcedureOutcome::of(ProcedureOutcome::Kind::BadInput,
                                    PedalMessages::midiChannelOutOfRange(channel));
    Connection::Exchange exchange(m_connection);
    if (!exchange)
        return busy();
    m_log.AppendDirect(QStringLiteral("Midi channel: ") +
                       (channel == 0 ? QStringLiteral("OMNI") : QString::number(channel)));
    const QString message = midiChannelMessage(channel);
    m_log.PrintToConsole(message);
    return sendMessage(message, PedalProtocol::MidiChannelBytes, false);
}

ProcedureOutcome
PedalProcedures::setNoteCut(const std::array<bool, NoteCutMessage::NoteCount>& checked,
                            NoteCutMessage* sent)
{
    Connection::Exchange exchange(m_connection);
    if (!exchange)
        return busy();
    // The caller's copy is filled before sending, so it shows what was tried even when the send
    // fails.
    const NoteCutMessage message = NoteCutMessage::fromChecked(checked);
    if (sent)
        *sent = message;
    m_log.PrintToConsole(QStringLiteral("byte 1: ") + message.noteByte1);
    m_log.PrintToConsole(QStringLiteral("byte 2: ") + message.noteByte2);
    const QString text = message.text();
    m_log.PrintToConsole(QStringLiteral("Set note filters: ") + text);
    m_log.PrintToConsole(QString::number(NoteCutMessage::MessageBytes));
    // Purges the transmit queue first, then pauses like the other settings messages.
    const ProcedureOutcome outcome = sendMessage(text, NoteCutMessage::MessageBytes, true);
    m_pacer.pause(SettingsMessagePauseMs);
    return outcome;
}

ProcedureOutcome PedalProcedures::askRunningEffect()
{
    Connection::Exchange exchange(m_connection);
    if (!exchange)
        return busy();
    // Only the request is sent, after a purge. The answer is not read here.
    const ProcedureOutcome outcome =
        sendMessage(PedalProtocol::twoByteRequestHex(PedalProtocol::RunningEffect),
                    PedalProtocol::RunningEffectBytes, true);
    m_pacer.pause(SettingsMessagePauseMs);
    return outcome;
}

} // namespace gravoc
