#pragma once

#include <QByteArray>
#include <QString>

namespace gravoc {

// A pseudo-terminal pair for tests: the slave end stands in for the pedal's serial port (pass
// slavePath() to the driver), the test plays the pedal on the master end. The slave is put in raw
// mode so that every byte passes unchanged. Both ends are closed on destruction.
//
// POSIX only; product code never uses it.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // False when the pair could not be made; errorString() tells why.
    bool isOpen() const { return m_master >= 0; }
    QString errorString() const { return m_error; }

    QString slavePath() const { return m_slavePath; }
    // The test's own descriptor of the slave end, kept open so that the line settings the driver
    // makes can be read back with tcgetattr.
    int slaveFd() const { return m_slave; }
    int masterFd() const { return m_master; }

    // Sends bytes as the pedal would. Returns false if not all of them could be written.
    bool writeMaster(const QByteArray& bytes);
    // Reads what the driver sent until `count` bytes have arrived or `timeoutMs` has passed.
    QByteArray readMaster(qsizetype count, int timeoutMs);
    // Pulls the cable: the slave end hangs up.
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_error;
};

} // namespace gravoc
