// The status line as the player sees it: the editor's windows on a virtual X display of the test's
// own, driven with the keys (xdotool) and the menus, and the status label read back from the
// screen after each event. What the X server shows in the label's place must be what a label with
// the expected text draws there, and the whole text must be its tooltip.

#include "SettingsSession.h"
#include "presets/PresetFiles.h"
#include "widgets/StatusLine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <cstdlib>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace gravoc;
using namespace gravoc::test;

namespace {

// The pixels of the screen in the widget's place, as the X server holds them.
QImage onScreen(const QWidget* widget)
{
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return widget->screen()
        ->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestStatusOnScreen : public QObject {
    Q_OBJECT

private:
    // Where the screenshots of the run go, for a person to look at.
    QString m_shots;

    void shoot(const QString& name)
    {
        if (m_shots.isEmpty())
            return;
        const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
        const QString file = QDir(m_shots).filePath(name + QStringLiteral(".png"));
        if (!import.isEmpty()) {
            QProcess::execute(import, {QStringLiteral("-window"), QStringLiteral("root"), file});
            return;
        }
        QGuiApplication::primaryScreen()->grabWindow(0).save(file);
    }

    // The screen in the status label's place is what a label with the text draws there, and the
    // label holds the whole news in its tooltip (`whole`, when the line says a shorter form).
    void checkScreen(TformMain& m, const QString& text, const QString& shot,
                     const QString& whole = QString())
    {
        StatusLabel* label = m.ui().lblStatus;
        QTRY_COMPARE(label->text(), text);
        QCOMPARE(label->toolTip(), whole.isEmpty() ? text : whole);
        // A label of the same window, geometry, font and look, with the expected text only,
        // draws what the status label draws.
        StatusLabel expected(text, &m);
        expected.setObjectName(label->objectName()); // as the looks name it
        expected.setTextFormat(Qt::PlainText);
        expected.setFont(label->font());
        expected.setGeometry(label->geometry());
        QCOMPARE(label->grab().toImage(), expected.grab().toImage());
        // And the X server shows what the window draws there, once it has painted it.
        QImage screen;
        const auto drawn = [&] {
            return m.grab(label->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
        };
        QTRY_VERIFY_WITH_TIMEOUT((screen = onScreen(label)) == drawn(), 5000);
        shoot(shot);
        // Something is drawn: the label is not one colour.
        bool inked = false;
        for (int y = 0; y < screen.height() && !inked; ++y) {
            for (int x = 0; x < screen.width() && !inked; ++x)
                inked = screen.pixel(x, y) != screen.pixel(0, 0);
        }
        QVERIFY(inked);
    }

private slots:
    void initTestCase()
    {
        m_shots = qEnvironmentVariable("GRAVOC_SCREENSHOTS");
        if (!m_shots.isEmpty())
            QDir().mkpath(m_shots);
    }

    void theLineOnScreenFollowsEveryEvent()
    {
        Session t(false);
        TformMain& m = t.e.main();
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        m.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&m));
        checkScreen(m, QStringLiteral("Status: "), QStringLiteral("0-start"));

        // A MIDI channel sent with no pedal connected: the line says so, whole in its width, and
        // the tooltip says why.
        t.e.midiItem(QStringLiteral("3"))->trigger();
        checkScreen(m, QStringLiteral("Status: MIDI channel 3 not sent"),
                    QStringLiteral("1-midi-failed"),
                    QStringLiteral("Status: MIDI channel 3 not sent: not connected"));
        QCOMPARE(m.ui().lblStatus->shownText(), m.ui().lblStatus->text());

        // Alt+C, then C: Connect, with the keys on the X server as the player presses them.
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        QVERIFY2(!xdotool.isEmpty(), "xdotool is not installed (scripts/install-deps.sh does)");
        QProcess keys;
        keys.start(xdotool, {QStringLiteral("key"), QStringLiteral("--delay"),
                             QStringLiteral("150"), QStringLiteral("alt+c"), QStringLiteral("c")});
        QTRY_VERIFY_WITH_TIMEOUT(keys.state() == QProcess::NotRunning, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(t.e.connection.isConnected, 5000);
        checkScreen(m, QStringLiteral("Status: Connected"), QStringLiteral("2-connected"));

        m.ui().btnRequest->click();
        checkScreen(m, QStringLiteral("Status: Values read from the pedal"),
                    QStringLiteral("3-request"));

        t.openEffect(0);
        m.raise();
        m.activateWindow();
        PresetValues values = currentValues(t.e.parameters);
        values[11] = 0x200000;
        values[12] = 0x400000;
        QDir().mkpath(m.presets().presetFolder());
        const QString p1 = QDir(m.presets().presetFolder()).filePath(QStringLiteral("p1.txt"));
        QStringList lines;
        for (std::uint32_t v : values)
            lines << hexNumber(v, 8);
        QString reason;
        QVERIFY(writeWholeFile(p1, presetFileBytes(lines.join(QLatin1Char('\r'))), &reason));
        m.presets().loadPresetFile(p1);
        checkScreen(m, QStringLiteral("Status: Preset p1.txt: 2 sent"), QStringLiteral("4-preset"));

        const QString bad = QDir(m.presets().presetFolder()).filePath(QStringLiteral("bad.txt"));
        QVERIFY(writeWholeFile(bad, "not a preset", &reason));
        m.presets().loadPresetFile(bad);
        checkScreen(m, QStringLiteral("Status: Preset bad.txt not loaded"),
                    QStringLiteral("5-refused"));

        m.ui().menuUndo->trigger();
        checkScreen(m, QStringLiteral("Status: Undone: Load Preset p1.txt"),
                    QStringLiteral("6-undone"));

        m.ui().menuDisconnect->trigger();
        checkScreen(m, QStringLiteral("Status: Disconnected"), QStringLiteral("7-disconnected"));
    }
};

// The test runs on an X server of its own, started before the application connects to it.
int main(int argc, char** argv)
{
    const QByteArray xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb")).toLocal8Bit();
    if (xvfb.isEmpty()) {
        fprintf(stderr, "Xvfb is not installed (scripts/install-deps.sh installs it)\n");
        return 1;
    }
    // A display number nobody holds: the X server's lock file tells.
    int number = -1;
    for (int n = 150 + int(getpid() % 40); n < 250; ++n) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
            number = n;
            break;
        }
    }
    if (number < 0)
        return 1;
    const QByteArray display = ":" + QByteArray::number(number);
    const char* xvfbArgs[] = {xvfb.constData(), display.constData(), "-screen", "0",
                              "1280x900x24",    "-nolisten",         "tcp",     "-noreset",
                              nullptr};
    pid_t server = 0;
    if (posix_spawn(&server, xvfb.constData(), nullptr, nullptr, const_cast<char**>(xvfbArgs),
                    environ) != 0)
        return 1;
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
    for (int i = 0; i < 200 && !QFileInfo::exists(socket); ++i)
        usleep(50 * 1000);
    usleep(200 * 1000);
    qputenv("DISPLAY", display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 1;
    {
        QApplication app(argc, argv);
        TestStatusOnScreen test;
        result = QTest::qExec(&test, argc, argv);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return result;
}

#include "tst_status_on_screen.moc"
