#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace gravoc {

// The whole of a small file the editor keeps (a settings backup, a set list), or why it cannot be
// read, naming the file as the system shows it: "… is not a regular file.", "…: <the system's
// reason>", "… is not a <kind>: it holds more than N bytes." Only a regular file (or a link to
// one) is opened, so a pipe or a device never blocks the program, and never more than
// `maxBytes` + 1 bytes are read.
std::optional<QByteArray> readSmallFile(const QString& path, qint64 maxBytes, const QString& kind,
                                        QString* refusal);

} // namespace gravoc
