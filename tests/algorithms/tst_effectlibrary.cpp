/*
 * Tests how EffectLibrary loads embedded text resources into resourceLines, maps effect names to
 * resource names, and decodes hex. Loading is checked with names in either case, mixed line
 * endings, empty lines and a UTF-8 byte-order mark, and no load may report anything through the
 * prompts. A failed load must raise EditorError and leave the earlier lines in place.
 */
#include "RecordingPrompts.h"
#include "algorithms/EffectLibrary.h"
#include "base/EditorError.h"

#include <QTest>

using namespace gravoc;

class TestEffectLibrary : public QObject {
    Q_OBJECT

private slots:
    void loadsResourcesByNameWithoutRegardToCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("shipped effect list") << "octave" << QStringList{"Gravoc MK3 0004"};
        QTest::newRow("other case") << "OCTAVE" << QStringList{"Gravoc MK3 0004"};
        // One resource whose three lines end differently; each ending must split a line and none
        // may leave a stray CR.
        QTest::newRow("CR LF, lone CR, lone LF")
            << "threelines" << QStringList{"First", "Second", "Third"};
        QTest::newRow("empty") << "EmptyList" << QStringList{};
        QTest::newRow("empty line in the middle") << "emptymiddle" << QStringList{"a", "", "b"};
        QTest::newRow("byte-order mark picks UTF-8") << "utf8bom" << QStringList{"Café"};
    }
    void loadsResourcesByNameWithoutRegardToCase()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, lines);
        test::RecordingPrompts prompts;
        EffectLibrary library(prompts);
        library.LoadResourceLines(name);
        QCOMPARE(library.resourceLines, lines);
        QVERIFY(prompts.messages.isEmpty());
    }

    void shippedAlgorithmImageIsOneLineOfHexWithItsHeader()
    {
        test::RecordingPrompts prompts;
        EffectLibrary library(prompts);
        library.LoadResourceLines(EffectLibrary::ResourceNameForEffect("Gravoc MK3 0004"));
        QCOMPARE(library.resourceLines.size(), 1);
        const QString image = library.resourceLines.first();
        // 10048 hex characters decode to 5024 bytes, two characters per byte.
        QCOMPARE(image.size(), 10'048);
        const QByteArray bytes = EffectLibrary::HexToByteArray(image);
        QCOMPARE(bytes.size(), 5'024);
        QCOMPARE(bytes.left(5), QByteArray("\x00\x13\xA0\x00\x0B", 5));
        // mid(6, 68) skips the first three bytes (six characters) of the image and checks the next
        // 34 bytes.
        QCOMPARE(image.mid(6, 68), QStringLiteral("000B01060090008D0003009800A20097008F0107003D0079"
                                                  "0042000A010500910089"));
    }

    void missingResourceRaisesAndKeepsTheLines()
    {
        test::RecordingPrompts prompts;
        EffectLibrary library(prompts);
        library.LoadResourceLines("octave");
        // Both an unknown name and an empty name must throw with the name in the text, so the
        // empty one reads "Resource  not found".
        for (const QString& name : {QStringLiteral("effect_list"), QString()}) {
            try {
                library.LoadResourceLines(name);
                QFAIL("no error");
            } catch (const EditorError& e) {
                QCOMPARE(e.text(), QStringLiteral("Resource %1 not found").arg(name));
            }
        }
        // The failed loads neither cleared nor replaced what the successful load of octave stored.
        QCOMPARE(library.resourceLines, QStringList{"Gravoc MK3 0004"});
    }

    void resourceNameForEffect_data()
    {
        QTest::addColumn<QString>("effect");
        QTest::addColumn<QString>("resource");
        QTest::newRow("shipped") << "Gravoc MK3 0004"
                                 << "Gravoc_MK3_0004";
        // Blanks and dashes become underscores, a plus becomes "plus", and only an upper-case X
        // becomes "mult".
        QTest::newRow("dash and plus") << "Low-Cut+ Boost"
                                       << "Low_Cutplus_Boost";
        QTest::newRow("plus between blanks") << "Low-Cut + Boost"
                                             << "Low_Cut_plus_Boost";
        QTest::newRow("upper-case X") << "Octave X2"
                                      << "Octave_mult2";
        QTest::newRow("lower-case x stays") << "box"
                                            << "box";
    }
    void resourceNameForEffect()
    {
        QFETCH(QString, effect);
        QFETCH(QString, resource);
        QCOMPARE(EffectLibrary::ResourceNameForEffect(effect), resource);
    }

    void hexToByteArray()
    {
        // An odd trailing digit is dropped, so five characters give two bytes; digits may be
        // either case.
        QCOMPARE(EffectLibrary::HexToByteArray("0013A"), QByteArray("\x00\x13", 2));
        QCOMPARE(EffectLibrary::HexToByteArray("a0Ff"), QByteArray("\xA0\xFF", 2));
        try {
            // The error quotes the bad pair with a leading $.
            EffectLibrary::HexToByteArray("0G");
            QFAIL("no error");
        } catch (const EditorError& e) {
            QCOMPARE(e.text(), QStringLiteral("'$0G' is not a valid integer value"));
        }
    }
};

QTEST_GUILESS_MAIN(TestEffectLibrary)
#include "tst_effectlibrary.moc"
