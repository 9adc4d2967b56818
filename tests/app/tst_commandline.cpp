/*
 * Tests the command-line parser and two driver-report helpers with Qt's data-driven tests. Each
 * _data slot builds rows of arguments and expected results. Its matching slot puts a program path
 * in front of the arguments, calls parseCommandLine, and compares the action, text, driver options
 * and web host it returns. driverReport and missingPorts are called directly with DriverOptions
 * filled in by the test; missingPorts is checked against a temporary directory that holds one real
 * file. initTestCase must run first, because the version row depends on the name and version it
 * sets.
 */
#include "app/CommandLine.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace gravoc;

// Registers the enum so that QTest::addColumn and QFETCH can carry CommandLine::Action values
// through the data table.
Q_DECLARE_METATYPE(CommandLine::Action)

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The version row expects "Gravoc Editor 0.1.0\n", so these two values must match that
        // text, or that row fails.
        QCoreApplication::setApplicationName(QStringLiteral("Gravoc Editor"));
        QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    }

    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        // When textHas is empty, the parse must leave text empty; otherwise text must contain
        // textHas as a substring.
        QTest::addColumn<QString>("textHas"); // empty: no text
        QTest::addColumn<bool>("simulate");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QString>("d2xx");
        using A = CommandLine::Action;
        QTest::newRow("nothing") << QStringList{} << A::Run << "" << false << QStringList{} << "";
        QTest::newRow("simulate") << QStringList{"--simulate"} << A::Run << "" << true
                                  << QStringList{} << "";
        QTest::newRow("two ports and a library")
            << QStringList{"--port", "/dev/pts/3", "--port=/dev/ttyUSB0", "--d2xx-library",
                           "/opt/libftd2xx.so"}
            << A::Run << "" << false << QStringList{"/dev/pts/3", "/dev/ttyUSB0"}
            << "/opt/libftd2xx.so";
        QTest::newRow("help") << QStringList{"--help"} << A::Help
                              << "Usage: gravoc-editor [options]" << false << QStringList{} << "";
        // -h followed by a stray argument still gives Help and not Error, so help is decided
        // before stray arguments are rejected.
        QTest::newRow("help wins over a stray argument")
            << QStringList{"-h", "stray"} << A::Help << "--simulate" << false << QStringList{}
            << "";
        QTest::newRow("allow stand-in") << QStringList{"--port", "/dev/pts/4", "--allow-stand-in"}
                                        << A::Run << "" << false << QStringList{"/dev/pts/4"} << "";
        // --help-all also gives Help; its text is only checked for the --simulate entry.
        QTest::newRow("help-all") << QStringList{"--help-all"} << A::Help << "--simulate" << false
                                  << QStringList{} << "";
        // Qt's own options, such as -platform, -style=fusion and -reverse, must pass without an
        // error; only --simulate changes the result.
        QTest::newRow("the toolkit's own options pass")
            << QStringList{"-platform", "offscreen", "--simulate", "-style=fusion", "-reverse"}
            << A::Run << "" << true << QStringList{} << "";
        QTest::newRow("version") << QStringList{"--version"} << A::Version
                                 << "Gravoc Editor 0.1.0\n"
                                 << false << QStringList{} << "";
        QTest::newRow("a stray argument")
            << QStringList{"--simulate", "stray"} << A::Error
            << "gravoc-editor: unexpected argument 'stray'" << false << QStringList{} << "";
        // "--simulated" is close to --simulate but is rejected: the option must be spelled
        // exactly.
        QTest::newRow("an unknown option")
            << QStringList{"--simulated"} << A::Error
            << "gravoc-editor: Unknown option 'simulated'." << false << QStringList{} << "";
        QTest::newRow("a port without its path")
            << QStringList{"--port"} << A::Error << "Missing value after '--port'." << false
            << QStringList{} << "";
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(QString, textHas);
        QFETCH(bool, simulate);
        QFETCH(QStringList, ports);
        QFETCH(QString, d2xx);
        // The first element plays the part of the program path, so each row lists only the options
        // after it.
        const CommandLine c =
            parseCommandLine(QStringList{QStringLiteral("/usr/bin/gravoc-editor")} + arguments);
        QCOMPARE(c.action, action);
        if (textHas.isEmpty())
            QVERIFY(c.text.isEmpty());
        else
            QVERIFY2(c.text.contains(textHas), qPrintable(c.text));
        // Every Error row must also contain the usage line as well as the message.
        if (action == CommandLine::Action::Error) // what is wrong, then the usage
            QVERIFY(c.text.contains(QStringLiteral("Usage: gravoc-editor [options]")));
        QCOMPARE(c.options.simulate, simulate);
        QCOMPARE(c.options.extraPorts, ports);
        QCOMPARE(c.options.d2xxLibrary, d2xx);
        // The expected allowStandIn is worked out from the arguments rather than read from a
        // column, so only the row that passes that flag expects true.
        QCOMPARE(c.allowStandIn, arguments.contains(QStringLiteral("--allow-stand-in")));
    }

    // The maker's web host: the build's setting unless the option names another, or none.
    void webHost_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QString>("host");
        using A = CommandLine::Action;
        // With no --web-host option, the host comes from the GRAVOC_WEB_HOST macro set at build
        // time.
        QTest::newRow("the build's")
            << QStringList{"--simulate"} << A::Run << QStringLiteral(GRAVOC_WEB_HOST);
        QTest::newRow("a host") << QStringList{"--web-host", "maker.example"} << A::Run
                                << "maker.example";
        QTest::newRow("an https address") << QStringList{"--web-host=https://maker.example:8443"}
                                          << A::Run << "https://maker.example:8443";
        // "--web-host=" with an empty value gives an empty host, not the build's default, and
        // still runs.
        QTest::newRow("empty: none") << QStringList{"--web-host="} << A::Run << "";
        QTest::newRow("plain http elsewhere")
            << QStringList{"--web-host", "http://maker.example"} << A::Error << "";
        QTest::newRow("a path") << QStringList{"--web-host", "maker.example/x"} << A::Error << "";
        QTest::newRow("without its value") << QStringList{"--web-host"} << A::Error << "";
    }
    void webHost()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(QString, host);
        const CommandLine c =
            parseCommandLine(QStringList{QStringLiteral("/usr/bin/gravoc-editor")} + arguments);
        QCOMPARE(c.action, action);
        // Only Run rows compare the host; Error rows check for the usage text instead, so their
        // host column is never read.
        if (action == CommandLine::Action::Run)
            QCOMPARE(c.webHost, host);
        else
            QVERIFY2(c.text.contains(QStringLiteral("Usage: gravoc-editor [options]")),
                     qPrintable(c.text));
    }

    void driverReport_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("libraryAsked");
        QTest::addColumn<QStringList>("lines");
        // The expected failure line is the same text that is passed to driverReport, so the row
        // shows that text is copied into the report unchanged.
        const QString why = QStringLiteral("The FTDI D2XX library could not be loaded: x");
        QTest::newRow("d2xx") << "d2xx"
                              << ""
                              << QStringList{"Driver: FTDI's D2XX library /usr/lib/libftd2xx.so"};
        QTest::newRow("serial") << "serial"
                                << "" << QStringList{"Driver: the system's serial driver"};
        // A named library with a serial backend puts the failure reason first, then the driver
        // line; with no library asked for, the reason is left out even though it is always passed
        // in.
        QTest::newRow("a named library that failed")
            << "serial"
            << "/opt/x.so" << QStringList{why, "Driver: the system's serial driver"};
        QTest::newRow("simulated") << "simulated"
                                   << "" << QStringList{"Driver: the simulated pedal"};
    }
    void driverReport()
    {
        QFETCH(QString, backend);
        QFETCH(QString, libraryAsked);
        QFETCH(QStringList, lines);
        DriverOptions options;
        options.d2xxLibrary = libraryAsked;
        // The fixed library path shows up in the report only for the d2xx backend.
        QCOMPARE(
            gravoc::driverReport(backend, QStringLiteral("/usr/lib/libftd2xx.so"), options,
                                 QStringLiteral("The FTDI D2XX library could not be loaded: x")),
            lines);
    }

    void aPortWithNothingThereIsSaid()
    {
        QTemporaryDir dir;
        const QString present = dir.filePath(QStringLiteral("ttyPresent"));
        // Opening for writing creates an empty file, so present exists on disk, while absent is
        // never created.
        QFile(present).open(QIODevice::WriteOnly);
        const QString absent = dir.filePath(QStringLiteral("ttyAbsent"));
        DriverOptions options;
        options.extraPorts = {present, absent};
        const QStringList lines = missingPorts(options);
        QCOMPARE(lines.size(), 1);
        // Only the absent path gets a line, and that line begins with "Nothing is at " and the
        // path.
        QVERIFY(lines.first().startsWith(QStringLiteral("Nothing is at ") + absent));
        options.simulate = true; // the simulated pedal takes no port
        // No line comes back even though the absent path is still listed.
        QVERIFY(missingPorts(options).isEmpty());
    }
};

// QTEST_GUILESS_MAIN builds a QCoreApplication, which the application name and version in
// initTestCase need; no widgets are involved.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
