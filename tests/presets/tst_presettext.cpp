#include "parameters/ParameterModel.h"
#include "presets/PresetText.h"

#include <QTest>

using namespace gravoc;

Q_DECLARE_METATYPE(gravoc::PresetValues)

namespace {

// Levels are shifted left by 13; Wave on is 00400000, Balance on 00800000, Split on 1; the pitch
// is an entry of its table.
const PresetValues Played = {512u << 13, 0,          1023u << 13, 1u << 13, 0x400000,
                             24,         16,         12,          0x800000, 1,
                             3,          512u << 13, 0,           7u << 13, 0x455558};

// The line of Played, edited by `edit`.
QString playedLine(const std::function<void(QString&)>& edit = {})
{
    QString line = presetTextLine(Played);
    if (edit)
        edit(line);
    return line;
}

} // namespace

class TestPresetText : public QObject {
    Q_OBJECT

private slots:
    // The documented form, as a player reads it.
    void theLineIsThePlayersValuesInParameterOrder()
    {
        QCOMPARE(presetTextLine(Played),
                 QStringLiteral("gravoc-preset v1: Dry=512; Sub Mix=0; -1 OCT=1023; -2 OCT=1; "
                                "Wave=on; Low Pass=24; High Pass=16; Attack=12; Balance=on; "
                                "Split=on; Range=3; Input Level=512; Wave Clip=0; "
                                "Wave II Level=7; Wave II Pitch=+1"));
    }

    void valuesComeBackUnchanged_data()
    {
        QTest::addColumn<PresetValues>("values");
        QTest::newRow("played") << Played;
        QTest::newRow("nothing set yet") << PresetValues{};
        PresetValues top{};
        PresetValues bottom{};
        for (int n = 0; n < ParameterCount; ++n) {
            const ParameterInfo& info = ParameterSet::info(n);
            switch (info.form) {
            case ValueForm::Level:
                top[n] = TopLevelValue;
                bottom[n] = 0;
                break;
            case ValueForm::Steps:
                top[n] = std::uint32_t(info.displayScale);
                bottom[n] = 0;
                break;
            case ValueForm::Switch:
                top[n] = info.switchOn;
                bottom[n] = info.switchOff;
                break;
            case ValueForm::PitchList:
                top[n] = std::uint32_t(WavePitchTable.back());
                bottom[n] = std::uint32_t(WavePitchTable.front());
                break;
            }
        }
        QTest::newRow("every top value") << top;
        QTest::newRow("every bottom value") << bottom;
    }
    void valuesComeBackUnchanged()
    {
        QFETCH(PresetValues, values);
        const PresetParse back = parsePresetText(presetTextLine(values));
        QVERIFY2(back.values, qPrintable(back.refusal));
        QCOMPARE(*back.values, values);
    }

