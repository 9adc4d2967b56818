#include "EditorFixture.h"
#include "WavFixture.h"
#include "core/EditorError.h"
#include "irloader/ImpulseResponseLoader.h"

#include <QFile>
#include <QTest>

using namespace gravoc;
using test::EditorFixture;
using test::RecordingPrompts;
using test::WavFixture;

namespace {

// The stand-in image of an IR-loader algorithm that the test build made.
QString standInImage(const QString& resource)
{
    QFile f(QStringLiteral(":/data/") + resource);
    f.open(QIODevice::ReadOnly);
    return QString::fromLatin1(f.readAll()).trimmed();
}

// The loader with a log, prompts and effects of its own.
struct LoaderSession {
    explicit LoaderSession(const QString& effect) { effects.selectedEffectName = effect; }
    bool load(const QString& path) { return loader.load(path, irAlgorithmText); }

    DebugLog log;
    RecordingPrompts prompts;
    EffectLibrary effects{prompts};
    ImpulseResponseLoader loader{log, prompts, effects};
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
        const QString path = w.sox(QStringLiteral("ir24.wav"),
                                   {"-t", "wavpcm", "-r", "48000", "-b", "24", "-c", "1"}, &error);
        QVERIFY2(!path.isEmpty(), qPrintable(error));
        const QByteArray file = WavFixture::read(path);
        const QString hex = QString::fromLatin1(file.toHex().toUpper());
        const QString samples = hex.mid(88);

        LoaderSession s(QStringLiteral("Meadow Grit + Cabsim"));
        QVERIFY(s.load(path));
        const QStringList lines = s.log.lines();
        const QStringList header{path,
                                 QStringLiteral("ir24.wav"),
                                 QString::number(file.size()),
                                 hex,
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
                                 QStringLiteral("Audio data: ") + samples,
                                 QStringLiteral("irdata: ") + samples.left(773 * 6)};
        QCOMPARE(lines.mid(0, header.size()), header);
        QCOMPARE(lines[16].size(), 8 + 4638);
        // One line per converted word, then all of them, then the prepared image.
        QCOMPARE(lines.size(), header.size() + 703 + 2);
        const QString firstSample = samples.left(6);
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
        QCOMPARE(s.irAlgorithmText, image.left(362 * 2) + words + image.mid(3174 * 2));
        QCOMPARE(lines.last(), s.irAlgorithmText);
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
        QVERIFY(s.log.lines().contains(QStringLiteral("Subchunk ID: JUNK")));
        QVERIFY(s.log.lines().contains(QStringLiteral("Sample_Rate: 44100")));
        const QString image = standInImage(QStringLiteral("Plain_Cabsim"));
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
        QTest::newRow("cut in the header") << WavFixture::pcm(enough24).left(30) << "Plain Cabsim"
                                           << "ends before its byte rate";
        QByteArray noFmt = WavFixture::pcm(enough24);
        noFmt.replace(12, 4, "FMT ");
        QTest::newRow("no fmt chunk") << noFmt << "Plain Cabsim"
                                      << "no \"fmt \" chunk";
        QTest::newRow("16 bits") << WavFixture::pcm(WavFixture::countingSamples(1000, 2), 16)
                                 << "Plain Cabsim"
                                 << "16 bits per sample";
        QTest::newRow("too few samples")
            << WavFixture::pcm(WavFixture::countingSamples(702, 3)) << "Meadow Grit + Cabsim"
            << "holds 702 samples; \"Meadow Grit + Cabsim\" needs 703";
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
        QCOMPARE(s.irAlgorithmText, QStringLiteral("previous"));
        QCOMPARE(s.prompts.messages.size(), 1);
        const QString message = s.prompts.messages.first();
        QVERIFY2(message.startsWith(QStringLiteral("bad.wav cannot be loaded")),
                 qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QCOMPARE(s.log.lines().last(), message);
    }

    // An IR algorithm whose image the editor does not hold: the library's error, nothing kept.
    void missingImageRaisesTheLibraryError()
    {
        WavFixture w;
        const QString path =
            w.write(QStringLiteral("ok.wav"), WavFixture::pcm(WavFixture::countingSamples(900, 3)));
        LoaderSession s(QStringLiteral("Cabsim 1"));
        QString error;
        try {
            s.load(path);
        } catch (const EditorError& e) {
            error = e.text();
        }
        QCOMPARE(error, QStringLiteral("Resource Cabsim_1 not found"));
        QCOMPARE(s.irAlgorithmText, QStringLiteral("previous"));
        QVERIFY(s.prompts.messages.isEmpty());
    }

    void unreadableFileRaisesAFileError()
    {
        LoaderSession s(QStringLiteral("Plain Cabsim"));
        QVERIFY_THROWS_EXCEPTION(EditorError, s.load(QStringLiteral("/nonexistent/ir.wav")));
        QCOMPARE(s.irAlgorithmText, QStringLiteral("previous"));
    }

    // The command stays hidden and disabled; run by hand, a cancelled dialog logs nothing and a
    // chosen file lands in the main window's irAlgorithmText.
    void theCommand()
    {
        EditorFixture e;
        TformMain& m = e.main();
        QVERIFY(!m.menuLoadIR->isVisible());
        QVERIFY(!m.menuLoadIR->isEnabled());
        const QStringList before = e.log.lines();
        m.menuLoadIRClick();
        QCOMPARE(e.log.lines(), before);
        QVERIFY(m.irAlgorithmText.isEmpty());

        WavFixture w;
        e.prompts.fileNames.enqueue(w.write(QStringLiteral("ir.wav"),
                                            WavFixture::pcm(WavFixture::countingSamples(912, 3))));
        e.effects.selectedEffectName = QStringLiteral("Plain Cabsim");
        m.menuLoadIRClick();
        QCOMPARE(m.irAlgorithmText.size(), 4096 * 2);
        QVERIFY(m.irAlgorithmText != standInImage(QStringLiteral("Plain_Cabsim")));
        QVERIFY(e.prompts.messages.last().startsWith(QStringLiteral("Selected file data:")));
    }
};

QTEST_MAIN(TestIrLoader)
#include "tst_irloader.moc"
