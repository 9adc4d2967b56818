#include "EditorFixture.h"
#include "WavFixture.h"
#include "base/EditorError.h"
#include "irloader/ImpulseResponseLoader.h"

#include <QDir>
#include <QFile>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace gravoc;
using test::EditorFixture;
using test::RecordingPrompts;
using test::WavFixture;

namespace {

// The stand-in image of an IR-loader algorithm that the test build made.
QString standInImage(const QString& resource)
{
    // If the resource is missing, open fails and the text is empty, which the size checks below
    // then catch.
    QFile f(QStringLiteral(":/data/") + resource);
    f.open(QIODevice::ReadOnly);
    // trimmed() drops surrounding whitespace, so the text is the image's hex alone: 8192
    // characters for a 4096-byte image.
    return QString::fromLatin1(f.readAll()).trimmed();
}

// The loader with a log, prompts and effects of its own.
struct LoaderSession {
    // The effect is set after every member has been built and before any load.
    explicit LoaderSession(const QString& effect) { effects.selectedEffectName = effect; }
    // The loader writes its result into irAlgorithmText; the tests read it afterwards.
    bool load(const QString& path) { return loader.load(path, irAlgorithmText); }

    // Members are built in declaration order: effects needs prompts, and the loader needs log,
    // prompts and effects, so this order must be kept.
    DebugLog log;
    RecordingPrompts prompts;
    EffectLibrary effects{prompts};
    ImpulseResponseLoader loader{log, prompts, effects};
    // A marker: after a refusal or an error, the tests expect to find it unchanged.
    QString irAlgorithmText = QStringLiteral("previous");
};

} // namespace

class TestIrLoader : public QObject {
    Q_OBJECT

private slots:
    // A 24-bit mono file at 48 kHz made by sox: every log line, the conversion, the splice into
    // the image of "Meadow Grit + Cabsim" and the summary.
    void soxFileIntoMeadowGrit()
    {
        WavFixture w;
        QString error;
        // The expected lines below assume the plain 44-byte header, with a 16-byte fmt chunk and
        // the samples from byte 44.
        const QString path = w.sox(QStringLiteral("ir24.wav"),
                                   {"-t", "wavpcm", "-r", "48000", "-b", "24", "-c", "1"}, &error);
        // Without sox, the test fails here with the reason in error rather than being skipped.
        QVERIFY2(!path.isEmpty(), qPrintable(error));
        const QByteArray file = WavFixture::read(path);
        const QString hex = QString::fromLatin1(file.toHex().toUpper());
        // The first 88 hex characters are the 44 header bytes; the rest are the samples.
        const QString samples = hex.mid(88);

        LoaderSession s(QStringLiteral("Meadow Grit + Cabsim"));
        QVERIFY(s.load(path));
        const QStringList lines = s.log.lines();
        // Seventeen lines: path, name, size and the first 96 bytes, then each header field as the
        // loader labels it, e.g. byte rate 48000 × 1 × 3 = 144000.
        const QStringList header{
            path,
            QStringLiteral("ir24.wav"),
            QString::number(file.size()),
            hex.left(192) + QStringLiteral(" ... (the first 96 of %1 bytes)").arg(file.size()),
            QStringLiteral("ID: RIFF"),
            QStringLiteral("chunk size: %1").arg(file.size() - 8),
            QStringLiteral("Subchunk ID: fmt "),
            QStringLiteral("Subchink size: 16"),
            QStringLiteral("Audio format: 1"),
            QStringLiteral("Num_of_channels: 1"),
            QStringLiteral("Sample_Rate: 48000"),
            QStringLiteral("Byte_Rate: 144000"),
            QStringLiteral("Block align: 3"),
            QStringLiteral("Bits_per_sample: 24"),
            QStringLiteral("subchunk2size: %1").arg(file.size() - 44),
            QStringLiteral("Audio data: ") + samples.left(192) +
                QStringLiteral(" ... (the first 96 of %1 bytes)").arg(file.size() - 44),
            QStringLiteral("irdata: ") + samples.left(773 * 6)};
        QCOMPARE(lines.mid(0, header.size()), header);
        QCOMPARE(lines[16].size(), 8 + 4638);
        // One line per converted word, then all of them, then the prepared image.
        QCOMPARE(lines.size(), header.size() + 703 + 2);
        const QString firstSample = samples.left(6);
        // The file's third byte picks the sign byte (FF from 0x80 up), then the three bytes follow
        // reversed: 12 34 F0 gives FFF03412.
        const QString firstWord =
            (firstSample.mid(4, 2).toUInt(nullptr, 16) >= 0x80 ? QStringLiteral("FF")
                                                               : QStringLiteral("00")) +
            firstSample.mid(4, 2) + firstSample.mid(2, 2) + firstSample.mid(0, 2);
        QCOMPARE(lines[header.size()], firstWord);
        QString words;
        for (int i = 0; i < 703; ++i)
            words += lines[header.size() + i];
        QCOMPARE(lines[header.size() + 703], QStringLiteral("irdata swapped endianess: ") + words);

        const QString image = standInImage(QStringLiteral("Meadow_Grit_plus_Cabsim"));
        QCOMPARE(image.size(), 4096 * 2);
        QCOMPARE(s.irAlgorithmText.size(), image.size());
        // The words replace bytes 362 to 3173, and the image resumes at byte 3174.
        QCOMPARE(s.irAlgorithmText, image.left(362 * 2) + words + image.mid(3174 * 2));
        QCOMPARE(lines.last(), s.irAlgorithmText);
        // One prompt, its lines joined by CR LF.
        QCOMPARE(s.prompts.messages,
                 QStringList{QStringLiteral("Selected file data:\r\nName: ir24.wav\r\nSize: %1\r\n"
                                            "Sample rate: 48000\r\nBits per sample: 24")
                                 .arg(file.size())});
    }

