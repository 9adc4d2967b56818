#include "algorithms/EffectLibrary.h"

#include "core/EditorError.h"
#include "core/Prompts.h"
#include "device/HexText.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

// Resources of a static library must be registered by hand before their first use.
static void registerEmbeddedResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace gravoc {

namespace {

const QString ResourceFolder = QStringLiteral(":/data");

// The embedded file of that name, compared without regard to case; empty when there is none.
QString findResource(const QString& name)
{
    if (name.isEmpty())
        return {};
    const QStringList entries = QDir(ResourceFolder).entryList(QDir::Files);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return ResourceFolder + QLatin1Char('/') + entry;
    }
    return {};
}

// 8-bit text, unless a byte-order mark names another encoding.
QString decode(const QByteArray& bytes)
{
    if (const auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        return decoder.decode(bytes);
    }
    return QString::fromLatin1(bytes);
}

// Lines end at CR LF, a lone CR or a lone LF; a break at the very end adds no empty line.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

} // namespace

EffectLibrary::EffectLibrary(Prompts& prompts) : m_prompts(prompts)
{
    registerEmbeddedResources();
}

void EffectLibrary::LoadResourceLines(const QString& name)
{
    const QString path = findResource(name);
    if (path.isEmpty())
        throw EditorError(QStringLiteral("Resource %1 not found").arg(name));
    QFile file(path);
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
    name.replace(QLatin1Char('X'), QLatin1String("mult"), Qt::CaseSensitive);
    return name;
}

QByteArray EffectLibrary::HexToByteArray(const QString& hexText)
{
    QByteArray bytes(hexText.size() / 2, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int high = hexDigitValue(hexText[2 * i]);
        const int low = hexDigitValue(hexText[2 * i + 1]);
        if (high < 0 || low < 0)
            throw EditorError(
                QStringLiteral("'$%1' is not a valid integer value").arg(hexText.mid(2 * i, 2)));
        bytes[i] = char(high << 4 | low);
    }
    return bytes;
}

} // namespace gravoc
