#include "XDisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>

#include <unistd.h>

using namespace gravoc::test;

// Starts the real editor on a virtual X display of its own, as a user would start it, and closes
// it through the window's close request.
class TestEditorXvfb : public QObject {
    Q_OBJECT

private:
    QProcess m_xvfb;
    QString m_display;
    // The editor's configuration folder for these runs: its documents folder (where the editor
    // makes its own folders) is a temporary one, never the user's.
    QTemporaryDir m_config;

    QProcessEnvironment editorEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_config.path()); // the editor's log file
        return env;
    }

    // Runs a tool (xdotool) on the editor's display: true when it ended well within 5 s.
    static bool runTool(const QString& program, const QStringList& arguments,
                        const QProcessEnvironment& env)
    {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(program, arguments);
        return tool.waitForFinished(5000) && tool.exitCode() == 0;
    }

    // Waits until cond holds or the time runs out, sleeping between tries.
    template <typename Cond> static bool waitFor(Cond cond, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!cond()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        QVERIFY2(!xvfb.isEmpty(), "Xvfb is not installed (scripts/install-deps.sh installs it)");
        // A display number nobody holds: the X server's lock file tells.
        for (int n = 90 + int(QCoreApplication::applicationPid() % 50); n < 200; ++n) {
            if (!QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
                m_display = QStringLiteral(":%1").arg(n);
                break;
            }
        }
        QVERIFY(!m_display.isEmpty());
        QVERIFY(m_config.isValid());
        QFile userDirs(QDir(m_config.path()).filePath(QStringLiteral("user-dirs.dirs")));
        QVERIFY(userDirs.open(QIODevice::WriteOnly));
        userDirs.write("XDG_DOCUMENTS_DIR=\"" + m_config.path().toUtf8() + "/Documents\"\n");
        userDirs.close();
        m_xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -noreset: without it the server resets when its last client leaves, and a connection
        // made during the reset (the test's own, right after the probe below) is refused.
        m_xvfb.start(xvfb, {m_display, QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-noreset")});
        QVERIFY(m_xvfb.waitForStarted(5000));
        QVERIFY2(waitFor([&] { return XDisplay(m_display).isOpen(); }, 10000),
                 "the virtual display did not come up");
    }

    void cleanupTestCase()
    {
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            if (!m_xvfb.waitForFinished(5000))
                m_xvfb.kill();
        }
    }

    void simulatedEditorOpensAndClosesCleanly()
    {
        QProcess editor;
        const QProcessEnvironment env = editorEnvironment();
        editor.setProcessEnvironment(env);
        editor.setProcessChannelMode(QProcess::MergedChannels);
        editor.start(QStringLiteral(GRAVOC_EDITOR_PATH), {QStringLiteral("--simulate")});
        QVERIFY(editor.waitForStarted(5000));

        XDisplay x(m_display);
        QVERIFY(x.isOpen());
        std::optional<unsigned long> window;
        const bool appeared = waitFor(
            [&] {
                window = x.findViewableWindow(QStringLiteral("Gravoc Editor"));
                return window.has_value() || editor.state() == QProcess::NotRunning;
            },
            20000);
        QVERIFY2(appeared && window,
                 qPrintable(QStringLiteral("no window \"Gravoc Editor\"; windows: [%1]; output: %2")
                                .arg(x.viewableTitles().join(QStringLiteral(", ")),
                                     QString::fromLocal8Bit(editor.readAll()))));
        // Only the main window is shown at start.
        QCOMPARE(x.viewableTitles().count(QStringLiteral("Debug Console")), 0);

        QVERIFY(x.requestClose(*window));
        const bool ended = editor.waitForFinished(10000);
        const QString output = QString::fromLocal8Bit(editor.readAll());
        if (!ended)
            editor.kill();
        QVERIFY2(ended, "the editor did not end after its window was closed");
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        QVERIFY2(editor.exitCode() == 0, qPrintable(output));
    }

    // Every window's caption is its designed text, with nothing appended: Ctrl+Shift+P opens the
    // debug console and a click on the effect opens its settings window.
    void captionsAreTheDesignedTexts()
    {
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        QVERIFY2(!xdotool.isEmpty(), "xdotool is not installed (scripts/install-deps.sh does)");
        QProcess editor;
        const QProcessEnvironment env = editorEnvironment();
        editor.setProcessEnvironment(env);
        editor.start(QStringLiteral(GRAVOC_EDITOR_PATH), {QStringLiteral("--simulate")});
        QVERIFY(editor.waitForStarted(5000));
        XDisplay x(m_display);
        std::optional<unsigned long> main;
        QVERIFY(waitFor([&] { return (main = x.findViewableWindow("Gravoc Editor")).has_value(); },
                        20000));
        const auto run = [&](const QStringList& arguments) {
            return runTool(xdotool, arguments, env);
        };
        const QString id = QString::number(*main);
        QVERIFY(run({"windowfocus", "--sync", id, "key", "ctrl+shift+p"}));
        // The effect list's first entry, in the window's own coordinates.
        QVERIFY(run({"mousemove", "--window", id, "230", "45", "click", "1"}));
        const bool shown = waitFor(
            [&] {
                return x.findViewableWindow("Debug Console") &&
                       x.findViewableWindow("Gravoc MK3 0004");
            },
            10000);
        const QStringList titles = x.viewableTitles();
        editor.kill();
        editor.waitForFinished(5000);
        QVERIFY2(shown, qPrintable(titles.join(QStringLiteral(", "))));
        for (const QString& title : titles)
            QVERIFY2(!title.contains(QStringLiteral("Gravoc Editor")) ||
                         title == QStringLiteral("Gravoc Editor"),
                     qPrintable(title));
    }

    // The real editor on gravoc-pedal-sim's port, reached through a link that stays, as under
    // /dev/serial/by-id: connected with the mouse and keys, the cable pulled (one box, the log
    // says so once, the processor idles), plugged back in (found without a Scan) and connected
    // again.
    void unplugAndPlugBackWithTheRealProgram()
    {
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        QVERIFY2(!xdotool.isEmpty(), "xdotool is not installed (scripts/install-deps.sh does)");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath(QStringLiteral("usb-FTDI_FT230X_Basic_UART_GV1-if00"));
        QProcess pedal;
        pedal.start(QStringLiteral(GRAVOC_PEDAL_SIM_PATH), {QStringLiteral("--link"), link});
        QVERIFY(pedal.waitForStarted(5000) && pedal.waitForReadyRead(5000));
        const auto pedalSays = [&](const QByteArray& start) {
            return waitFor(
                [&] {
                    pedal.waitForReadyRead(50);
                    while (pedal.canReadLine()) {
                        if (pedal.readLine().startsWith(start))
                            return true;
                    }
                    return false;
                },
                5000);
        };

        QProcess editor;
        QProcessEnvironment env = editorEnvironment();
        QTemporaryDir data; // a log file of this run's own
        QVERIFY(data.isValid());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        editor.setProcessEnvironment(env);
        editor.start(QStringLiteral(GRAVOC_EDITOR_PATH), {QStringLiteral("--port"), link});
        QVERIFY(editor.waitForStarted(5000));
        XDisplay x(m_display);
        std::optional<unsigned long> main;
        QVERIFY(waitFor([&] { return (main = x.findViewableWindow("Gravoc Editor")).has_value(); },
                        20000));
        const QString id = QString::number(*main);
        const auto run = [&](const QStringList& arguments) {
            return runTool(xdotool, arguments, env);
        };
        QFile log(data.path() + QStringLiteral("/Gravoc/Gravoc Editor/editor.log"));
        const auto logCount = [&](const QString& text) {
            if (!log.open(QIODevice::ReadOnly))
                return -1;
            const int n = int(QString::fromUtf8(log.readAll()).count(text));
            log.close();
            return n;
        };
        // Connection > Connect: the menu's second item.
        const auto connectByMenu = [&] {
            return run({"mousemove", "--window", id, "78", "9", "click", "1"}) &&
                   (QThread::msleep(300), run({"key", "Down", "Down", "Return"}));
        };
        const QString handleLine = QStringLiteral("FT_HANDLE: ");
        QVERIFY(connectByMenu());
        QVERIFY2(waitFor([&] { return logCount(handleLine) == 1; }, 5000),
                 "the editor did not connect");

        ::kill(pid_t(pedal.processId()), SIGUSR1);
        QVERIFY(pedalSays("unplugged"));
        // The message box, titled as the application, beside the main window.
        QVERIFY2(waitFor([&] { return x.viewableTitles().count("Gravoc Editor") == 2; }, 5000),
                 qPrintable(x.viewableTitles().join(", ")));
        const QString told = QStringLiteral("The pedal was disconnected.");
        QCOMPARE(logCount(told), 1);
        const pid_t editorPid = pid_t(editor.processId());
        const auto cpuTicks = [&] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(editorPid));
            if (!stat.open(QIODevice::ReadOnly))
                return -1LL;
            // utime and stime, the 14th and 15th fields, after the name in parentheses.
            const QList<QByteArray> f = stat.readAll().split(')').last().trimmed().split(' ');
            return f.size() > 12 ? f[11].toLongLong() + f[12].toLongLong() : -1LL;
        };
        const long long before = cpuTicks();
        QThread::msleep(1000);
        const long long used = cpuTicks() - before;
        const long long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
        QVERIFY2(before >= 0 && used * 5 < ticksPerSecond,
                 qPrintable(QStringLiteral("%1 of %2 ticks").arg(used).arg(ticksPerSecond)));
        QCOMPARE(x.viewableTitles().count("Gravoc Editor"), 2); // no second box
        QCOMPARE(logCount(told), 1);
        QVERIFY(run({"key", "Return"})); // OK
        QVERIFY(waitFor([&] { return x.viewableTitles().count("Gravoc Editor") == 1; }, 5000));

        ::kill(pid_t(pedal.processId()), SIGUSR2);
        QVERIFY(pedalSays("plugged"));
        QVERIFY2(waitFor([&] { return logCount(QStringLiteral("Found Gravoc MK3")) == 1; }, 5000),
                 "the pedal was not found again");
        QVERIFY(connectByMenu());
        QVERIFY2(waitFor([&] { return logCount(handleLine) == 2; }, 5000),
                 "the editor did not connect again");
        QCOMPARE(x.viewableTitles().count("Gravoc Editor"), 1);

        editor.kill();
        editor.waitForFinished(5000);
        pedal.terminate();
        pedal.waitForFinished(5000);
    }

    // The real editor on gravoc-pedal-sim's port: a double-click on the Wave II Level dial, near
    // its top, opens the typed entry and sends nothing; Escape sends nothing either; a second
    // double-click and 700 typed send that value alone. The pedal's own printout is the witness.
    void typedValueAfterADoubleClickWithTheRealProgram()
    {
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        QVERIFY2(!xdotool.isEmpty(), "xdotool is not installed (scripts/install-deps.sh does)");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString link = dir.filePath(QStringLiteral("usb-FTDI_FT230X_Basic_UART_GV2-if00"));
        QProcess pedal;
        pedal.start(QStringLiteral(GRAVOC_PEDAL_SIM_PATH), {QStringLiteral("--link"), link});
        QVERIFY(pedal.waitForStarted(5000) && pedal.waitForReadyRead(5000));
        // The messages the pedal printed as received ("rx <HEX>") since the last call, after
        // the editor has had the time to send anything a gesture makes it send.
        const auto received = [&](int settleMs) {
            QThread::msleep(settleMs);
            QStringList messages;
            while (pedal.waitForReadyRead(100) || pedal.canReadLine()) {
                while (pedal.canReadLine()) {
                    const QString line = QString::fromLatin1(pedal.readLine()).trimmed();
                    if (line.startsWith(QLatin1String("rx ")))
                        messages << line.mid(3);
                }
            }
            return messages;
        };
        // The live messages for Wave II Level (address 0x0091) among them.
        const auto waveTwoLevel = [](const QStringList& messages) {
            return messages.filter(QRegularExpression(QStringLiteral("^010091[0-9A-F]{8}$")));
        };

        QProcess editor;
        QProcessEnvironment env = editorEnvironment();
        QTemporaryDir data;
        QVERIFY(data.isValid());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        editor.setProcessEnvironment(env);
        editor.start(QStringLiteral(GRAVOC_EDITOR_PATH), {QStringLiteral("--port"), link});
        QVERIFY(editor.waitForStarted(5000));
        XDisplay x(m_display);
        std::optional<unsigned long> main;
        QVERIFY(waitFor([&] { return (main = x.findViewableWindow("Gravoc Editor")).has_value(); },
                        20000));
        const auto run = [&](const QStringList& arguments) {
            return runTool(xdotool, arguments, env);
        };
        const QString id = QString::number(*main);
        QFile log(data.path() + QStringLiteral("/Gravoc/Gravoc Editor/editor.log"));
        const auto connected = [&] {
            if (!log.open(QIODevice::ReadOnly))
                return false;
            const bool has = log.readAll().contains("FT_HANDLE: ");
            log.close();
            return has;
        };
        // Connection > Connect, then the first effect, which opens its settings window.
        QVERIFY(run({"mousemove", "--window", id, "78", "9", "click", "1"}));
        QThread::msleep(300);
        QVERIFY(run({"key", "Down", "Down", "Return"}));
        QVERIFY2(waitFor(connected, 5000), "the editor did not connect");
        QVERIFY(run({"mousemove", "--window", id, "230", "45", "click", "1"}));
        std::optional<unsigned long> settings;
        QVERIFY(waitFor(
            [&] { return (settings = x.findViewableWindow("Gravoc MK3 0004")).has_value(); },
            10000));
        const QString sid = QString::number(*settings);
        received(500);

        // The Wave II Level dial sits at (154, 204) in the window, 40 pixels square; this is
        // near the top of its ring, where a press once jumped the level to 510.
        const QStringList doubleClick{"windowfocus", "--sync",  sid,   "mousemove", "--window",
                                      sid,           "174",     "207", "click",     "--repeat",
                                      "2",           "--delay", "60",  "1"};
        QVERIFY(run(doubleClick));
        QCOMPARE(waveTwoLevel(received(500)), QStringList{});
        QVERIFY(run({"key", "Escape"}));
        QCOMPARE(waveTwoLevel(received(500)), QStringList{});

        QVERIFY(run(doubleClick));
        QVERIFY(run({"type", "700"}));
        QVERIFY(run({"key", "Return"}));
        QCOMPARE(waveTwoLevel(received(800)), QStringList{"01009100578000"});

        editor.kill();
        editor.waitForFinished(5000);
        pedal.terminate();
        pedal.waitForFinished(5000);
    }

    // The real editor on gravoc-pedal-sim's port, which keeps Input Level as it is: a set list
    // opened in its window (Ctrl+Shift+L, Open…) and stepped in the Live view (F5) with Space.
    // Each step's live messages and the request that confirms it reach the pedal; the step it
    // does not confirm is told, with the value it kept; two quick keys end on the second sound.
    void setListSteppedInTheLiveView()
    {
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        QVERIFY2(!xdotool.isEmpty(), "xdotool is not installed (scripts/install-deps.sh does)");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString show = dir.filePath(QStringLiteral("show.json"));
        QFile showFile(show);
        QVERIFY(showFile.open(QIODevice::WriteOnly));
        // Three presets of all 0 but their Input Level and Wave Clip.
        QByteArray presets;
        for (const auto& [name, clip] : {std::pair{"One", 100}, {"Two", 200}, {"Three", 300}}) {
            QByteArray parameters;
            const QList<QByteArray> names{
                "Dry",      "Sub Mix",     "-1 OCT",    "-2 OCT",        "Wave",
                "Low Pass", "High Pass",   "Attack",    "Balance",       "Split",
                "Range",    "Input Level", "Wave Clip", "Wave II Level", "Wave II Pitch"};
            for (int n = 0; n < names.size(); ++n) {
                const int value = n == 11 ? 512 << 13 : n == 12 ? clip << 13 : 0;
                parameters +=
                    (n ? "," : "") + QByteArray("{\"name\":\"") + names[n] + "\",\"value\":\"" +
                    QByteArray::number(value, 16).toUpper().rightJustified(8, '0') + "\"}";
            }
            presets += (presets.isEmpty() ? "" : ",") + QByteArray("{\"name\":\"") + name +
                       "\",\"file\":null,\"parameters\":[" + parameters + "]}";
        }
        showFile.write(R"({"format":"Gravoc MK3 set list","version":1,"presets":[)" + presets +
                       "]}");
        showFile.close();

        const QString link = dir.filePath(QStringLiteral("usb-FTDI_FT230X_Basic_UART_GV3-if00"));
        QProcess pedal;
        pedal.start(QStringLiteral(GRAVOC_PEDAL_SIM_PATH),
                    {QStringLiteral("--link"), link, QStringLiteral("--ignore-address"),
                     QStringLiteral("000A")});
        QVERIFY(pedal.waitForStarted(5000) && pedal.waitForReadyRead(5000));
        QStringList received;
        const auto pedalReceived = [&](const QStringList& messages) {
            return waitFor(
                [&] {
                    pedal.waitForReadyRead(50);
                    while (pedal.canReadLine()) {
                        const QString line = QString::fromLatin1(pedal.readLine()).trimmed();
                        if (line.startsWith(QLatin1String("rx ")))
                            received << line.mid(3);
                    }
                    return received.size() >= messages.size() &&
                           received.mid(received.size() - messages.size()) == messages;
                },
                5000);
        };

        QProcess editor;
        QProcessEnvironment env = editorEnvironment();
        QTemporaryDir data;
        QVERIFY(data.isValid());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        editor.setProcessEnvironment(env);
        editor.start(QStringLiteral(GRAVOC_EDITOR_PATH), {QStringLiteral("--port"), link});
        QVERIFY(editor.waitForStarted(5000));
        XDisplay x(m_display);
        std::optional<unsigned long> main;
        QVERIFY(waitFor([&] { return (main = x.findViewableWindow("Gravoc Editor")).has_value(); },
                        20000));
        const QString id = QString::number(*main);
        const auto run = [&](const QStringList& arguments) {
            return runTool(xdotool, arguments, env);
        };
        QFile log(data.path() + QStringLiteral("/Gravoc/Gravoc Editor/editor.log"));
        const auto logHas = [&](const QString& text) {
            if (!log.open(QIODevice::ReadOnly))
                return false;
            const bool has = QString::fromUtf8(log.readAll()).contains(text);
            log.close();
            return has;
        };
        // Connection > Connect, then the first effect, whose settings window reads the addresses.
        QVERIFY(run({"mousemove", "--window", id, "78", "9", "click", "1"}));
        QThread::msleep(300);
        QVERIFY(run({"key", "Down", "Down", "Return"}));
        QVERIFY2(waitFor([&] { return logHas(QStringLiteral("FT_HANDLE: ")); }, 5000),
                 "the editor did not connect");
        QVERIFY(run({"mousemove", "--window", id, "230", "45", "click", "1"}));
        QVERIFY(
            waitFor([&] { return x.findViewableWindow("Gravoc MK3 0004").has_value(); }, 10000));

        QVERIFY(run({"windowfocus", "--sync", id, "key", "ctrl+shift+l"}));
        std::optional<unsigned long> setList;
        QVERIFY2(
            waitFor(
                [&] {
                    return (setList = x.findViewableWindow("Set List \u2014 Untitled")).has_value();
                },
                5000),
            qPrintable(x.viewableTitles().join(", ")));
        QVERIFY(run({"windowfocus", "--sync", QString::number(*setList), "key", "alt+o"}));
        QVERIFY(waitFor([&] { return x.findViewableWindow("Open Set List").has_value(); }, 5000));
        QThread::msleep(300);
        QVERIFY(run({"type", show}));
        QVERIFY(run({"key", "Return"}));
        QVERIFY2(
            waitFor([&] { return x.findViewableWindow("Set List \u2014 show.json").has_value(); },
                    5000),
            qPrintable(x.viewableTitles().join(", ")));
        received.clear();
        QVERIFY(run({"windowfocus", "--sync", QString::number(*setList), "key", "F5"}));
        std::optional<unsigned long> live;
        QVERIFY(waitFor([&] { return (live = x.findViewableWindow("Live")).has_value(); }, 5000));
        QVERIFY(run({"windowfocus", "--sync", QString::number(*live), "key", "space"}));
        QVERIFY2(pedalReceived({"01000A00400000", "010105000C8000", "0200"}),
                 qPrintable(received.join(", ")));
        QVERIFY2(waitFor(
                     [&] {
                         return logHas(QStringLiteral("Set list: Step 1 (One) not confirmed: "
                                                      "Input Level: the pedal has 0, the "
                                                      "preset 512"));
                     },
                     5000),
                 "the step the pedal did not confirm was not told");
        // Two presses 40 ms apart (a press at the very moment of the last release reads as a key
        // held).
        QVERIFY(run({"key", "--delay", "40", "space", "space"}));
        // The editor holds Input Level 512 already (the pedal kept its own): only Wave Clip goes.
        QVERIFY2(pedalReceived({"01010500258000", "0200"}), qPrintable(received.join(", ")));
        QVERIFY(waitFor(
            [&] { return logHas(QStringLiteral("Set list: Step 3 (Three) not confirmed")); },
            5000));

        editor.kill();
        editor.waitForFinished(5000);
        pedal.terminate();
        pedal.waitForFinished(5000);
    }

    // --help, --version and a mistake answer in a terminal with no display at all.
    void commandLineWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stdoutHas");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "--port <path>"
                              << "";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "Gravoc Editor 0."
                                 << "";
        QTest::newRow("a stray argument") << QStringList{"--simulate", "COM3"} << 1 << ""
                                          << "gravoc-editor: unexpected argument 'COM3'";
    }
    void commandLineWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, stdoutHas);
        QFETCH(QString, stderrHas);
        QProcess editor;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        editor.setProcessEnvironment(env);
        editor.start(QStringLiteral(GRAVOC_EDITOR_PATH), arguments);
        QVERIFY(editor.waitForFinished(10000));
        const QString out = QString::fromLocal8Bit(editor.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(editor.readAllStandardError());
        QCOMPARE(editor.exitStatus(), QProcess::NormalExit);
        QVERIFY2(editor.exitCode() == exitCode, qPrintable(out + err));
        QVERIFY2(out.contains(stdoutHas), qPrintable(out));
        QVERIFY2(err.contains(stderrHas), qPrintable(err));
        if (exitCode != 0)
            QVERIFY(err.contains(QStringLiteral("Usage: gravoc-editor [options]")));
    }
};

QTEST_GUILESS_MAIN(TestEditorXvfb)
#include "tst_editor_xvfb.moc"
