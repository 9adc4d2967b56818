// File > "Copy Preset" and "Paste Preset" in the editor: the line on the clipboard, and a pasted
// line checked whole and applied as a loaded preset, one step of Undo.

#include "SettingsSession.h"
#include "presets/EditHistory.h"
#include "presets/PresetText.h"
#include "widgets/StatusLine.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

using namespace gravoc;
using namespace gravoc::test;

namespace {

// Input Level 600, Wave II Pitch +1, the rest as before: two values a turn sends.
PresetValues edited(const PresetValues& from)
{
    PresetValues v = from;
    v[11] = 600u << 13;
    v[14] = 0x455558;
    return v;
}

} // namespace

class TestPresetCopyPaste : public QObject {
    Q_OBJECT

private slots:
    void aPastedLineIsAppliedAsALoadAndCopiedBack()
    {
        Session t;
        const PresetValues before = currentValues(t.e.parameters);
        const PresetValues wanted = edited(before);
        QGuiApplication::clipboard()->setText(presetTextLine(wanted));
        QVERIFY(t.e.main().ui().menuPastePreset->isEnabled());
        t.e.main().ui().menuPastePreset->trigger();

        QCOMPARE(t.e.prompts.messages, QStringList());
        QCOMPARE(currentValues(t.e.parameters), wanted);
        // The changed live values went to the pedal as a load sends them.
        QCOMPARE(t.sent(), (QStringList{"01000A004B0000", "01008900455558"}));
        QCOMPARE(t.e.main().ui().menuUndo->text(), QStringLiteral("&Undo Load Preset text"));

        QGuiApplication::clipboard()->clear();
        t.e.main().ui().menuCopyPreset->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), presetTextLine(wanted));

        // One step takes the whole paste back.
        t.e.main().ui().menuUndo->trigger();
        QCOMPARE(currentValues(t.e.parameters), before);
    }

    // What a paste did not take is said where the player looks: on the status line, by name and
    // reason when it is one, and in its tooltip with the reason for each.
    void whatAPasteDidNotTakeIsNamed_data()
    {
        QTest::addColumn<QList<int>>("changed"); // parameters given other values
        QTest::addColumn<QString>("status");     // what the line says, whole in its width
        QTest::addColumn<QString>("whole");      // the first line of its tooltip
        QTest::addColumn<QStringList>("reasons");
        const QString locked =
            QStringLiteral("Dry (locked: tick Settings > Enable All Parameters)");
        const QString own =
            QStringLiteral("Low Pass (the pedal's own setting, which the editor does not send)");
        QTest::newRow("Dry locked")
            << QList<int>{0} << "Status: Preset: 0 sent, 1 not taken"
            << "Status: Preset text: 0 sent; Dry not taken (locked)" << QStringList{locked};
        QTest::newRow("Dry and Low Pass")
            << QList<int>{0, 5} << "Status: Preset: 0 sent, 2 not taken"
            << "Status: Preset text: 0 sent; 2 not taken" << QStringList{locked, own};
        QTest::newRow("Input Level and Dry")
            << QList<int>{11, 0} << "Status: Preset: 1 sent, 1 not taken"
            << "Status: Preset text: 1 sent; Dry not taken (locked)" << QStringList{locked};
        QTest::newRow("all taken") << QList<int>{11} << "Status: Preset text: 1 sent"
                                   << "Status: Preset text: 1 sent" << QStringList();
    }
    void whatAPasteDidNotTakeIsNamed()
    {
        QFETCH(QList<int>, changed);
        QFETCH(QString, status);
        QFETCH(QString, whole);
        QFETCH(QStringList, reasons);
        Session t;
        PresetValues wanted = currentValues(t.e.parameters);
        for (int n : changed)
            wanted[n] = n == 5 ? 10 : 600u << 13; // Low Pass 10, a level of 600
        QGuiApplication::clipboard()->setText(presetTextLine(wanted));
        t.e.main().ui().menuPastePreset->trigger();
        const StatusLabel* label = t.e.main().ui().lblStatus;
        QCOMPARE(label->text(), status);
        QCOMPARE(label->shownText(), status);
        for (const QString& reason : reasons)
            QVERIFY2(label->toolTip().contains(reason), qPrintable(label->toolTip()));
        // The whole news, then one line a parameter not taken.
        const QStringList tip = label->toolTip().split(QLatin1Char('\n'));
        QCOMPARE(tip.first(), whole);
        QCOMPARE(tip.size(), 1 + reasons.size());
    }

    // Paste Preset with Dry 600 and Low Pass 10, Enable All Parameters off. Both
    // dials keep their own value and carry a mark whose tooltip gives the reason and what to do,
    // until the dial's value is next set or sent.
    void theDialsThatKeptTheirValueAreMarked_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<QStringList>("marked"); // the dials still marked after it
        const QStringList both{QStringLiteral("dialDry"), QStringLiteral("dialLowPass")};
        QTest::newRow("nothing more") << "" << both;
        QTest::newRow("a read") << "read" << QStringList();
        QTest::newRow("Dry unlocked and turned") << "turn" << QStringList{"dialLowPass"};
        QTest::newRow("Dry unlocked and typed") << "type" << QStringList{"dialLowPass"};
        QTest::newRow("another dial turned") << "turn Input Level" << both;
        QTest::newRow("the next paste") << "paste" << QStringList();
        QTest::newRow("undo") << "undo" << QStringList();
    }
    void theDialsThatKeptTheirValueAreMarked()
    {
        QFETCH(QString, then);
        QFETCH(QStringList, marked);
        Session t;
        PresetValues wanted = currentValues(t.e.parameters);
        const PresetValues before = wanted;
        wanted[0] = 600u << 13;  // Dry 600
        wanted[5] = 10;          // Low Pass 10
        wanted[11] = 700u << 13; // Input Level 700, taken, so that Undo has a step
        QGuiApplication::clipboard()->setText(presetTextLine(wanted));
        t.e.main().ui().menuPastePreset->trigger();
        PresetValues taken = before;
        taken[11] = wanted[11];
        QCOMPARE(currentValues(t.e.parameters), taken);
        QCOMPARE(t.sent(), QStringList{"01000A00578000"});

        ArcDial* dry = dialNamed(t.s(), QStringLiteral("dialDry"));
        ArcDial* lowPass = dialNamed(t.s(), QStringLiteral("dialLowPass"));
        QVERIFY(dry->isNotTaken());
        QVERIFY(lowPass->isNotTaken());
        const QString dryTip = dry->toolTip();
        QVERIFY2(dryTip.contains(QStringLiteral("Not taken (locked): the dial kept its value, not "
                                                "the 600 asked. Tick Settings &gt; Enable All "
                                                "Parameters")),
                 qPrintable(dryTip));
        QVERIFY2(lowPass->toolTip().contains(
                     QStringLiteral("Not taken (the pedal's own setting, which the editor "
                                    "does not send): the dial shows the pedal's value, not "
                                    "the 10 asked. Set it on the pedal.")),
                 qPrintable(lowPass->toolTip()));
        QVERIFY(dry->accessibleDescription().contains(QStringLiteral("Not taken (locked)")));

        ArcDial* input = dialNamed(t.s(), QStringLiteral("dialInputLevel"));
        if (then == QLatin1String("read")) {
            t.request();
        } else if (then == QLatin1String("turn") || then == QLatin1String("type")) {
            t.e.main().ui().menuEnableAllParameters->trigger();
            QVERIFY(dry->isEnabled());
            if (then == QLatin1String("turn"))
                QTest::keyClick(dry, Qt::Key_Up);
            else
                QVERIFY(t.s().enterDialValue(dry, QStringLiteral("600")));
            QVERIFY(!t.sent().isEmpty());
        } else if (then == QLatin1String("turn Input Level")) {
            QTest::keyClick(input, Qt::Key_Up);
            QVERIFY(!t.sent().isEmpty());
        } else if (then == QLatin1String("paste")) {
            PresetValues next = before;
            next[11] = 600u << 13;
            QGuiApplication::clipboard()->setText(presetTextLine(next));
            t.e.main().ui().menuPastePreset->trigger();
        } else if (then == QLatin1String("undo")) {
            t.e.main().ui().menuUndo->trigger();
        }
        QStringList still;
        for (const ArcDial* dial : t.s().findChildren<ArcDial*>()) {
            if (dial->isNotTaken())
                still << dial->objectName();
        }
        still.sort();
        QCOMPARE(still, marked);
        if (!marked.contains(QStringLiteral("dialDry")))
            QVERIFY(!dry->toolTip().contains(QStringLiteral("Not taken")));
    }

    // A paste with no pedal to send to: the dials it changed show its values, and each says that
    // the pedal does not have them, and what comes next.
    void aPasteNotSentIsMarked()
    {
        Session t;
        t.request();
        t.e.main().ui().menuDisconnect->trigger();
        PresetValues wanted = currentValues(t.e.parameters);
        wanted[11] = 600u << 13;
        QGuiApplication::clipboard()->setText(presetTextLine(wanted));
        t.e.main().ui().menuPastePreset->trigger();
        QCOMPARE(currentValues(t.e.parameters), wanted);
        const ArcDial* input = dialNamed(t.s(), QStringLiteral("dialInputLevel"));
        QVERIFY(input->isNotTaken());
        QVERIFY2(input->toolTip().contains(QStringLiteral(
                     "Not sent (no pedal connected): the pedal does not have 600. The next "
                     "Request offers to send it.")),
                 qPrintable(input->toolTip()));
        QVERIFY(!dialNamed(t.s(), QStringLiteral("dialDry"))->isNotTaken());
    }

    void aWrongLineChangesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString line = presetTextLine(PresetValues{});
        QTest::newRow("other text") << "hello"
                                    << "Error pasting preset: The text does not start "
                                       "with \"gravoc-preset v1:\".";
        QTest::newRow("a value out of range")
            << QString(line).replace(QStringLiteral("Attack=0"), QStringLiteral("Attack=13"))
            << "Error pasting preset: Attack takes 0 to 12, not \"13\".";
        QTest::newRow("a parameter missing") << QString(line).remove(QStringLiteral("; Split=off"))
                                             << "Error pasting preset: Split is missing.";
    }
    void aWrongLineChangesNothing()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        Session t;
        const PresetValues before = currentValues(t.e.parameters);
        QGuiApplication::clipboard()->setText(text);
        t.e.main().ui().menuPastePreset->trigger();
        QCOMPARE(t.e.prompts.messages, QStringList{message});
        QCOMPARE(currentValues(t.e.parameters), before);
        QCOMPARE(t.sent(), QStringList());
        QVERIFY(!t.e.main().ui().menuUndo->isEnabled());
    }

    // What the pedal holds goes on the clipboard only as a line that a paste reads back as
    // exactly those values: a value between a parameter's steps as its device value, a value the
    // parameter cannot hold not at all, naming it.
    void copyGivesBackExactlyWhatThePedalHolds_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<quint32>("held");
        QTest::addColumn<QString>("copied"); // the item on the clipboard; empty: refused
        QTest::addColumn<QString>("message");
        // Input Level: a level that a paste sets without Enable All Parameters.
        QTest::newRow("a level between two steps")
            << 11 << quint32(0x1000) << "Input Level=0x00001000" << QString();
        QTest::newRow("a level on a step")
            << 11 << quint32(1000u << 13) << "Input Level=1000" << QString();
        QTest::newRow("a step past the top")
            << 5 << quint32(0x19) << QString()
            << "The preset cannot be copied as text: Low Pass holds 0x00000019, which is none "
               "of its values: Low Pass takes 0 to 24.";
        QTest::newRow("a pitch off the list")
            << 14 << quint32(0x5) << QString()
            << "The preset cannot be copied as text: Wave II Pitch holds 0x00000005, which is "
               "none of its values: Wave II Pitch takes only the ratios of its list, 00200000 "
               "to 00800000.";
    }
    void copyGivesBackExactlyWhatThePedalHolds()
    {
        QFETCH(int, index);
        QFETCH(quint32, held);
        QFETCH(QString, copied);
        QFETCH(QString, message);
        Session t;
        t.pedal().state().valueByAddress[t.pedal().state().parameterAddresses[index]] = held;
        t.request();
        const PresetValues shown = currentValues(t.e.parameters);
        QCOMPARE(shown[index], held);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        t.e.main().ui().menuCopyPreset->trigger();
        if (copied.isEmpty()) {
            QCOMPARE(t.e.prompts.messages, QStringList{message});
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
            return;
        }
        QCOMPARE(t.e.prompts.messages, QStringList());
        const QString line = QGuiApplication::clipboard()->text();
        QVERIFY2(line.split(QStringLiteral("; ")).contains(copied), qPrintable(line));

        // Pasted into an editor that holds something else, it sets the value held.
        Session other;
        QGuiApplication::clipboard()->setText(line);
        other.e.main().ui().menuPastePreset->trigger();
        QCOMPARE(other.e.prompts.messages, QStringList());
        QCOMPARE(currentValues(other.e.parameters)[index], held);
    }
};

QTEST_MAIN(TestPresetCopyPaste)
#include "tst_preset_copy_paste.moc"
