#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdint>

namespace gravoc::test {

// WAV files for the IR loader's tests: built byte by byte, or made by sox.
struct WavFixture {
    static void put32(QByteArray& bytes, std::uint32_t v)
    {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    }
    static void put16(QByteArray& bytes, std::uint16_t v)
    {
        char b[2];
        qToLittleEndian(v, b);
        bytes.append(b, 2);
    }

    // A PCM WAV file with the usual 44-byte header ("fmt " at byte 12, samples from byte 44),
    // optionally with a chunk of junkBody bytes between "WAVE" and "fmt ".
    static QByteArray pcm(const QByteArray& samples, std::uint16_t bits = 24,
                          std::uint16_t channels = 1, std::uint32_t rate = 48000, int junkBody = -1)
    {
        QByteArray f = "RIFF";
        put32(f, 0); // filled in below
        f += "WAVE";
        if (junkBody >= 0) {
            f += "JUNK";
            put32(f, std::uint32_t(junkBody));
            f += QByteArray(junkBody, '\0');
        }
        f += "fmt ";
        put32(f, 16);
        put16(f, 1);
        put16(f, channels);
        put32(f, rate);
        put32(f, rate * channels * (bits / 8));
        put16(f, std::uint16_t(channels * (bits / 8)));
        put16(f, bits);
        f += "data";
        put32(f, std::uint32_t(samples.size()));
        f += samples;
        qToLittleEndian(std::uint32_t(f.size() - 8), f.data() + 4);
        return f;
    }

    // A chunk: its identifier, its size and its body, and a pad byte behind an odd-sized body
    // unless told to leave it out.
    static QByteArray chunk(const QByteArray& id, const QByteArray& body, bool pad = true)
    {
        QByteArray c = id;
        put32(c, std::uint32_t(body.size()));
        c += body;
        if (pad && body.size() % 2 == 1)
            c += '\0';
        return c;
    }

    // A RIFF WAVE file of the given chunks, in that order.
    static QByteArray riff(const QList<QByteArray>& chunks)
    {
        QByteArray f = "RIFF";
        put32(f, 0);
        f += "WAVE";
        for (const QByteArray& c : chunks)
            f += c;
        qToLittleEndian(std::uint32_t(f.size() - 8), f.data() + 4);
        return f;
    }

    // The body of a format chunk. With a sub-format format code, it is the 40-byte extensible
    // one: the format code 0xFFFE, and the sub-format GUID built on that code.
    static QByteArray fmtBody(std::uint16_t format, std::uint16_t channels, std::uint32_t rate,
                              std::uint16_t bits, int subFormat = -1)
    {
        QByteArray b;
        put16(b, subFormat >= 0 ? 0xFFFE : format);
        put16(b, channels);
        put32(b, rate);
        put32(b, rate * channels * (bits / 8));
        put16(b, std::uint16_t(channels * (bits / 8)));
        put16(b, bits);
        if (subFormat >= 0) {
            put16(b, 22);   // the extension's size
            put16(b, bits); // valid bits
            put32(b, 4);    // channel mask: front centre
            put16(b, std::uint16_t(subFormat));
            b += QByteArray::fromHex("000000001000800000AA00389B71");
        }
        return b;
    }

    // n samples of the given width, sample i made of the bytes i*3+1, i*3+2, ... so that each
    // sample can be told from its neighbours.
    static QByteArray countingSamples(int n, int bytesPerSample)
    {
        QByteArray s;
        for (int i = 0; i < n * bytesPerSample; ++i)
            s.append(char((i * 7 + 1) & 0xFF));
        return s;
    }

    // Makes a file with sox (a sine of a fiftieth of a second): args are sox's output options.
    // Returns its path, or an empty string (with the reason in error) when sox failed.
    QString sox(const QString& name, const QStringList& outputOptions, QString* error)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("sox"));
        if (program.isEmpty()) {
            *error = QStringLiteral("sox is not installed (scripts/install-deps.sh installs it)");
            return {};
        }
        const QString path = dir.filePath(name);
        QProcess p;
        p.start(program, QStringList{"-n"} + outputOptions +
                             QStringList{path, "synth", "0.05", "sine", "440"});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            *error = QString::fromLocal8Bit(p.readAllStandardError());
            return {};
        }
        return path;
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    static QByteArray read(const QString& path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    QTemporaryDir dir;
};

} // namespace gravoc::test
