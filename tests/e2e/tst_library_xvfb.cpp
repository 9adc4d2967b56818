// The preset library with the real programs: the editor on a virtual X display of its own and on
// gravoc-pedal-sim's port, choosing presets in File > "Preset Library…" with the mouse and the
// arrow keys; and gravoc preset list on the same pedal, which it never opens. The pedal's own
// printout of what it received is the witness.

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

#include <memory>

using namespace gravoc::test;

namespace {

// Waits until cond holds or the time runs out, sleeping between tries.
template <typename Cond> bool waitFor(Cond cond, int timeoutMs)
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

// A preset file: every level 0 but Input Level, Wave on, the steps 0, Wave II Pitch unshifted.
QByteArray presetBytes(const char* inputLevel)
{
    QByteArray bytes("\xEF\xBB\xBF");
    for (int n = 0; n < 15; ++n) {
        if (n > 0)
            bytes += '\r';
        bytes += n == 11 ? QByteArray(inputLevel) : n == 4 || n == 14 ? "00400000" : "00000000";
    }
    return bytes;
}

// gravoc-pedal-sim on a link in a temporary folder, and what it says it received.
struct Pedal {
    explicit Pedal(const QString& link)
    {
        process.start(QStringLiteral(GRAVOC_PEDAL_SIM_PATH), {QStringLiteral("--link"), link});
        started = process.waitForStarted(5000) && process.waitForReadyRead(5000);
    }
    ~Pedal()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
    // The messages it printed as received ("rx <HEX>") since the last call, after the programs
    // have had the time to send what a gesture makes them send.
    QStringList received(int settleMs)
    {
        QThread::msleep(settleMs);
        QStringList messages;
        while (process.waitForReadyRead(100) || process.canReadLine()) {
            while (process.canReadLine()) {
                const QString line = QString::fromLatin1(process.readLine()).trimmed();
                if (line.startsWith(QLatin1String("rx ")))
                    messages << line.mid(3);
            }
        }
        return messages;
    }

    QProcess process;
    bool started = false;
};

} // namespace

