/*
 * Gives access to the effect data carried as embedded resources. The constructor registers those
 * resources, and LoadResourceLines decodes a named one into the public resourceLines, which
 * callers read right after the call. Two static helpers turn an effect name into a resource name
 * and hex text into bytes.
 */
#include "algorithms/EffectLibrary.h"

#include "base/EditorError.h"
#include "base/EmbeddedResources.h"
#include "base/Prompts.h"
#include "device/HexText.h"

#include <QFile>
#include <QStringDecoder>

namespace gravoc {

namespace {

const QString ResourceFolder = QStringLiteral(":/data");

// 8-bit text, unless a byte-order mark names another encoding.
QString decode(const QByteArray& bytes)
{
    // A byte-order mark that encodingForData recognises picks the decoder; otherwise each byte
    // becomes one Latin-1 character.
    if (const auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        return decoder.decode(bytes);
    }
    return QString::fromLatin1(bytes);
}

} // namespace

EffectLibrary::EffectLibrary(Prompts& prompts) : m_prompts(prompts)
{
    registerEmbeddedResources();
}

void EffectLibrary::LoadResourceLines(const QString& name)
{
    const QString path = findEmbeddedResource(ResourceFolder, name);
    if (path.isEmpty())
        throw EditorError(QStringLiteral("Resource %1 not found").arg(name));
    QFile file(path);
    // A resource that exists but will not open is shown to the user and leaves resourceLines
    // empty, instead of throwing.
    if (!file.open(QIODevice::ReadOnly)) {
        m_prompts.showMessage(QStringLiteral("Error loading resource: ") + file.errorString());
        resourceLines.clear();
        return;
    }
    resourceLines = splitLines(decode(file.readAll()));
}

QString EffectLibrary::ResourceNameForEffect(const QString& effectName)
{
    QString name = effectName;
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    name.replace(QLatin1Char('+'), QLatin1String("plus"));
    // Only an upper-case X is replaced. "Flange+Echo X-2" becomes "Flange+Echo_X_2", then
    // "FlangeplusEcho_X_2", then "FlangeplusEcho_mult_2".
    name.replace(QLatin1Char('X'), QLatin1String("mult"), Qt::CaseSensitive);
    return name;
}

QByteArray EffectLibrary::HexToByteArray(const QString& hexText)
{
    // The size rounds down, so "ABC" gives the single byte 0xAB and the lone "C" is never read.
    QByteArray bytes(hexText.size() / 2, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int high = hexDigitValue(hexText[2 * i]);
        const int low = hexDigitValue(hexText[2 * i + 1]);
        if (high < 0 || low < 0)
            throw EditorError(
                QStringLiteral("'$%1' is not a valid integer value").arg(hexText.mid(2 * i, 2)));
        // The first digit is the high nibble: "7F" gives 7 << 4 | 15 = 127.
        bytes[i] = char(high << 4 | low);
    }
    return bytes;
}

} // namespace gravoc
