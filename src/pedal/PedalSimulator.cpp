/*
 * Appends each byte received to the record in arrival order, and takes answer bytes from the front
 * of the output, never more than asked.
 */
#include "pedal/PedalSimulator.h"

namespace gravoc {

void PedalSimulator::receive(const std::uint8_t* data, qsizetype count) {
    m_received.append(reinterpret_cast<const char*>(data), count);
}

QByteArray PedalSimulator::take(qsizetype maxCount) {
    // When fewer bytes are queued than asked for, all of them are taken.
    const qsizetype n = qMin(maxCount, m_output.size());
    QByteArray taken = m_output.left(n);
    m_output.remove(0, n);
    return taken;
}

} // namespace gravoc
