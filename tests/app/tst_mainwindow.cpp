/*
 * Runs Qt Test checks on the editor's main window and on the application object. Most slots build
 * a fresh Editor fixture over a simulated driver, so the only thing shared between tests is the
 * single EditorApplication created in main. The tests cover how device texts and prompts are
 * displayed, the controls and windows at start-up, the Ctrl+Shift+P console shortcut, and how a
 * thrown EditorError is reported by runGuarded and by the application's event delivery.
 */
#include "EditorFixture.h"
#include "RecordingPrompts.h"
#include "app/EditorWindows.h"
#include "app/MainWindow.h"
#include "app/PrintConsole.h"
#include "app/WidgetPrompts.h"
#include "base/DebugLog.h"
#include "base/EditorError.h"
#include "context/ErrorHandler.h"
#include "device/DeviceLink.h"
#include "firmware/FirmwareUpgradeWindow.h"
#include "notecut/NoteTrackingFilterWindow.h"
#include "parameters/FXsettingsWindow.h"
#include "pedal/SimulatedDriver.h"
#include "preferences/FXInfoWindow.h"
#include "widgets/WrapButton.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace gravoc;

namespace {

// The editor over a simulated driver with no pedal attached.
struct Editor : test::EditorFixture {
    TformMain& main() { return *windows->formMain; }
};

// Counts the presses of P that reach a widget (the modifier keys arrive as presses of their own).
class KeyCounter : public QObject {
public:
    int presses = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_P)
            ++presses;
        // Returning false lets every event go on to the list, so the filter only counts and never
        // changes what reaches the widget.
        return false;
    }
};

