/*
 * Loads a WAV file as an impulse response for the effect selected in the library and turns it into
 * that algorithm's text. load first refuses anything that is not a regular file, or is too large,
 * before reading it whole. It then parses the header with ReadWavHeader and logs each field. It
 * checks the format with IrFormatRefusal, then checks that the selected effect is an
 * impulse-response algorithm and that the file has enough samples. The samples the algorithm takes
 * become hex words, which are spliced into the first line of the effect's resource. Refusals go
 * through refuse and load returns false; open and read errors throw EditorError instead.
 */
#include "irloader/ImpulseResponseLoader.h"

#include "algorithms/EffectLibrary.h"
#include "base/DebugLog.h"
#include "base/EditorError.h"
#include "base/Prompts.h"
#include "irloader/IrConversion.h"
#include "irloader/WavReader.h"

#include <QFile>
#include <QFileInfo>

namespace gravoc {

namespace {

// Upper-case hex with two characters per byte and no separators: bytes 0x1A 0x2B give "1A2B".
QString hexText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// The first bytes as hex text, and how many of how many they are when there are more: a log
// line that stays short whatever the file's size.
QString hexHead(const QByteArray& bytes)
{
    // Only a file longer than LoggedBytes gets the trailing count; a shorter or equal one is
    // logged whole.
    const qsizetype limit = ImpulseResponseLoader::LoggedBytes;
    if (bytes.size() <= limit)
        return hexText(bytes);
    return hexText(bytes.left(limit)) +
           QStringLiteral(" ... (the first %1 of %2 bytes)").arg(limit).arg(bytes.size());
}

// Every entry in IrAlgorithms, quoted and comma-joined, so the refusal can list the effects the
// user may select.
QString irAlgorithmNames()
{
    QStringList names;
    for (const IrAlgorithm& a : IrAlgorithms)
        names.append(QStringLiteral("\"%1\"").arg(QLatin1String(a.effectName)));
    return names.join(QStringLiteral(", "));
}

} // namespace

ImpulseResponseLoader::ImpulseResponseLoader(DebugLog& log, Prompts& prompts,
                                             EffectLibrary& effects)
    : m_log(log), m_prompts(prompts), m_effects(effects)
{
}

// Sends the same sentence to the console and to a message box; the caller returns false after it.
void ImpulseResponseLoader::refuse(const QString& fileName, const QString& reason)
{
    const QString text =
        QStringLiteral("%1 cannot be loaded as an impulse response. %2").arg(fileName, reason);
    m_log.PrintToConsole(text);
    m_prompts.showMessage(text);
}

bool ImpulseResponseLoader::load(const QString& path, QString& irAlgorithmText)
{
    const QString fileName = QFileInfo(path).fileName();
    m_log.PrintToConsole(path);
    m_log.PrintToConsole(fileName);

    // A folder, a device or a pipe is no WAV file (and a pipe would block the reading); an
    // impulse response is a few kilobytes, so a file of many megabytes is not read at all.
    const QFileInfo info(path);
    // A path that does not exist passes this check and the size check, since its size reads as 0.
    // Opening it below then fails and throws EditorError.
    if (info.exists() && !info.isFile()) {
        refuse(fileName, QStringLiteral("It is not a regular file."));
        return false;
    }
    // The limit is shown in whole MiB by integer division, so a limit that is not a multiple of 1
    // MiB is shown rounded down.
    if (info.size() > MaxFileBytes) {
        refuse(fileName, QStringLiteral("It holds %1 bytes; an impulse-response file holds at "
                                        "most %2 MiB.")
                             .arg(info.size())
                             .arg(MaxFileBytes / (1024 * 1024)));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EditorError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll reports a failure only through the device's error, so that error is checked after
    // reading.
    if (file.error() != QFileDevice::NoError)
        throw EditorError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    m_log.PrintToConsole(QString::number(bytes.size()));
    m_log.PrintToConsole(hexHead(bytes));

    // When the header is not understood, read.error carries the reason shown to the user.
    const WavReadResult read = ReadWavHeader(bytes);
    if (!read.ok) {
        refuse(fileName, read.error);
        return false;
    }
    const WavHeader& h = read.header;
    m_log.PrintToConsole(QStringLiteral("ID: ") + QString::fromLatin1(h.riffId));
    m_log.PrintToConsole(QStringLiteral("chunk size: %1").arg(h.chunkSize));
    m_log.PrintToConsole(QStringLiteral("Subchunk ID: ") + QString::fromLatin1(h.subchunkId));
    m_log.PrintToConsole(QStringLiteral("Subchink size: %1").arg(h.subchunkSize));
    m_log.PrintToConsole(QStringLiteral("Audio format: %1").arg(h.audioFormat));
    m_log.PrintToConsole(QStringLiteral("Num_of_channels: %1").arg(h.numChannels));
    m_log.PrintToConsole(QStringLiteral("Sample_Rate: %1").arg(h.sampleRate));
    m_log.PrintToConsole(QStringLiteral("Byte_Rate: %1").arg(h.byteRate));
    m_log.PrintToConsole(QStringLiteral("Block align: %1").arg(h.blockAlign));
    m_log.PrintToConsole(QStringLiteral("Bits_per_sample: %1").arg(h.bitsPerSample));
    m_log.PrintToConsole(QStringLiteral("subchunk2size: %1").arg(h.dataSize));
    m_log.PrintToConsole(QStringLiteral("Audio data: ") + hexHead(h.sampleData));

    // What the pedal can take, and what the selected algorithm can take.
    const QString formatRefusal = IrFormatRefusal(h);
    if (!formatRefusal.isEmpty()) {
        refuse(fileName, formatRefusal);
        return false;
    }
    const int bits = h.bitsPerSample;
    const QString effectName = m_effects.selectedEffectName;
    const IrAlgorithm* algorithm = findIrAlgorithm(effectName);
    if (!algorithm) {
        refuse(fileName, QStringLiteral("Choose an impulse-response algorithm in the effect list "
                                        "first (%1).")
                             .arg(irAlgorithmNames()));
        return false;
    }
    // Sample count is data bytes over bytes per sample, counted after the format check: 3000 data
    // bytes at 24 bits give 3000 / 3 = 1000 samples.
    const qsizetype samples = h.sampleData.size() / (bits / 8);
    if (samples < algorithm->samplesConverted) {
        refuse(fileName, QStringLiteral("It holds %1 samples; \"%2\" needs %3.")
                             .arg(samples)
                             .arg(effectName)
                             .arg(algorithm->samplesConverted));
        return false;
    }

    // Only the samples that the algorithm takes are turned into hex text.
    const QString sampleHex =
        hexText(h.sampleData.left(qsizetype(algorithm->samplesTaken) * (bits / 8)));
    m_log.PrintToConsole(QStringLiteral("irdata: ") + IrSamplesTaken(sampleHex, bits, effectName));
    // Each converted word is also passed to the console by the callback as it is produced.
    const QString words = ConvertIrSamples(sampleHex, bits, effectName,
                                           [this](const QString& w) { m_log.PrintToConsole(w); });
    m_log.PrintToConsole(QStringLiteral("irdata swapped endianess: ") + words);

    // A missing image raises the library's error; the prepared image stays as it was.
    m_effects.LoadResourceLines(EffectLibrary::ResourceNameForEffect(effectName));
    // An empty resource gives an empty first line, because value returns an empty string for a
    // missing index.
    const QString image = m_effects.resourceLines.value(0);
    const QString prepared = SpliceIrRegion(image, words, *algorithm);
    // The output parameter is written only on this success path; on every refusal it keeps what
    // the caller passed in.
    irAlgorithmText = prepared;
    m_log.PrintToConsole(irAlgorithmText);

    // The size shown is the whole file's byte count, header included, not the sample data's.
    m_prompts.showMessage(QStringLiteral("Selected file data:\r\nName: %1\r\nSize: %2\r\n"
                                         "Sample rate: %3\r\nBits per sample: %4")
                              .arg(fileName)
                              .arg(bytes.size())
                              .arg(h.sampleRate)
                              .arg(bits));
    return true;
}

} // namespace gravoc
