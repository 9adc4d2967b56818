#include "WavFixture.h"
#include "irloader/IrConversion.h"
#include "irloader/WavReader.h"

#include <QRandomGenerator>

#include <QTest>
#include <algorithm>
#include <memory>

using namespace gravoc;
using test::WavFixture;

class TestWavReader : public QObject {
    Q_OBJECT

private slots:
    void canonicalHeader()
    {
        const QByteArray samples = WavFixture::countingSamples(10, 3);
        const QByteArray file = WavFixture::pcm(samples, 24, 1, 48000);
        const WavReadResult r = ReadWavHeader(file);
        QVERIFY2(r.ok, qPrintable(r.error));
        const WavHeader& h = r.header;
        QCOMPARE(h.riffId, QByteArray("RIFF"));
        QCOMPARE(h.chunkSize, std::uint32_t(file.size() - 8));
        QCOMPARE(h.fmtPosition, 12);
        QCOMPARE(h.subchunkId, QByteArray("fmt "));
        QCOMPARE(h.subchunkSize, 16u);
        QCOMPARE(h.audioFormat, 1);
        QCOMPARE(h.numChannels, 1);
        QCOMPARE(h.sampleRate, 48000u);
        QCOMPARE(h.byteRate, 144000u);
        QCOMPARE(h.blockAlign, 3);
        QCOMPARE(h.bitsPerSample, 24);
        QCOMPARE(h.dataSize, 30u);
        QCOMPARE(h.dataOffset, 44);
        QCOMPARE(h.sampleData, samples);
    }

