#pragma once

#include <QByteArray>

#include <cstdint>

namespace gravoc {

// The pedal as a byte stream: bytes from the editor go in, the pedal's answers come out. It
// records every byte it received so tests can check what reached the pedal.
class PedalSimulator {
public:
    // Bytes sent by the editor to the pedal.
    void receive(const std::uint8_t* data, qsizetype count);
    void receive(const QByteArray& bytes) {
        receive(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size());
    }

    // Every byte received since the start (or the last clearReceived).
    const QByteArray& received() const { return m_received; }
    void clearReceived() { m_received.clear(); }

    // Bytes the pedal has sent that the editor has not read yet.
    qsizetype available() const { return m_output.size(); }
    // Takes up to maxCount of the waiting bytes, oldest first.
    QByteArray take(qsizetype maxCount);
    // The editor purged its receive queue: what was waiting is gone.
    void discardOutput() { m_output.clear(); }
    // Queues bytes as if the pedal had sent them.
    void send(const QByteArray& bytes) { m_output.append(bytes); }

private:
    QByteArray m_received;
    QByteArray m_output;
};

} // namespace gravoc
