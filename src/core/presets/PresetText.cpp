#include "presets/PresetText.h"

#include "parameters/PlayerValues.h"

#include <QRegularExpression>

namespace gravoc {

namespace {

const QString UnsetText = QStringLiteral("unset");

} // namespace

QString presetTextLine(const PresetValues& values)
{
    QStringList items;
    for (int n = 0; n < ParameterCount; ++n)
        items.append(QStringLiteral("%1=%2").arg(QString(ParameterSet::info(n).windowName),
                                                 playerValueText(n, values[n])));
    return QStringLiteral("%1 v%2: ").arg(QLatin1String(PresetTextTag)).arg(PresetTextVersion) +
           items.join(QStringLiteral("; "));
}

PresetParse parsePresetText(const QString& text)
{
    PresetParse result;
    if (text.size() > MaxPresetTextLength) {
        result.refusal =
            QStringLiteral("The text is longer than any preset (%1 characters).").arg(text.size());
        return result;
    }
    const QString line = text.simplified();
    static const QRegularExpression head(
        QStringLiteral("^%1\\s*v(\\d+)\\s*:").arg(QLatin1String(PresetTextTag)),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = head.match(line);
    if (!match.hasMatch()) {
        result.refusal = QStringLiteral("The text does not start with \"%1 v%2:\".")
                             .arg(QLatin1String(PresetTextTag))
                             .arg(PresetTextVersion);
        return result;
    }
    if (match.captured(1) != QString::number(PresetTextVersion)) {
        result.refusal = QStringLiteral("The text is of version v%1; this editor reads v%2.")
                             .arg(match.captured(1))
                             .arg(PresetTextVersion);
        return result;
    }

    PresetValues values{};
    std::array<bool, ParameterCount> given{};
    const QStringList items = line.mid(match.capturedLength()).split(QLatin1Char(';'));
    for (const QString& raw : items) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            continue;
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        if (equals < 0) {
            result.refusal = QStringLiteral("\"%1\" is not \"name=value\".").arg(item);
            return result;
        }
        const QString name = item.left(equals).trimmed();
        const QString value = item.mid(equals + 1).trimmed();
        const std::optional<int> index = parameterIndexByName(name);
        if (!index) {
            result.refusal = QStringLiteral("\"%1\" is no parameter's name.").arg(name);
            return result;
        }
        const QString windowName(ParameterSet::info(*index).windowName);
        if (given[*index]) {
            result.refusal = QStringLiteral("%1 is given twice.").arg(windowName);
            return result;
        }
        given[*index] = true;
        if (value.compare(UnsetText, Qt::CaseInsensitive) == 0) {
            values[*index] = 0;
            continue;
        }
        QString why;
        const std::optional<std::uint32_t> device = deviceValueOfText(*index, value, &why);
        if (!device) {
            result.refusal = why;
            return result;
        }
        values[*index] = *device;
    }
    for (int n = 0; n < ParameterCount; ++n) {
        if (!given[n]) {
            result.refusal =
                QStringLiteral("%1 is missing.").arg(QString(ParameterSet::info(n).windowName));
            return result;
        }
    }
    result.values = values;
    return result;
}

} // namespace gravoc