// An object whose event handling fails, as a handler with an unhandled error does.
class FailingReceiver : public QObject {
public:
    // Stays false unless execution gets past the throw, which lets the application test prove that
    // event() was left early.
    bool reachedEnd = false;
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User) {
            throw EditorError(QStringLiteral("'3B' is not a valid integer value"));
            reachedEnd = true; // never runs
        }
        return QObject::event(event);
    }
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // What a device or a file says is shown as it is, never as markup: in the labels that show
    // device texts and in every message box.
    void deviceTextsAreShownAsPlainText()
    {
        Editor e;
        e.driver.addDevice("GV<b>1</b>", "<h1>Pedal</h1>");
        // The scan picks up the device added just before. The second string given to addDevice is
        // what the name label must show, tags and all.
        e.main().ui().menuScan->trigger();
        for (QLabel* label :
             {e.main().ui().lblDeviceName, static_cast<QLabel*>(e.main().ui().lblStatus),
              e.main().ui().lblFirmwareVersion})
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(e.main().ui().lblDeviceName->text(), QStringLiteral("<h1>Pedal</h1>"));

        WidgetPrompts prompts;
        QList<Qt::TextFormat> formats;
        QStringList texts;
        // showMessage and askYesNo block in a modal loop. The zero-delay timer queued before each
        // call fires inside that loop, reads the active modal box and closes it with Yes, so
        // askYesNo returns true.
        const auto answer = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            formats << box->textFormat();
            texts << box->text();
            box->done(QMessageBox::Yes);
        };
        QTimer::singleShot(0, answer);
        prompts.showMessage(QStringLiteral("<h1>Pedal</h1> found, click Connect"));
        // A single-shot timer fires once, so the second prompt needs its own answer queued.
        QTimer::singleShot(0, answer);
        QVERIFY(prompts.askYesNo(QStringLiteral("<i>Upload</i>?")));
        QCOMPARE(formats, QList<Qt::TextFormat>({Qt::PlainText, Qt::PlainText}));
        QCOMPARE(texts, QStringList({"<h1>Pedal</h1> found, click Connect", "<i>Upload</i>?"}));
    }

    void startsWithNoDevice()
    {
        Editor e;
        TformMain& m = e.main();
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        QCOMPARE(m.windowTitle(), QStringLiteral("Gravoc Editor"));
        QCOMPARE(m.size(), QSize(354, 244));
        QCOMPARE(m.ui().lblDeviceName->text(), QStringLiteral("No device found"));
        for (QWidget* w : std::initializer_list<QWidget*>{
                 m.ui().btnUpload, m.ui().btnRequest, m.ui().btnAssign, m.ui().btnSaveParameters,
                 m.ui().btnOpenEffect, m.ui().btnSetFootswitchMode, m.ui().btnGetFXInfo})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(m.ui().chkFirmwareUpgradeMode->isEnabled());
        QVERIFY(m.ui().menuScan->isEnabled());
        QVERIFY(m.ui().menuConnect->isEnabled());
        QVERIFY(!m.ui().menuDisconnect->isEnabled());
        QVERIFY(!m.ui().menuStartFirmwareUpgrade->isEnabled());
        QVERIFY(!m.ui().menuLoadPreset->isEnabled());
        QVERIFY(!m.ui().menuSavePreset->isEnabled());
        QVERIFY(!m.ui().menuLoadIR->isEnabled());
        // Hidden commands stay hidden.
        for (QAction* a : {m.ui().menuLoadIR, m.ui().menuLiveEnable, m.ui().menuQuickStart})
            QVERIFY2(!a->isVisible(), qPrintable(a->objectName()));
        for (QWidget* w :
             std::initializer_list<QWidget*>{m.ui().btnOpenEffect, m.ui().chkFirmwareUpgradeMode})
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        // The "?" button shows, disabled until an effect is chosen.
        QVERIFY(m.ui().btnGetFXInfo->isVisible());
        // Start-up logs nothing and asks nothing.
        QVERIFY(e.log.lines().isEmpty());
        QVERIFY(e.prompts.messages.isEmpty());
    }

    void sixWindowsOnlyTheMainOneShown()
    {
        Editor e;
        e.main().show();
        const QList<QWidget*> windows{
            e.windows->formMain.get(),       e.windows->formFirmwareUpgrade.get(),
            e.windows->formPrint.get(),      e.windows->formFXInfo.get(),
            e.windows->formFXsettings.get(), e.windows->formNoteTrackingFilter.get()};
        // Captions are paired with the windows list by index; the FX info and FX settings windows
        // both carry the same caption.
        const QStringList captions{"Gravoc Editor", "Firmware Upgrade", "Debug Console", "Form1",
                                   "Form1",         "Note Cut"};
        for (int i = 0; i < windows.size(); ++i) {
            QCOMPARE(windows[i]->windowTitle(), captions[i]);
            // After showing the main window, only index 0 may be visible; the other five stay
            // hidden.
            QCOMPARE(windows[i]->isVisible(), i == 0);
        }
    }

    void ctrlShiftPShowsTheConsole_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("shows");
        // Both Ctrl and Shift are needed and an extra Alt still counts. With either one alone, or
        // neither, the P passes through to the list.
        QTest::newRow("Ctrl+Shift+P") << (Qt::ControlModifier | Qt::ShiftModifier) << true;
        QTest::newRow("Ctrl+Shift+Alt+P")
            << (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier) << true;
        QTest::newRow("P") << Qt::KeyboardModifiers() << false;
        QTest::newRow("Ctrl+P") << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
        QTest::newRow("Shift+P") << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    }
    void ctrlShiftPShowsTheConsole()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, shows);
        Editor e;
        TformMain& m = e.main();
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        KeyCounter counter;
        m.ui().lstEffects->installEventFilter(&counter);
        // The key goes to the focused list, the same path a player's typing takes, so the shortcut
        // must be caught before the list handles it.
        m.ui().lstEffects->setFocus();
        QTest::keyClick(m.ui().lstEffects, Qt::Key_P, modifiers);
        QCOMPARE(e.windows->formPrint->isVisible(), shows);
        QCOMPARE(counter.presses, shows ? 0 : 1); // the shortcut is consumed, the rest pass on

        // The key is passed as a variable and checked afterwards, so even with Ctrl+Shift held the
        // call must leave a key other than P as it was.
        int key = Qt::Key_Q;
        m.FormKeyDown(key, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(key, int(Qt::Key_Q));
    }

    void errorLeavingAHandlerIsShownAndTheRestDoesNotRun()
    {
        test::RecordingPrompts prompts;
        bool restRan = false;
        // runGuarded returns false when the lambda throws and shows the error's text once through
        // the given prompts. The statement after the throw never runs.
        const bool ok = runGuarded(prompts, [&] {
            throw EditorError(QStringLiteral("Resource GRAVOC_MK3_0004 not found"));
            restRan = true;
        });
        QVERIFY(!ok);
        QVERIFY(!restRan);
        QCOMPARE(prompts.messages, QStringList{"Resource GRAVOC_MK3_0004 not found"});
        // A lambda that does not throw makes runGuarded return true and adds no message, so the
        // count stays at one.
        QVERIFY(runGuarded(prompts, [] {}));
        QCOMPARE(prompts.messages.size(), 1);
    }

    void applicationShowsErrorsThatEscapeEventHandling()
    {
        // This relies on main having created an EditorApplication; the cast yields null under any
        // other application class.
        auto* app = qobject_cast<EditorApplication*>(QCoreApplication::instance());
        QVERIFY(app);
        test::RecordingPrompts prompts;
        // The prompts are set only around sendEvent and cleared straight after, since the
        // RecordingPrompts is a local that dies with this slot.
        app->setPrompts(&prompts);
        FailingReceiver receiver;
        QEvent event(QEvent::User);
        // sendEvent delivers synchronously, so the throw passes through the application's event
        // handling before the next line runs.
        QCoreApplication::sendEvent(&receiver, &event);
        app->setPrompts(nullptr);
        QVERIFY(!receiver.reachedEnd);
        QCOMPARE(prompts.messages, QStringList{"'3B' is not a valid integer value"});
    }
};

int main(int argc, char** argv)
{
    // main builds an EditorApplication by hand instead of using Qt Test's default application, so
    // that the last test can cast the instance to it.
    EditorApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
