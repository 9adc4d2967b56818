#pragma once

#include <QString>

namespace gravoc {

// A yes/no choice of the editor (Read on Connect, Follow the Pedal, the fast upgrade), kept in a
// file of its own in the maker's folder under the documents folder: "1" or "0".
QString rememberedChoicePath(const QString& documentsFolder, const char* fileName);

// The choice the file holds; `byDefault` when there is none. Only a regular file is opened: a
// pipe or a device in its place never blocks the start.
bool savedChoice(const QString& path, bool byDefault);

// Writes the choice whole, making its folder when needed. False, with the reason, when it could
// not be kept.
bool rememberChoice(const QString& path, bool on, QString* reason);

} // namespace gravoc