class TestLibraryXvfb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // The documents folder of these runs is <home>/Documents, never the user's.
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("HOME"), m_home.path());
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local")));
        m_folder = m_home.filePath(QStringLiteral("Documents/KORVA/Gravoc MK3/Preset"));
        QVERIFY(QDir().mkpath(m_folder));
        for (const auto& [name, level] :
             {std::pair{"A Loud.txt", "007FE000"}, std::pair{"B Quiet.txt", "00200000"}}) {
            QFile f(QDir(m_folder).filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(presetBytes(level));
        }
    }

    // Choosing the first preset with the mouse sends its Input Level; the arrow key down
    // chooses the next, which sends only the value that differs. No box opens.
    void choosingInTheRealEditorSendsThePreset()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        QVERIFY2(!xvfb.isEmpty() && !xdotool.isEmpty(),
                 "Xvfb and xdotool are not installed (scripts/install-deps.sh installs them)");
        QString display;
        for (int n = 150 + int(QCoreApplication::applicationPid() % 10); n < 200; ++n) {
            if (!QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
                display = QStringLiteral(":%1").arg(n);
                break;
            }
        }
        QProcess server;
        server.start(xvfb, {display, QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-noreset")});
        QVERIFY(server.waitForStarted(5000));
        QVERIFY(waitFor([&] { return XDisplay(display).isOpen(); }, 10000));

        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("usb-FTDI_FT230X_Basic_UART_GV3-if00"));
        Pedal pedal(link);
        QVERIFY(pedal.started);
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess editor;
        editor.setProcessEnvironment(env);
        editor.start(QStringLiteral(GRAVOC_EDITOR_PATH), {QStringLiteral("--port"), link});
        QVERIFY(editor.waitForStarted(5000));
        // Closed before the server ends: Xlib ends a program whose display goes away.
        auto xOwned = std::make_unique<XDisplay>(display);
        XDisplay& x = *xOwned;
        std::optional<unsigned long> main;
        QVERIFY(waitFor([&] { return (main = x.findViewableWindow("Gravoc Editor")).has_value(); },
                        20000));
        const auto run = [&](const QStringList& arguments) {
            QProcess tool;
            tool.setProcessEnvironment(env);
            tool.start(xdotool, arguments);
            return tool.waitForFinished(5000) && tool.exitCode() == 0;
        };
        const QString id = QString::number(*main);
        // Connection > Connect, then the first effect, which opens its settings window and reads
        // the parameters' addresses.
        QVERIFY(run({"mousemove", "--window", id, "78", "9", "click", "1"}));
        QThread::msleep(300);
        QVERIFY(run({"key", "Down", "Down", "Return"}));
        QVERIFY(
            waitFor([&] { return pedal.received(100).contains(QStringLiteral("0200")); }, 5000));
        QVERIFY(run({"mousemove", "--window", id, "230", "45", "click", "1"}));
        QVERIFY(
            waitFor([&] { return x.findViewableWindow("Gravoc MK3 0004").has_value(); }, 10000));
        pedal.received(500);

        // File, then the library's letter.
        QVERIFY(run({"mousemove", "--window", id, "19", "9", "click", "1"}));
        QThread::msleep(300);
        QVERIFY(run({"key", "l"}));
        std::optional<unsigned long> library;
        QVERIFY2(
            waitFor([&] { return (library = x.findViewableWindow("Preset Library")).has_value(); },
                    10000),
            qPrintable(x.viewableTitles().join(QStringLiteral(", "))));
        const QString lid = QString::number(*library);
        QCOMPARE(pedal.received(300), QStringList{});

        // The first row of the list, "A Loud": Input Level (address 0x000A) at 1023.
        QVERIFY(run({"mousemove", "--window", lid, "80", "64", "click", "1"}));
        const QStringList first = pedal.received(800);
        QVERIFY2(first.contains(QStringLiteral("01000A007FE000")), qPrintable(first.join(' ')));
        QVERIFY(first.filter(QRegularExpression(QStringLiteral("^01"))).size() == first.size());
        // Down: "B Quiet", which differs in Input Level alone.
        QVERIFY(run({"key", "Down"}));
        QCOMPARE(pedal.received(800), QStringList{"01000A00200000"});
        // No box opened: the library and the two windows are all there is.
        for (const QString& title : x.viewableTitles())
            QVERIFY2(title == QLatin1String("Gravoc Editor") ||
                         title == QLatin1String("Preset Library") ||
                         title == QLatin1String("Gravoc MK3 0004"),
                     qPrintable(title));

        editor.kill();
        editor.waitForFinished(5000);
        xOwned.reset();
        server.terminate();
        server.waitForFinished(5000);
    }

    // gravoc preset list reads the folder alone: the pedal on the port hears nothing.
    void gravocListsTheLibraryWithoutThePedal()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("usb-FTDI_FT230X_Basic_UART_GV4-if00"));
        Pedal pedal(link);
        QVERIFY(pedal.started);
        QProcess gravoc;
        gravoc.setProcessEnvironment(m_env);
        gravoc.start(
            QStringLiteral(GRAVOC_CLI_PATH),
            {QStringLiteral("--port"), link, QStringLiteral("preset"), QStringLiteral("list")});
        QVERIFY(gravoc.waitForFinished(10000));
        QCOMPARE(gravoc.exitCode(), 0);
        const QStringList lines =
            QString::fromUtf8(gravoc.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith(QStringLiteral("A Loud\t")));
        QVERIFY(lines[1].startsWith(QStringLiteral("B Quiet\t")));
        QCOMPARE(pedal.received(300), QStringList{});
    }

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_env;
    QString m_folder;
};

QTEST_GUILESS_MAIN(TestLibraryXvfb)
#include "tst_library_xvfb.moc"