    // A 32-bit file with a JUNK chunk before "fmt ", into "Plain Cabsim".
    void junkChunkAnd32BitsIntoPlainCabsim()
    {
        WavFixture w;
        QByteArray samples;
        for (int i = 0; i < 1000; ++i)
            samples += QByteArray::fromHex("78563412");
        const QString path =
            w.write(QStringLiteral("junk.wav"), WavFixture::pcm(samples, 32, 1, 44100, 20));
        LoaderSession s(QStringLiteral("Plain Cabsim"));
        QVERIFY(s.load(path));
        // The JUNK chunk's ID is logged, and the 44100 line shows that the fmt chunk after it was
        // still found.
        QVERIFY(s.log.lines().contains(QStringLiteral("Subchunk ID: JUNK")));
        QVERIFY(s.log.lines().contains(QStringLiteral("Sample_Rate: 44100")));
        const QString image = standInImage(QStringLiteral("Plain_Cabsim"));
        // 78 56 34 12 read at 32 bits gives 00123456, repeated for the 912 converted samples in
        // bytes 230 to 3877.
        QCOMPARE(s.irAlgorithmText, image.left(230 * 2) + QStringLiteral("00123456").repeated(912) +
                                        image.mid(3878 * 2));
    }

    // Files the loader cannot use: a message that names the file and what is wrong, and the
    // prepared image stays as it was.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("effect");
        QTest::addColumn<QString>("reason");
        const QByteArray enough24 = WavFixture::countingSamples(1000, 3);
        // 30 bytes end inside the byte-rate field, which takes bytes 28 to 31 of the usual header.
        QTest::newRow("cut in the header") << WavFixture::pcm(enough24).left(30) << "Plain Cabsim"
                                           << "ends before its byte rate";
        QByteArray noFmt = WavFixture::pcm(enough24);
        // "FMT " at byte 12 is taken as no fmt chunk at all, so chunk IDs compare
        // case-sensitively.
        noFmt.replace(12, 4, "FMT ");
        QTest::newRow("no fmt chunk") << noFmt << "Plain Cabsim"
                                      << "no \"fmt \" chunk";
        QTest::newRow("16 bits") << WavFixture::pcm(WavFixture::countingSamples(1000, 2), 16)
                                 << "Plain Cabsim"
                                 << "16 bits per sample";
        QTest::newRow("too few samples")
            << WavFixture::pcm(WavFixture::countingSamples(702, 3)) << "Meadow Grit + Cabsim"
            << "holds 702 samples; \"Meadow Grit + Cabsim\" needs 703";
        // An effect outside the IR table and no effect at all get the same refusal.
        QTest::newRow("no IR algorithm chosen") << WavFixture::pcm(enough24) << "Gravoc MK3 0004"
                                                << "Choose an impulse-response algorithm";
        QTest::newRow("no effect chosen") << WavFixture::pcm(enough24) << ""
                                          << "Choose an impulse-response algorithm";
    }

    void refusals()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, effect);
        QFETCH(QString, reason);
        WavFixture w;
        const QString path = w.write(QStringLiteral("bad.wav"), file);
        LoaderSession s(effect);
        QVERIFY(!s.load(path));
        // A refusal writes nothing into the text.
        QCOMPARE(s.irAlgorithmText, QStringLiteral("previous"));
        QCOMPARE(s.prompts.messages.size(), 1);
        const QString message = s.prompts.messages.first();
        QVERIFY2(message.startsWith(QStringLiteral("bad.wav cannot be loaded")),
                 qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        // The refusal message is also the last log line.
        QCOMPARE(s.log.lines().last(), message);
    }

    // The sample formats: only integer PCM of one channel, at a sample rate, is converted; any
    // other file is refused with why, and the prepared image stays as it was.
    void formats_data()
    {
        QTest::addColumn<QByteArray>("fmtBody");
        QTest::addColumn<QByteArray>("sample"); // every sample of the file, file order
        QTest::addColumn<QString>("word");      // the pedal word of each sample
        QTest::addColumn<QString>("reason");    // empty: loaded
        using W = WavFixture;
        const QByteArray s24 = QByteArray::fromHex("000080");
        const QByteArray s32 = QByteArray::fromHex("78563412");
        const QString floatSamples =
            QStringLiteral("It holds floating-point samples; the pedal takes integer PCM samples.");
        const QString notPcm = QStringLiteral("Its audio format is the extensible one with a "
                                              "sub-format that is not integer PCM");
        const QString mono = QStringLiteral("an impulse response is one channel (mono)");
        QTest::newRow("PCM, 24 bits") << W::fmtBody(1, 1, 48000, 24) << s24 << "FF800000"
                                      << "";
        QTest::newRow("PCM, 32 bits") << W::fmtBody(1, 1, 48000, 32) << s32 << "00123456"
                                      << "";
        // With a sub-format, the fixture writes code 0xFFFE itself and ignores the first argument;
        // sub-format 1 is the extensible form of integer PCM.
        QTest::newRow("extensible PCM, 24 bits")
            << W::fmtBody(0, 1, 48000, 24, 1) << s24 << "FF800000"
            << "";
        QTest::newRow("extensible PCM, 32 bits")
            << W::fmtBody(0, 1, 44100, 32, 1) << s32 << "00123456"
            << "";
        // 0.5, 0.25, -0.5 ... as 32-bit floats read as integers would be words near full scale.
        QTest::newRow("float, 32 bits")
            << W::fmtBody(3, 1, 48000, 32) << QByteArray::fromHex("0000003F") << "" << floatSamples;
        // Sub-format 3, the extensible form of the float code above, gets the same refusal.
        QTest::newRow("extensible float, 32 bits")
            << W::fmtBody(0, 1, 48000, 32, 3) << QByteArray::fromHex("0000803E") << ""
            << floatSamples;
        QTest::newRow("A-law") << W::fmtBody(6, 1, 48000, 24) << s24 << ""
                               << "Its audio format is 6, not integer PCM (1)";
        // Byte 39 is the last of the 40-byte body, the end of the sub-format GUID; once it is
        // changed, the GUID is no longer taken as integer PCM.
        QByteArray unknownGuid = W::fmtBody(0, 1, 48000, 24, 1);
        unknownGuid[39] = '\x72';
        QTest::newRow("extensible, a sub-format of another kind")
            << unknownGuid << s24 << "" << notPcm;
        // Code 0xFFFE given directly, with no subFormat, writes a 16-byte body with no extension,
        // so there is no sub-format to read.
        QTest::newRow("extensible without its extension")
            << W::fmtBody(0xFFFE, 1, 48000, 24) << s24 << "" << notPcm;
        QTest::newRow("stereo") << W::fmtBody(1, 2, 48000, 24) << s24 << ""
                                << "It has 2 channels; " + mono;
        QTest::newRow("extensible stereo") << W::fmtBody(0, 2, 48000, 32, 1) << s32 << ""
                                           << "It has 2 channels; " + mono;
        // Zero channels has its own message, not the channel-count one.
        QTest::newRow("no channels") << W::fmtBody(1, 0, 48000, 24) << s24 << ""
                                     << "It says it has no channels; an impulse response is "
                                        "one channel.";
        // A zero rate is refused; other rates, such as 44100 above, load.
        QTest::newRow("no sample rate") << W::fmtBody(1, 1, 0, 24) << s24 << ""
                                        << "It gives a sample rate of 0";
    }

    void formats()
    {
        QFETCH(QByteArray, fmtBody);
        QFETCH(QByteArray, sample);
        QFETCH(QString, word);
        QFETCH(QString, reason);
        WavFixture w;
        // A fact chunk between the two, as the extensible format's writers put it.
        const QString path =
            w.write(QStringLiteral("ir.wav"),
                    WavFixture::riff({WavFixture::chunk("fmt ", fmtBody),
                                      WavFixture::chunk("fact", QByteArray::fromHex("A0030000")),
                                      WavFixture::chunk("data", sample.repeated(1000))}));
        LoaderSession s(QStringLiteral("Plain Cabsim"));
        const bool loaded = s.load(path);
        // An empty reason marks a row that must load.
        if (reason.isEmpty()) {
            QVERIFY2(loaded, qPrintable(s.prompts.messages.value(0)));
            const QString image = standInImage(QStringLiteral("Plain_Cabsim"));
            QCOMPARE(s.irAlgorithmText,
                     image.left(230 * 2) + word.repeated(912) + image.mid(3878 * 2));
            return;
        }
        QVERIFY(!loaded);
        QCOMPARE(s.irAlgorithmText, QStringLiteral("previous"));
        QCOMPARE(s.prompts.messages.size(), 1);
        const QString message = s.prompts.messages.first();
        QVERIFY2(message.startsWith(QStringLiteral("ir.wav cannot be loaded as an impulse "
                                                   "response. ")),
                 qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QCOMPARE(s.log.lines().last(), message);
    }

    // A long file: the log shows its size and first bytes, and the same for the samples, and no
    // line grows with the file.
    void theLogShowsTheFirstBytes()
    {
        WavFixture w;
        // 200000 three-byte samples make 600000 bytes of data, and 600044 bytes with the 44-byte
        // header.
        const QByteArray samples = WavFixture::countingSamples(200000, 3);
        const QByteArray file = WavFixture::pcm(samples);
        const QString path = w.write(QStringLiteral("long.wav"), file);
        LoaderSession s(QStringLiteral("Plain Cabsim"));
        QVERIFY(s.load(path));
        const QStringList lines = s.log.lines();
        // Index 2 is the size line, 3 the first 96 bytes and 15 the audio data, the same places as
        // in the sox test's header list.
        QCOMPARE(lines[2], QStringLiteral("600044"));
        QCOMPARE(lines[3], QString::fromLatin1(file.left(96).toHex().toUpper()) +
                               QStringLiteral(" ... (the first 96 of 600044 bytes)"));
        QCOMPARE(lines[15], QStringLiteral("Audio data: ") +
                                QString::fromLatin1(samples.left(96).toHex().toUpper()) +
                                QStringLiteral(" ... (the first 96 of 600000 bytes)"));
        // The longest line left is the prepared image of 4,096 bytes.
        for (const QString& line : lines)
            QVERIFY2(line.size() <= 4096 * 2, qPrintable(line.left(40)));
    }

    // What is no WAV file to read: refused before anything is read, with why.
    void notAFileToRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder") << "folder"
                                  << "It is not a regular file.";
#ifdef Q_OS_UNIX
        QTest::newRow("a pipe") << "pipe"
                                << "It is not a regular file.";
#endif
        // 64 × 1024 × 1024 + 1 = 67108865 bytes, one over the limit.
        QTest::newRow("a file over 64 MiB")
            << "large"
            << "It holds 67108865 bytes; an impulse-response file holds at most 64 MiB.";
    }

    void notAFileToRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        WavFixture w;
        // Every kind uses the same name, so the expected log lines do not vary.
        const QString path = w.dir.filePath(QStringLiteral("x.wav"));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QLatin1String("pipe")) {
#ifdef Q_OS_UNIX
            // Opening a FIFO for reading waits for a writer, so this row would hang if the loader
            // opened the pipe before refusing it.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
        } else {
            QFile f(path); // sparse: no disk is filled
            QVERIFY(f.open(QIODevice::WriteOnly));
            // resize extends the file without writing data.
            QVERIFY(f.resize(64 * 1024 * 1024 + 1));
        }
        LoaderSession s(QStringLiteral("Plain Cabsim"));
        QVERIFY(!s.load(path));
        const QString message =
            QStringLiteral("x.wav cannot be loaded as an impulse response. ") + reason;
        QCOMPARE(s.prompts.messages, QStringList{message});
        // Only path, name and message appear, with no size or header line, so nothing was read.
        QCOMPARE(s.log.lines(), (QStringList{path, QStringLiteral("x.wav"), message}));
        QCOMPARE(s.irAlgorithmText, QStringLiteral("previous"));
    }

    // An IR algorithm whose image the editor does not hold: the library's error, nothing kept.
    void missingImageRaisesTheLibraryError()
    {
        WavFixture w;
        const QString path =
            w.write(QStringLiteral("ok.wav"), WavFixture::pcm(WavFixture::countingSamples(900, 3)));
        // Cabsim 1 is in the algorithm table but the test build has no Cabsim_1 resource; 900
        // samples cover its 882.
        LoaderSession s(QStringLiteral("Cabsim 1"));
        QString error;
        try {
            s.load(path);
        } catch (const EditorError& e) {
            error = e.text();
        }
        // The library's own text comes through, not turned into a prompt.
        QCOMPARE(error, QStringLiteral("Resource Cabsim_1 not found"));
        QCOMPARE(s.irAlgorithmText, QStringLiteral("previous"));
        // No prompt: this error is raised, not shown as a refusal.
        QVERIFY(s.prompts.messages.isEmpty());
    }

    void unreadableFileRaisesAFileError()
    {
        LoaderSession s(QStringLiteral("Plain Cabsim"));
        // A path that does not exist raises, while a folder or an oversized file is refused with a
        // prompt.
        QVERIFY_THROWS_EXCEPTION(EditorError, s.load(QStringLiteral("/nonexistent/ir.wav")));
        QCOMPARE(s.irAlgorithmText, QStringLiteral("previous"));
    }

    // The command stays hidden and disabled; run by hand, a cancelled dialog logs nothing and a
    // chosen file lands in the main window's irAlgorithmText.
    void theCommand()
    {
        EditorFixture e;
        TformMain& m = e.main();
        // Hidden and disabled, the command can still be run by calling its handler directly.
        QVERIFY(!m.ui().menuLoadIR->isVisible());
        QVERIFY(!m.ui().menuLoadIR->isEnabled());
        const QStringList before = e.log.lines();
        // No file name is queued, so this click stands for the cancelled dialog, and the log must
        // stay exactly as it was.
        m.algorithms().menuLoadIRClick();
        QCOMPARE(e.log.lines(), before);
        QVERIFY(m.algorithms().irAlgorithmText.isEmpty());

        WavFixture w;
        // The next click takes this queued path as the chosen file; 912 samples is exactly what
        // Plain Cabsim converts.
        e.prompts.fileNames.enqueue(w.write(QStringLiteral("ir.wav"),
                                            WavFixture::pcm(WavFixture::countingSamples(912, 3))));
        // The effect is selected on the fixture's own library before the click.
        e.effects.selectedEffectName = QStringLiteral("Plain Cabsim");
        m.algorithms().menuLoadIRClick();
        QCOMPARE(m.algorithms().irAlgorithmText.size(), 4096 * 2);
        QVERIFY(m.algorithms().irAlgorithmText != standInImage(QStringLiteral("Plain_Cabsim")));
        QVERIFY(e.prompts.messages.last().startsWith(QStringLiteral("Selected file data:")));
    }
};

// QTEST_MAIN rather than the GUI-less form, since theCommand builds the main window.
QTEST_MAIN(TestIrLoader)
#include "tst_irloader.moc"