    void junkChunkBeforeFmt()
    {
        const QByteArray samples = WavFixture::countingSamples(4, 4);
        const WavReadResult r = ReadWavHeader(WavFixture::pcm(samples, 32, 2, 44100, 20));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.header.fmtPosition, 40);
        QCOMPARE(r.header.subchunkId, QByteArray("JUNK"));
        QCOMPARE(r.header.numChannels, 2);
        QCOMPARE(r.header.sampleRate, 44100u);
        QCOMPARE(r.header.bitsPerSample, 32);
        QCOMPARE(r.header.dataOffset, 72);
        QCOMPARE(r.header.sampleData, samples);
    }

    // The samples are those of the data chunk: a longer format chunk, chunks before the data and a
    // chunk behind it are not taken for samples.
    void dataChunkFoundBehindOtherChunks()
    {
        const QByteArray samples = WavFixture::countingSamples(5, 3);
        QByteArray f = "RIFF";
        WavFixture::put32(f, 0);
        f += "WAVEfmt ";
        WavFixture::put32(f, 18); // a format chunk with a 2-byte extension
        f += WavFixture::pcm(QByteArray(), 24).mid(20, 16);
        f += QByteArray(2, '\0');
        f += "LIST";
        WavFixture::put32(f, 3); // an odd size: one pad byte follows
        f += QByteArray("abc\0", 4);
        f += "data";
        WavFixture::put32(f, std::uint32_t(samples.size()));
        f += samples;
        f += "LIST";
        WavFixture::put32(f, 4);
        f += "tail";
        const WavReadResult r = ReadWavHeader(f);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.header.subchunkSize, 18u);
        QCOMPARE(r.header.bitsPerSample, 24);
        QCOMPARE(r.header.sampleData, samples);
    }

    // A data chunk that says it is longer than the file gives the samples up to the file's end.
    void dataChunkLongerThanTheFile()
    {
        QByteArray f = WavFixture::pcm(WavFixture::countingSamples(6, 3), 24);
        qToLittleEndian(std::uint32_t(0xFFFFFFFF), f.data() + 40);
        const WavReadResult r = ReadWavHeader(f);
        QVERIFY(r.ok);
        QCOMPARE(r.header.dataSize, 0xFFFFFFFFu);
        QCOMPARE(r.header.sampleData, f.mid(44));
    }

    // The chunks are walked one behind the other from byte 12: what a chunk's body holds is never
    // taken for a chunk, and an odd-sized body is followed by its pad byte.
    void chunkWalk_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("fmtPosition"); // -1: the file is refused
        QTest::addColumn<QString>("reason");  // part of the refusal
        QTest::addColumn<QByteArray>("samples");
        using W = WavFixture;
        const QByteArray fmt = W::chunk("fmt ", W::fmtBody(1, 1, 48000, 24));
        const QByteArray samples = W::countingSamples(5, 3);
        const QByteArray data = W::chunk("data", samples);
        // A LIST chunk whose text holds "fmt " and "data", with sizes that point anywhere.
        const QByteArray listText =
            W::chunk("LIST", QByteArrayLiteral("INFOICMT\x10\0\0\0fmt data\xff\xff\xff\x7f"));
        QTest::newRow("\"fmt \" in a chunk before the format chunk")
            << W::riff({listText, fmt, data}) << 12 + int(listText.size()) << "" << samples;
        QTest::newRow("\"data\" in a chunk before the data chunk")
            << W::riff({fmt, listText, data}) << 12 << "" << samples;
        QTest::newRow("an odd-sized chunk and its pad before the format chunk")
            << W::riff({W::chunk("JUNK", "abc"), fmt, data}) << 24 << "" << samples;
        QTest::newRow("an odd-sized chunk and its pad behind the format chunk")
            << W::riff({fmt, W::chunk("LIST", "abcde"), data}) << 12 << "" << samples;
        QTest::newRow("an odd-sized chunk without its pad before the format chunk")
            << W::riff({W::chunk("JUNK", "abc", false), fmt, data}) << -1
            << "No chunk starts at byte 24, where the \"JUNK\" chunk before it ends (its odd "
               "size of 3 bytes is followed by a pad byte)"
            << QByteArray();
        QTest::newRow("an odd-sized chunk without its pad behind the format chunk")
            << W::riff({fmt, W::chunk("LIST", "abcde", false), data}) << -1
            << "No chunk starts at byte 50, where the \"LIST\" chunk before it ends (its odd "
               "size of 5 bytes is followed by a pad byte)"
            << QByteArray();
        QTest::newRow("no chunk at byte 12")
            << W::riff({QByteArray(8, '\0'), fmt, data}) << -1
            << "No chunk starts at byte 12, behind the RIFF header" << QByteArray();
        QTest::newRow("the data chunk before the format chunk")
            << W::riff({data, fmt}) << -1 << "no \"fmt \" chunk before its \"data\" chunk"
            << QByteArray();
        QTest::newRow("a format chunk shorter than its fields")
            << W::riff({W::chunk("fmt ", W::fmtBody(1, 1, 48000, 24).left(14)),
                        W::chunk("data", QByteArray(16, '\1'))})
            << -1 << "holds 14 bytes, fewer than the 16 of its fields" << QByteArray();
    }

    void chunkWalk()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, fmtPosition);
        QFETCH(QString, reason);
        QFETCH(QByteArray, samples);
        const WavReadResult r = ReadWavHeader(file);
        if (fmtPosition < 0) {
            QVERIFY2(!r.ok, "the file was taken");
            QVERIFY2(r.error.contains(reason), qPrintable(r.error));
            return;
        }
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.header.fmtPosition, fmtPosition);
        QCOMPARE(r.header.subchunkSize, 16u);
        QCOMPARE(r.header.audioFormat, 1);
        QCOMPARE(r.header.numChannels, 1);
        QCOMPARE(r.header.sampleRate, 48000u);
        QCOMPARE(r.header.bitsPerSample, 24);
        QCOMPARE(r.header.sampleData, samples);
    }

    void soxFiles_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("audioFormat");
        QTest::addColumn<bool>("integerPcm"); // whether the IR loader converts the samples
        // sox writes WAVE_FORMAT_EXTENSIBLE (a 40-byte format chunk and a fact chunk) by default
        // for more than 16 bits, and the plain PCM header with -t wavpcm; floats as format 3
        // with an 18-byte format chunk.
        QTest::newRow("24-bit mono 48 kHz")
            << QStringList{"-t", "wavpcm", "-r", "48000", "-b", "24", "-c", "1"} << 24 << 1 << true;
        QTest::newRow("32-bit mono 48 kHz")
            << QStringList{"-t", "wavpcm", "-r", "48000", "-b", "32", "-c", "1"} << 32 << 1 << true;
        QTest::newRow("24-bit extensible")
            << QStringList{"-r", "48000", "-b", "24", "-c", "1"} << 24 << 0xFFFE << true;
        QTest::newRow("32-bit float")
            << QStringList{"-r", "48000", "-e", "floating-point", "-b", "32", "-c", "1"} << 32 << 3
            << false;
    }

    void soxFiles()
    {
        QFETCH(QStringList, options);
        QFETCH(int, bits);
        QFETCH(int, audioFormat);
        QFETCH(bool, integerPcm);
        WavFixture w;
        QString error;
        const QString path = w.sox(QStringLiteral("sine.wav"), options, &error);
        QVERIFY2(!path.isEmpty(), qPrintable(error));
        const QByteArray file = WavFixture::read(path);
        const WavReadResult r = ReadWavHeader(file);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.header.fmtPosition, 12);
        QCOMPARE(r.header.audioFormat, audioFormat);
        QCOMPARE(r.header.numChannels, 1);
        QCOMPARE(r.header.sampleRate, 48000u);
        QCOMPARE(r.header.blockAlign, bits / 8);
        QCOMPARE(r.header.bitsPerSample, bits);
        // 0.05 s at 48 kHz; the samples end the file.
        QCOMPARE(r.header.sampleData.size(), 2400 * bits / 8);
        QCOMPARE(r.header.dataSize, std::uint32_t(2400 * bits / 8));
        QCOMPARE(r.header.sampleData, file.right(2400 * bits / 8));
        QCOMPARE(IrFormatRefusal(r.header).isEmpty(), integerPcm);
    }

    // A file cut short anywhere in its header is refused with what it lacks.
    void cutShort_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("reason");
        const auto rows = [](int from, int to, const QString& reason) {
            for (int n = from; n <= to; ++n)
                QTest::addRow("%d bytes", n) << n << reason;
        };
        rows(0, 7, QStringLiteral("ends before its RIFF chunk size"));
        rows(8, 15, QStringLiteral("has no \"fmt \" chunk"));
        rows(16, 19, QStringLiteral("ends before its format chunk size"));
        rows(20, 21, QStringLiteral("ends before its audio format"));
        rows(22, 23, QStringLiteral("ends before its number of channels"));
        rows(24, 27, QStringLiteral("ends before its sample rate"));
        rows(28, 31, QStringLiteral("ends before its byte rate"));
        rows(32, 33, QStringLiteral("ends before its block align"));
        rows(34, 35, QStringLiteral("ends before its bits per sample"));
        rows(36, 43, QStringLiteral("has no \"data\" chunk"));
    }

    void cutShort()
    {
        QFETCH(int, length);
        QFETCH(QString, reason);
        const QByteArray whole = WavFixture::pcm(WavFixture::countingSamples(8, 3));
        const WavReadResult r = ReadWavHeader(whole.left(length));
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(reason), qPrintable(r.error));
    }

    void noFmtChunk()
    {
        QByteArray f = WavFixture::pcm(WavFixture::countingSamples(8, 3));
        f.replace(12, 4, "fmtX");
        const WavReadResult r = ReadWavHeader(f);
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains(QStringLiteral("no \"fmt \" chunk")));
    }

    // Random inputs, from a fixed seed: damaged headers (bytes changed, cut, chunk identifiers
    // and huge sizes written in) and plain noise. None may crash the reader or make it read
    // outside the bytes (run under valgrind or AddressSanitizer to see the latter); what it
    // reports must lie inside the file.
    void randomInputs()
    {
        QRandomGenerator random(20261213);
        const QByteArray base = WavFixture::pcm(WavFixture::countingSamples(16, 3));
        const QByteArray ids[] = {"fmt ", "data", "RIFF", "JUNK"};
        int accepted = 0;
        for (int round = 0; round < 50000; ++round) {
            QByteArray f;
            if (round % 4 == 0) {
                f.resize(random.bounded(0, 120));
                for (char& c : f)
                    c = char(random.bounded(256));
            } else {
                f = base;
                const int edits = random.bounded(1, 6);
                for (int e = 0; e < edits && !f.isEmpty(); ++e) {
                    const int at = random.bounded(int(f.size()));
                    switch (random.bounded(4)) {
                    case 0:
                        f[at] = char(random.bounded(256));
                        break;
                    case 1:
                        f.truncate(at);
                        break;
                    case 2:
                        f.replace(at, 4, ids[random.bounded(4)]);
                        break;
                    default: {
                        const std::uint32_t big = random.generate() | 0x80000000u;
                        if (at + 4 <= f.size())
                            qToLittleEndian(big, f.data() + at);
                    }
                    }
                }
            }
            // The bytes in an allocation of exactly their size (no terminating zero, no spare
            // capacity), so that a read past them is a read past the allocation.
            const std::unique_ptr<char[]> buffer(new char[std::max<qsizetype>(f.size(), 1)]);
            std::copy(f.cbegin(), f.cend(), buffer.get());
            const QByteArray exact = QByteArray::fromRawData(buffer.get(), f.size());
            const WavReadResult r = ReadWavHeader(exact);
            if (!r.ok) {
                QVERIFY(!r.error.isEmpty());
                continue;
            }
            ++accepted;
            const WavHeader& h = r.header;
            QVERIFY(h.fmtPosition >= 0 && h.fmtPosition + 24 <= exact.size());
            QVERIFY(h.dataOffset >= h.fmtPosition + 8 && h.dataOffset <= exact.size());
            QVERIFY(h.dataOffset + h.sampleData.size() <= exact.size());
            QCOMPARE(h.sampleData, exact.mid(h.dataOffset, h.sampleData.size()));
        }
        // The damaged headers reach every path, the accepting one included.
        QVERIFY(accepted > 1000);
    }
};

QTEST_GUILESS_MAIN(TestWavReader)
#include "tst_wavreader.moc"
