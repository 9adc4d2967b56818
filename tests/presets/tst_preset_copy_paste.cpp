// File > "Copy Preset" and "Paste Preset" in the editor: the line on the clipboard, and a pasted
// line checked whole and applied as a loaded preset, one step of Undo.

#include "SettingsSession.h"
#include "presets/EditHistory.h"
#include "presets/PresetText.h"

#include <QClipboard>
#include <QGuiApplication>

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

    // A value none of its parameter's would make a line no paste takes back: it is not copied.
    void anUnusualValueIsNotCopied()
    {
        Session t;
        t.pedal().state().valueByAddress[t.pedal().state().parameterAddresses[0]] = 0x1234;
        t.request();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        t.e.main().ui().menuCopyPreset->trigger();
        QCOMPARE(t.e.prompts.messages.size(), 1);
        QVERIFY2(t.e.prompts.messages.first().startsWith(
                     QStringLiteral("The preset cannot be copied as text: Dry takes")),
                 qPrintable(t.e.prompts.messages.first()));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }
};

QTEST_MAIN(TestPresetCopyPaste)
#include "tst_preset_copy_paste.moc"
