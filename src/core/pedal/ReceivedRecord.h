#pragma once

#include <QByteArray>
#include <QList>

namespace gravoc {

// What a simulated pedal keeps of what it received: the newest bytes, and the newest whole
// messages (or frames), up to limits, so that a pedal left running for hours does not grow
// without end. A limit of Unbounded keeps everything; the newest message stays, however long.
class ReceivedRecord {
public:
    static constexpr qsizetype Unbounded = -1;

    ReceivedRecord(qsizetype maxBytes, qsizetype maxMessages)
        : m_maxBytes(maxBytes), m_maxMessages(maxMessages)
    {
    }

    const QByteArray& bytes() const { return m_bytes; }
    const QList<QByteArray>& messages() const { return m_messages; }
    qsizetype maxMessages() const { return m_maxMessages; }

    void setLimits(qsizetype maxBytes, qsizetype maxMessages)
    {
        m_maxBytes = maxBytes;
        m_maxMessages = maxMessages;
        addBytes({});
        addMessage({});
    }

    void addBytes(const QByteArray& bytes)
    {
        m_bytes.append(bytes);
        if (m_maxBytes >= 0 && m_bytes.size() > m_maxBytes)
            m_bytes.remove(0, m_bytes.size() - m_maxBytes);
    }

    void addMessage(const QByteArray& message)
    {
        if (!message.isEmpty()) {
            m_messages.append(message);
            m_messageBytes += message.size();
        }
        const auto tooMany = [this] {
            return (m_maxMessages >= 0 && m_messages.size() > m_maxMessages) ||
                   (m_maxBytes >= 0 && m_messageBytes > m_maxBytes && m_messages.size() > 1);
        };
        while (!m_messages.isEmpty() && tooMany()) {
            m_messageBytes -= m_messages.constFirst().size();
            m_messages.removeFirst();
        }
    }

    void clear()
    {
        m_bytes.clear();
        m_messages.clear();
        m_messageBytes = 0;
    }

private:
    QByteArray m_bytes;
    QList<QByteArray> m_messages;
    qsizetype m_messageBytes = 0; // bytes in m_messages
    qsizetype m_maxBytes;
    qsizetype m_maxMessages;
};

} // namespace gravoc
