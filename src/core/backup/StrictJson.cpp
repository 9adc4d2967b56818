/*
 * Pieces shared by the strict JSON readers. jsonObjectOf turns bytes into a top-level object, or
 * into a refusal text. expectMembers throws JsonRefusal on the first missing or extra key.
 * exactHexValue reads fixed-width hex fields. quotedFromFile makes text from the file fit to quote
 * inside these messages.
 */
#include "backup/StrictJson.h"

#include "device/HexText.h"

#include <QJsonDocument>

namespace gravoc {

QString quotedFromFile(const QString& fromFile)
{
    QString text;
    // Only the first 40 characters are kept, and escaping happens after the cut, so a tab (0x09)
    // becomes the four characters \x09 and the result can be longer than 40.
    for (const QChar c : fromFile.left(40)) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            text += QStringLiteral("\\x") +
                    QStringLiteral("%1").arg(int(u), 2, 16, QLatin1Char('0')).toUpper();
        else
            text += c;
    }
    return text;
}

std::optional<std::uint32_t> exactHexValue(const QString& text, int digits)
{
    // The width is checked before any digit: with digits 2, "1F" gives 1*16+15 = 31, while "F" or
    // "01F" gives nothing.
    if (text.size() != digits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (QChar c : text) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + std::uint32_t(digit);
    }
    return value;
}

void expectMembers(const QJsonObject& object, const QStringList& keys, const QString& where,
                   const QString& whatFile)
{
    // Missing keys are checked before extra ones, in the order of keys. Only an extra key, which
    // is text from the file, goes through quotedFromFile.
    for (const QString& key : keys) {
        if (!object.contains(key))
            throw JsonRefusal{QStringLiteral("%1 has no \"%2\".").arg(where, key)};
    }
    for (const QString& key : object.keys()) {
        if (!keys.contains(key))
            throw JsonRefusal{QStringLiteral("%1 holds \"%2\", which %3 does not.")
                                  .arg(where, quotedFromFile(key), whatFile)};
    }
}

std::optional<QJsonObject> jsonObjectOf(const QByteArray& json, QString* refusal)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // refusal is written only on failure and must point to a string. Qt's offset is shown
    // one-based.
    if (error.error != QJsonParseError::NoError) {
        *refusal = QStringLiteral("It is not JSON: %1 at character %2.")
                       .arg(error.errorString())
                       .arg(error.offset + 1);
        return std::nullopt;
    }
    if (!document.isObject()) {
        *refusal = QStringLiteral("It is not a JSON object.");
        return std::nullopt;
    }
    return document.object();
}

} // namespace gravoc
