#pragma once

// Reading and writing a whole file in a test.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace gravoc::test {

// The file's bytes; empty when it cannot be read.
inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the bytes as the file's whole content; false when that failed.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An image file FIRMWARE_3.bin of that many 256-byte chunks in `folder` that the pedal's
// processor could start from (stack pointer 0x20005000, reset address 0x08000009), then a pattern
// that `seed` varies; its path, or nothing when it could not be written.
inline QString firmwareImageFile(const QString& folder, int chunks, int seed)
{
    QByteArray image(chunks * 256, Qt::Uninitialized);
    for (qsizetype i = 0; i < image.size(); ++i)
        image[i] = char(i * seed + 1);
    image.replace(0, 8, QByteArray::fromHex("0050002009000008"));
    const QString path = folder + QStringLiteral("/FIRMWARE_3.bin");
    return writeFile(path, image) ? path : QString();
}

} // namespace gravoc::test
