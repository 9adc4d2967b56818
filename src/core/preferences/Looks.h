#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace gravoc {

// The editor's looks: style sheets carried as resources STYLE_0 to STYLE_7, addressed as "Style_"
// and the look number, and the look file style.txt that remembers the choice.

inline constexpr int LookCount = 8;
// The Look menu offers looks 0 to 6; the eighth is reached only through the look file.
inline constexpr int LookMenuItemCount = 7;
inline constexpr const char* LookFileName = "style.txt";

// "Style_" and the number in decimal.
QString lookResourceName(int look);
// The style sheet held in the resource of that name, compared without regard to case; nothing
// when there is no such resource.
std::optional<QString> lookStyleSheet(const QString& resourceName);

// The look number written in a look file: decimal digits with an optional sign, which blanks
// and line breaks may surround and a UTF-8 byte-order mark may precede. Nothing for any other
// content (empty, other text, blanks inside the number, out of range).
std::optional<int> parseLookNumber(const QByteArray& content);
// The look number in the look file at path, which exists. Nothing when it is no regular file,
// cannot be read, or holds no look number; problem then ends the sentence "The look file ...".
std::optional<int> readLookFile(const QString& path, QString* problem);
// The look file's content for a look: the number in decimal, no line break.
QByteArray lookFileContent(int look);

} // namespace gravoc