    // What a message or a mail does to a line on its way still reads as the preset.
    void aPastedLineIsReadAsAPlayerWritesIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("as copied") << playedLine();
        QTest::newRow("spaces and a line end around it") << playedLine(
            [](QString& l) { l = QStringLiteral("  ") + l + QStringLiteral("\r\n"); });
        QTest::newRow("broken over lines") << playedLine(
            [](QString& l) { l.replace(QStringLiteral("; "), QStringLiteral(";\n")); });
        QTest::newRow("tag in capitals") << playedLine([](QString& l) {
            l.replace(QStringLiteral("gravoc-preset v1"), QStringLiteral("GRAVOC-PRESET V1"));
        });
        QTest::newRow("names as typed") << playedLine([](QString& l) {
            l.replace(QStringLiteral("Wave II Pitch="), QStringLiteral("wave_ii_pitch = "));
            l.replace(QStringLiteral("Input Level="), QStringLiteral("inputlevel="));
        });
        QTest::newRow("another order and a closing ;")
            << QStringLiteral("gravoc-preset v1: Wave II Pitch=+1; Wave II Level=7; Wave Clip=0; "
                              "Input Level=512; Range=3; Split=ON; Balance=on; Attack=12; "
                              "High Pass=16; Low Pass=24; Wave=on; -2 OCT=1; -1 OCT=1023; "
                              "Sub Mix=0; Dry=512;");
    }
    void aPastedLineIsReadAsAPlayerWritesIt()
    {
        QFETCH(QString, text);
        const PresetParse read = parsePresetText(text);
        QVERIFY2(read.values, qPrintable(read.refusal));
        QCOMPARE(*read.values, Played);
    }

    void aWrongTextIsRefusedWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("empty") << QString()
                               << "The text does not start with \"gravoc-preset v1:\".";
        QTest::newRow("a preset file's lines")
            << QStringLiteral("00400000\r00000000\r007FE000")
            << "The text does not start with \"gravoc-preset v1:\".";
        QTest::newRow("a later version") << playedLine([](QString& l) {
            l.replace(QStringLiteral(" v1:"), QStringLiteral(" v2:"));
        }) << "The text is of version v2; this editor reads v1.";
        QTest::newRow("a parameter missing")
            << playedLine([](QString& l) { l.remove(QStringLiteral("; Range=3")); })
            << "Range is missing.";
        QTest::newRow("a parameter twice")
            << playedLine([](QString& l) { l += QStringLiteral("; dry=0"); })
            << "Dry is given twice.";
        QTest::newRow("no such parameter")
            << playedLine([](QString& l) { l += QStringLiteral("; Volume=3"); })
            << "\"Volume\" is no parameter's name.";
        QTest::newRow("no value") << playedLine([](QString& l) {
            l.replace(QStringLiteral("Attack=12"), QStringLiteral("Attack 12"));
        }) << "\"Attack 12\" is not \"name=value\".";
        QTest::newRow("a level past its top") << playedLine([](QString& l) {
            l.replace(QStringLiteral("Dry=512"), QStringLiteral("Dry=1024"));
        }) << "Dry takes 0 to 1023, not \"1024\".";
        QTest::newRow("a step past its top") << playedLine([](QString& l) {
            l.replace(QStringLiteral("High Pass=16"), QStringLiteral("High Pass=17"));
        }) << "High Pass takes 0 to 16, not \"17\".";
        QTest::newRow("a switch neither on nor off") << playedLine([](QString& l) {
            l.replace(QStringLiteral("Wave=on"), QStringLiteral("Wave=1"));
        }) << "Wave takes on or off, not \"1\".";
        QTest::newRow("a pitch past an octave") << playedLine([](QString& l) {
            l.replace(QStringLiteral("Pitch=+1"), QStringLiteral("Pitch=+13"));
        }) << "Wave II Pitch takes -12 to +12 semitones, not \"+13\".";
        QTest::newRow("a device value in hex") << playedLine([](QString& l) {
            l.replace(QStringLiteral("Dry=512"), QStringLiteral("Dry=00400000"));
        }) << "Dry takes 0 to 1023, not \"00400000\".";
        QTest::newRow("longer than any preset")
            << playedLine([](QString& l) { l += QString(MaxPresetTextLength, QLatin1Char(' ')); })
            << QStringLiteral("The text is longer than any preset (%1 characters).")
                   .arg(playedLine().size() + MaxPresetTextLength);
    }
    void aWrongTextIsRefusedWhole()
    {
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        const PresetParse read = parsePresetText(text);
        QVERIFY(!read.values);
        QCOMPARE(read.refusal, refusal);
    }

    // A value the editor holds that is none of its parameter's cannot travel as text: its line
    // is refused when read back, naming it.
    void anUnusualValueDoesNotReadBack()
    {
        PresetValues odd = Played;
        odd[0] = 0x1234; // a level that is no multiple of a step
        const PresetParse read = parsePresetText(presetTextLine(odd));
        QVERIFY(!read.values);
        QVERIFY2(read.refusal.startsWith(QStringLiteral("Dry takes")), qPrintable(read.refusal));
    }
};

QTEST_APPLESS_MAIN(TestPresetText)
#include "tst_presettext.moc"
