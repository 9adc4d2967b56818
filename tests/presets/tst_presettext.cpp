/*
 * Tests the one-line text form of a preset: presetTextLine writes a tag with its version and then
 * a "name=value" pair per parameter, and parsePresetText reads such text back into PresetValues or
 * gives a refusal. Most rows start from the line of Played and edit it the way a message, a mail
 * or a typing player would. Each row then checks that exactly the written values come back, or
 * that the whole text is refused with one named reason. Writing can refuse too: a value its
 * parameter cannot hold gives an empty line and a refusal that names that parameter.
 */
#include "parameters/ParameterModel.h"
#include "parameters/PlayerValues.h"
#include "presets/PresetText.h"

#include <QTest>

using namespace gravoc;

// Lets PresetValues be a QTest data column and be read back with QFETCH.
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
    // An empty std::function leaves the line as written, so playedLine() with no argument is the
    // unedited line.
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
        // Levels are shown as value >> 13, so 512u << 13 reads 512 and 1u << 13 reads 1. Steps
        // such as Low Pass 24 are shown as they are, and the pitch entry 0x455558 reads +1
        // semitone. Pairs follow parameter order, are joined by "; ", and the last pair has no
        // ";".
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
        // Builds the two ends of every parameter's range from its form, so a new parameter is
        // covered without a new row.
        PresetValues top{};
        PresetValues bottom{};
        for (int n = 0; n < ParameterCount; ++n) {
            const ParameterInfo& info = ParameterSet::info(n);
            switch (info.form) {
            case ValueForm::Level:
                // TopLevelValue is written as 1023, the top level (1023u << 13).
                top[n] = TopLevelValue;
                bottom[n] = 0;
                break;
            case ValueForm::Steps:
                // For a step, displayScale is itself the top step; Low Pass's refusal, for
                // instance, says it takes 0 to 24.
                top[n] = std::uint32_t(info.displayScale);
                bottom[n] = 0;
                break;
            case ValueForm::Switch:
                top[n] = info.switchOn;
                bottom[n] = info.switchOff;
                break;
            case ValueForm::PitchList:
                // The table's ends are the ratios 00200000 and 00800000, which are written -12 and
                // +12.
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
        // On failure the parse's refusal text is printed, so a broken round trip names its reason.
        QVERIFY2(back.values, qPrintable(back.refusal));
        QCOMPARE(*back.values, values);
    }

    // What a message or a mail does to a line on its way still reads as the preset.
    void aPastedLineIsReadAsAPlayerWritesIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("as copied") << playedLine();
        // Leading spaces and a CR LF line end must not change the values read.
        QTest::newRow("spaces and a line end around it") << playedLine(
            [](QString& l) { l = QStringLiteral("  ") + l + QStringLiteral("\r\n"); });
        // Each "; " becomes ";\n", so line breaks after a separator must be read like spaces.
        QTest::newRow("broken over lines") << playedLine(
            [](QString& l) { l.replace(QStringLiteral("; "), QStringLiteral(";\n")); });
        QTest::newRow("tag in capitals") << playedLine([](QString& l) {
            l.replace(QStringLiteral("gravoc-preset v1"), QStringLiteral("GRAVOC-PRESET V1"));
        });
        // Expects names to match whatever their case, underscores and spaces, with spaces allowed
        // around "=".
        QTest::newRow("names as typed") << playedLine([](QString& l) {
            l.replace(QStringLiteral("Wave II Pitch="), QStringLiteral("wave_ii_pitch = "));
            l.replace(QStringLiteral("Input Level="), QStringLiteral("inputlevel="));
        });
        // 0x00400000 is 512 << 13, the same Dry as "512". Both 0x and 0X mark a device value, and
        // 0x455558 is the +1 entry of the pitch table.
        QTest::newRow("values given as device values") << playedLine([](QString& l) {
            l.replace(QStringLiteral("Dry=512"), QStringLiteral("Dry=0x00400000"));
            l.replace(QStringLiteral("Wave=on"), QStringLiteral("Wave=0X400000"));
            l.replace(QStringLiteral("Pitch=+1"), QStringLiteral("Pitch=0x455558"));
        });
        // Pairs may come in any order, the last one may close with ";", and "ON" counts as on.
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
        // An empty text fails on the tag check first, like any text that lacks the tag.
        QTest::newRow("empty") << QString()
                               << "The text does not start with \"gravoc-preset v1:\".";
        // The CR-separated hex lines of a preset file are not this text form and are refused by
        // the tag.
        QTest::newRow("a preset file's lines")
            << QStringLiteral("00400000\r00000000\r007FE000")
            << "The text does not start with \"gravoc-preset v1:\".";
        QTest::newRow("a later version") << playedLine([](QString& l) {
            l.replace(QStringLiteral(" v1:"), QStringLiteral(" v2:"));
        }) << "The text is of version v2; this editor reads v1.";
        QTest::newRow("a parameter missing")
            << playedLine([](QString& l) { l.remove(QStringLiteral("; Range=3")); })
            << "Range is missing.";
        // "dry" names Dry whatever its case, so the added pair counts as Dry given a second time.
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
        // Switches take only the words on and off; "1" is refused even though Split's on value is
        // 1.
        QTest::newRow("a switch neither on nor off") << playedLine([](QString& l) {
            l.replace(QStringLiteral("Wave=on"), QStringLiteral("Wave=1"));
        }) << "Wave takes on or off, not \"1\".";
        QTest::newRow("a pitch past an octave") << playedLine([](QString& l) {
            l.replace(QStringLiteral("Pitch=+1"), QStringLiteral("Pitch=+13"));
        }) << "Wave II Pitch takes -12 to +12 semitones, not \"+13\".";
        // The raw form of the first editors' lines, without its 0x: read as decimal, it gave
        // Dry 0x1000 the level 1000, Low Pass 0x19 the step 19 and the pitch 0x5 +5 semitones.
        const QString twoWays = QStringLiteral(
            "%1: \"%2\" could be a device value or a number with leading zeros; write 0x%2 for "
            "the device value, or the number without its leading zeros.");
        QTest::newRow("a device value in hex without 0x") << playedLine([](QString& l) {
            l.replace(QStringLiteral("Dry=512"), QStringLiteral("Dry=00400000"));
        }) << twoWays.arg("Dry", "00400000");
        // 00001000 would be the valid level 1000 as a decimal, yet it is refused all the same: the
        // rule turns on the leading zeros, not on whether the digits fit the parameter.
        QTest::newRow("a level's 8 digits, all decimal") << playedLine([](QString& l) {
            l.replace(QStringLiteral("Dry=512"), QStringLiteral("Dry=00001000"));
        }) << twoWays.arg("Dry", "00001000");
        QTest::newRow("a step's 8 digits, all decimal") << playedLine([](QString& l) {
            l.replace(QStringLiteral("Low Pass=24"), QStringLiteral("Low Pass=00000019"));
        }) << twoWays.arg("Low Pass", "00000019");
        QTest::newRow("a pitch's 8 digits, all decimal") << playedLine([](QString& l) {
            l.replace(QStringLiteral("Pitch=+1"), QStringLiteral("Pitch=00000005"));
        }) << twoWays.arg("Wave II Pitch", "00000005");
        // 0x19 is 25, one past Low Pass's top step of 24.
        QTest::newRow("a device value the step cannot hold") << playedLine([](QString& l) {
            l.replace(QStringLiteral("Low Pass=24"), QStringLiteral("Low Pass=0x19"));
        }) << "\"0x19\" is none of Low Pass's values: Low Pass takes 0 to 24.";
        // 0x00000005 is a well-formed device value, but it is no ratio of the pitch table.
        QTest::newRow("a device value the pitch list does not hold")
            << playedLine([](QString& l) {
                   l.replace(QStringLiteral("Pitch=+1"), QStringLiteral("Pitch=0x00000005"));
               })
            << "\"0x00000005\" is none of Wave II Pitch's values: Wave II Pitch takes only the "
               "ratios of its list, 00200000 to 00800000.";
        // Nine hex digits do not fit 32 bits.
        QTest::newRow("a device value past 32 bits") << playedLine([](QString& l) {
            l.replace(QStringLiteral("Dry=512"), QStringLiteral("Dry=0x100000000"));
        }) << "Dry: \"0x100000000\" is no device value (0x and 1 to 8 hex digits).";
        QTest::newRow("a device value without digits") << playedLine([](QString& l) {
            l.replace(QStringLiteral("Dry=512"), QStringLiteral("Dry=0x"));
        }) << "Dry: \"0x\" is no device value (0x and 1 to 8 hex digits).";
        QTest::newRow("a device value with a sign") << playedLine([](QString& l) {
            l.replace(QStringLiteral("Dry=512"), QStringLiteral("Dry=0x-2000"));
        }) << "Dry: \"0x-2000\" is no device value (0x and 1 to 8 hex digits).";
        // Adding MaxPresetTextLength spaces puts the text past the limit whatever the line's own
        // length. The refusal reports the whole length, the line's size plus the added spaces,
        // even though spaces around a line are otherwise accepted.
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
        // A refused text gives no values at all, not the pairs read before the fault.
        QVERIFY(!read.values);
        QCOMPARE(read.refusal, refusal);
    }

    // Each value of each kind of parameter, the ones off its scale included: it comes back from
    // its line exactly, or no line is written and the refusal names the parameter.
    void aValueComesBackExactlyOrIsNotWritten_data()
    {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QString>("written"); // empty: refused
        // Row names read like "Dry 00001000": the parameter and the value as eight hex digits.
        const auto row = [](const char* parameter, quint32 value, const char* written) {
            QTest::addRow("%s %08X", parameter, value) << parameter << value << written;
        };
        row("Dry", 0, "0");
        row("Dry", 1u << 13, "1");
        row("Dry", TopLevelValue, "1023");
        // 0x1000 is 4096, half of level 1 (8192). Since it is no multiple of 1 << 13, it is
        // written as 0x and eight hex digits, not as a level.
        row("Dry", 0x1000, "0x00001000"); // between two levels: was pasted back as 1000
        row("Dry", 0x1234, "0x00001234");
        row("Dry", 1, "0x00000001");
        // Values below the top level that fall between levels are written in hex, but a value past
        // 1023 << 13 is refused. 0x800000 is 1024 << 13.
        row("Dry", TopLevelValue + 1, "");
        row("Dry", 0x800000, "");
        row("Input Level", 0x40000012, "");
        row("Wave II Level", 0xFFFFFFFF, "");
        row("Low Pass", 0, "0");
        row("Low Pass", 24, "24");
        row("Low Pass", 0x19, ""); // past the top step: was pasted back as 19
        row("Low Pass", 0xFFFFFFFF, "");
        row("High Pass", 16, "16");
        row("High Pass", 17, "");
        row("Range", 3, "3");
        // Range's top step is 16, so 16 is written and 0x11, which is 17, is refused.
        row("Range", 16, "16");
        row("Range", 0x11, "");
        row("Range", 0x14000, "");
        row("Attack", 12, "12");
        row("Attack", 13, "");
        row("Wave", 0x400000, "on");
        row("Wave", 0x600000, "off");
        // For Wave, 0x400000 is on and 0x600000 is off; 0 is neither but is written "unset", so a
        // preset not set yet can still travel.
        row("Wave", 0, "unset");
        row("Wave", 1, "");
        row("Wave", 0x8000, "");
        row("Balance", 0x800000, "on");
        row("Balance", 0, "off");
        row("Balance", 0x400000, "");
        row("Split", 1, "on");
        row("Split", 0, "off");
        row("Split", 2, "");
        // 0x400000 is the ratio of no shift, written 0.
        row("Wave II Pitch", 0x400000, "0");
        row("Wave II Pitch", 0x455558, "+1");
        row("Wave II Pitch", 0x200000, "-12");
        row("Wave II Pitch", 0x800000, "+12");
        row("Wave II Pitch", 0, "unset");
        row("Wave II Pitch", 0x5, ""); // no ratio of the list: was pasted back as +5
        // One below the +1 ratio is refused: only the table's exact entries are pitches.
        row("Wave II Pitch", 0x455557, "");
        row("Wave II Pitch", 0xFFFFFFFF, "");
    }
    void aValueComesBackExactlyOrIsNotWritten()
    {
        QFETCH(QString, parameter);
        QFETCH(quint32, value);
        QFETCH(QString, written);
        // value() throws if the name is unknown, so every row must use a real parameter name.
        const int index = parameterIndexByName(parameter).value();
        PresetValues values = Played;
        values[index] = value;
        QString refusal;
        const QString line = presetTextLine(values, &refusal);
        if (written.isEmpty()) {
            QCOMPARE(line, QString());
            // Formats the value as the refusal does: uppercase and padded to eight digits, as in
            // 0x00000019.
            const QString hex = QString::number(value, 16).toUpper().rightJustified(8, u'0');
            QCOMPARE(refusal, QStringLiteral("%1 holds 0x%2, which is none of its values: %3")
                                  .arg(parameter, hex, possibleValuesText(index)));
            return;
        }
        QCOMPARE(refusal, QString());
        // The pair is either followed by ";" or ends the line, since the last pair has no
        // separator.
        QVERIFY2(line.contains(QStringLiteral("%1=%2;").arg(parameter, written)) ||
                     line.endsWith(QStringLiteral("%1=%2").arg(parameter, written)),
                 qPrintable(line));
        const PresetParse back = parsePresetText(line);
        QVERIFY2(back.values, qPrintable(back.refusal));
        QCOMPARE(*back.values, values);
    }

    // The same rule over many values of every parameter: around each level, step, switch value
    // and ratio, and the ends of 32 bits. A value is written exactly when the parameter can hold
    // it, and then it comes back unchanged.
    void everyValueComesBackOrIsNamed()
    {
        // The ends and middle of 32 bits, plus values from earlier rows that could pass as
        // decimal.
        QList<quint32> probes = {0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x1000, 0x40000012};
        for (quint32 v = 0; v <= 40; ++v)
            probes << v;
        for (quint32 level = 0; level <= 1024; ++level)
            probes << (level << 13) - 1 << (level << 13) << (level << 13) + 1;
        for (std::int32_t ratio : WavePitchTable)
            probes << quint32(ratio) - 1 << quint32(ratio) << quint32(ratio) + 1;
        // Around Wave's off value 0x600000, which is no level and no ratio.
        probes << 0x600000 << 0x5FFFFF << 0x600001;
        for (int n = 0; n < ParameterCount; ++n) {
            for (quint32 value : std::as_const(probes)) {
                PresetValues values = Played;
                values[n] = value;
                QString refusal;
                const QString line = presetTextLine(values, &refusal);
                // Names the parameter, the value in hex and whatever came out, so a failing probe
                // can be found among thousands.
                const QString what = QStringLiteral("%1 %2: %3")
                                         .arg(QString(ParameterSet::info(n).windowName))
                                         .arg(value, 8, 16, QLatin1Char('0'))
                                         .arg(line + refusal);
                // isPossibleValue is the rule itself: a value it rejects must give no line and a
                // refusal that starts with the parameter's name.
                if (!isPossibleValue(n, value)) {
                    QVERIFY2(line.isEmpty(), qPrintable(what));
                    QVERIFY2(refusal.startsWith(QString(ParameterSet::info(n).windowName)),
                             qPrintable(what));
                    continue;
                }
                const PresetParse back = parsePresetText(line);
                QVERIFY2(back.values, qPrintable(what + QStringLiteral(" / ") + back.refusal));
                QVERIFY2(*back.values == values, qPrintable(what));
            }
        }
    }

    // Two parameters that cannot travel are both named.
    void everyValueThatCannotTravelIsNamed()
    {
        PresetValues values = Played;
        // Index 5 is Low Pass and index 14 is Wave II Pitch, so both refusals are joined in
        // parameter order with one space.
        values[5] = 0x19;
        values[14] = 0x5;
        QString refusal;
        QCOMPARE(presetTextLine(values, &refusal), QString());
        QCOMPARE(refusal,
                 QStringLiteral("Low Pass holds 0x00000019, which is none of its values: Low Pass "
                                "takes 0 to 24. Wave II Pitch holds 0x00000005, which is none of "
                                "its values: Wave II Pitch takes only the ratios of its list, "
                                "00200000 to 00800000."));
    }
};

// No QApplication is made, so the functions under test must run without one.
QTEST_APPLESS_MAIN(TestPresetText)
#include "tst_presettext.moc"
