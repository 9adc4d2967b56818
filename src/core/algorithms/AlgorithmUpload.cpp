#include "algorithms/AlgorithmUpload.h"

#include "algorithms/EffectLibrary.h"
#include "base/DebugLog.h"
#include "base/PedalMessages.h"
#include "base/Prompts.h"
#include "device/DeviceLink.h"
#include "device/HexText.h"

#include <algorithm>

namespace gravoc {

AlgorithmUpload::AlgorithmUpload(Connection& connection, DeviceLink& link, DebugLog& log,
                                 Prompts& prompts)
    : m_connection(connection), m_link(link), m_log(log), m_prompts(prompts)
{
}

AlgorithmUpload::Image AlgorithmUpload::loadSelectedImage(EffectLibrary& effects)
{
    Image image;
    image.resourceName = EffectLibrary::ResourceNameForEffect(effects.selectedEffectName);
    m_log.PrintToConsole(QStringLiteral("resource name: ") + image.resourceName);
    effects.LoadResourceLines(image.resourceName);
    image.text = effects.resourceLines.value(0);
    return image;
}

qsizetype AlgorithmUpload::firstNonHexDigit(QStringView text)
{
    const auto it =
        std::find_if(text.begin(), text.end(), [](QChar c) { return hexDigitValue(c) < 0; });
    return it == text.end() ? -1 : qsizetype(it - text.begin());
}

QString AlgorithmUpload::refusal(const Image& image)
{
    // A trailing single digit is not a byte and stays behind.
    const qsizetype n = image.text.size() / 2;
    // The conversion would stop at the first pair that is not hex and leave the bytes behind it
    // as the buffer held them: the pedal must never get those, so such an image does not go out.
    // An image without a single byte (an empty or unreadable resource) is refused likewise.
    // An image longer than the transmit buffer would go out cut short; it is refused as well.
    const qsizetype bad = firstNonHexDigit(image.text);
    if (n == 0)
        return PedalMessages::algorithmImageEmpty(image.resourceName);
    if (bad >= 0)
        return PedalMessages::algorithmImageDamaged(image.resourceName, bad + 1);
    if (n > DeviceLink::BufferSize)
        return PedalMessages::algorithmImageTooLarge(image.resourceName, n, DeviceLink::BufferSize);
    return {};
}

bool AlgorithmUpload::send(const Image& image)
{
    const auto n = static_cast<int>(image.text.size() / 2);
    m_log.PrintToConsole(QStringLiteral("size: %1").arg(n));
    m_log.PrintToConsole(QStringLiteral("filecontent: ") + image.text);

    if (const QString text = refusal(image); !text.isEmpty()) {
        m_log.PrintToConsole(text);
        m_prompts.showMessage(text);
        return false;
    }

    const int converted = m_link.putHexText(image.text, n);
    m_log.PrintToConsole(QStringLiteral("num of bytes: %1").arg(converted));
    // Whatever is still waiting belongs to an earlier exchange (the late answer of a request,
    // say); it must not pass for the pedal's answer to this image.
    m_connection.purgeStaleBytes();
    // The whole image in one write.
    m_link.WriteToDevice(static_cast<std::uint32_t>(n));
    m_log.PrintToConsole(QStringLiteral("write to device"));
    return true;
}

WaitOutcome AlgorithmUpload::waitForAnswer()
{
    const WaitOutcome outcome = m_connection.waitForFirstByte(AnswerTimeoutMs);
    if (outcome != WaitOutcome::TimedOut)
        return outcome;
    const QString text =
        PedalMessages::noAnswer(PedalMessages::algorithmUpload(), AnswerTimeoutMs / 1000);
    m_log.PrintToConsole(text);
    m_prompts.showMessage(text);
    return WaitOutcome::TimedOut;
}

bool AlgorithmUpload::readAnswer(const std::function<void(const QString&)>& onAnswer)
{
    // No pause between reads. The reads follow one another in the receive buffer, so each one
    // shows the start of the answer as far as it has come, never a read's bytes over an older
    // one's.
    m_answer.clear();
    m_connection.readUntilQuiet(0, [this, &onAnswer](std::uint32_t offset, std::uint32_t n) {
        m_answer =
            QByteArray(reinterpret_cast<const char*>(m_link.RxBuffer()), qsizetype(offset + n));
        const QString text = answerText(m_link.RxBuffer(), offset + n);
        m_log.PrintToConsole(QStringLiteral("received: ") + text);
        onAnswer(text);
    });
    return !m_connection.readFoundPedalGone();
}

bool AlgorithmUpload::isSuccess(const QByteArray& answer)
{
    QByteArray text = answer;
    while (text.endsWith('\r') || text.endsWith('\n'))
        text.chop(1);
    return text == SuccessAnswer;
}

QString AlgorithmUpload::answerText(const std::uint8_t* bytes, qsizetype count, qsizetype limit)
{
    QString text;
    for (qsizetype i = 0; i < std::min<qsizetype>(count, limit); ++i) {
        const std::uint8_t b = bytes[i];
        if (b < 0x20 || b == 0x7F)
            text += QLatin1Char('<') + hexNumber(b, 2) + QLatin1Char('>');
        else
            text += QChar(char16_t(b));
    }
    return text;
}

} // namespace gravoc
