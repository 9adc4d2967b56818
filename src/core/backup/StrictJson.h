#pragma once

// The pieces of the editor's strict readers of its own JSON files (a settings backup, a set
// list): the first fault refuses the whole file, in words that quote the file safely.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace gravoc {

// Thrown by a reader's checks and caught at its top: the first fault refuses the whole file.
struct JsonRefusal {
    QString text;
};

// Text from the file as a message quotes it: at most 40 characters, and the control characters
// (a line end, a tab, an escape sequence) written as \xHH, so that a name cannot break the
// message's line or reach a terminal as a command.
QString quotedFromFile(const QString& fromFile);

// The value of exactly `digits` hex digits; nothing for any other text.
std::optional<std::uint32_t> exactHexValue(const QString& text, int digits);

// Refuses an object that lacks one of `keys` or holds any other member: "<where> holds "x",
// which <whatFile> does not." (whatFile: "a backup", "a set list").
void expectMembers(const QJsonObject& object, const QStringList& keys, const QString& where,
                   const QString& whatFile);

// The top-level object of JSON text, or why there is none: "It is not JSON: … at character N."
// or "It is not a JSON object."
std::optional<QJsonObject> jsonObjectOf(const QByteArray& json, QString* refusal);

} // namespace gravoc
