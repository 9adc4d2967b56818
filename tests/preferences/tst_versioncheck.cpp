// The editor's version, the check of the maker's newest version against a local HTTP server,
// and the support link.

#include "EditorFixture.h"
#include "preferences/VersionCheck.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace gravoc;
using test::EditorFixture;

namespace {

// A one-page HTTP server on a loopback port: it answers every request with the status line and
// body it is given, or, when told to stay silent, accepts and never answers.
class LocalServer : public QObject {
public:
    explicit LocalServer(const QByteArray& statusLine, const QByteArray& body, bool silent = false)
        : m_statusLine(statusLine), m_body(body), m_silent(silent)
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }
    QString host() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }
    QStringList requests;

private:
    void serve(QTcpSocket* socket)
    {
        m_pending += socket->readAll();
        if (!m_pending.contains("\r\n\r\n"))
            return;
        requests << QString::fromLatin1(m_pending.left(m_pending.indexOf("\r\n")));
        m_pending.clear();
        if (m_silent)
            return;
        socket->write("HTTP/1.1 " + m_statusLine + "\r\nContent-Type: text/plain\r\n" +
                      "Content-Length: " + QByteArray::number(m_body.size()) +
                      "\r\nConnection: close\r\n\r\n" + m_body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_statusLine;
    QByteArray m_body;
    bool m_silent;
    QByteArray m_pending;
};

// Records the addresses handed to the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Runs the check as the timer does and waits for its end.
bool runCheck(EditorFixture& e)
{
    QSignalSpy done(e.main().NetHTTPRequest1, &VersionCheck::completed);
    e.main().checkmostrecentversiononwebsite();
    return done.wait(10000);
}

} // namespace

class TestVersionCheck : public QObject {
    Q_OBJECT

private slots:
    void majorMinor_data()
    {
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1.1.0") << "1.1.0"
                               << "1.1";
        QTest::newRow("0.1.0") << "0.1.0"
                               << "0.1";
        QTest::newRow("2.10.3.4") << "2.10.3.4"
                                  << "2.10";
        QTest::newRow("1.2") << "1.2"
                             << "1.2";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("no minor") << "3"
                                  << "";
    }
    void majorMinor()
    {
        QFETCH(QString, full);
        QFETCH(QString, shown);
        QCOMPARE(majorMinorVersion(full), shown);
    }

    void newer_data()
    {
        QTest::addColumn<QString>("web");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        QTest::newRow("1.2 over 1.1") << "1.2"
                                      << "1.1" << true;
        QTest::newRow("1.1 over 1.1") << "1.1"
                                      << "1.1" << false;
        QTest::newRow("1.10 over 1.9") << "1.10"
                                       << "1.9" << false;
        QTest::newRow("a longer text") << "1.1\n"
                                       << "1.1" << true;
        QTest::newRow("anything over empty") << "0"
                                             << "" << true;
        QTest::newRow("empty over 1.1") << ""
                                        << "1.1" << false;
    }
    void newer()
    {
        QFETCH(QString, web);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(isNewerVersion(web, current), newer);
    }

    void hostSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("endpoint"); // empty: none
        QTest::addColumn<bool>("refused");
        QTest::newRow("empty") << ""
                               << "" << false;
        QTest::newRow("a host name")
            << "maker.example"
            << "https://maker.example/download/gravoc-editor-version.php" << false;
        QTest::newRow("a host and port") << "maker.example:8443"
                                         << "https://maker.example:8443/download/"
                                            "gravoc-editor-version.php"
                                         << false;
        QTest::newRow("https") << "https://maker.example/"
                               << "https://maker.example/download/gravoc-editor-version.php"
                               << false;
        QTest::newRow("http on this machine")
            << "http://127.0.0.1:8080"
            << "http://127.0.0.1:8080/download/gravoc-editor-version.php" << false;
        QTest::newRow("http elsewhere") << "http://maker.example"
                                        << "" << true;
        QTest::newRow("another scheme") << "file:///etc"
                                        << "" << true;
        QTest::newRow("a path") << "maker.example/evil"
                                << "" << true;
        QTest::newRow("a query") << "https://maker.example/?x=1"
                                 << "" << true;
        QTest::newRow("a user") << "https://me@maker.example"
                                << "" << true;
        QTest::newRow("a blank") << "maker.example evil"
                                 << "" << true;
    }
    void hostSetting()
    {
        QFETCH(QString, setting);
        QFETCH(QString, endpoint);
        QFETCH(bool, refused);
        const MakerSite site = makerSite(setting);
        QCOMPARE(versionEndpointUrl(site).toString(), endpoint);
        QCOMPARE(!site.refusal.isEmpty(), refused);
        if (!endpoint.isEmpty())
            QCOMPARE(supportPageUrl(site).path(), QStringLiteral("/contact-us/"));
    }

    void startUpShowsTheVersionAndArmsTheCheck()
    {
        EditorFixture e;
        TformMain& m = e.main();
        QCOMPARE(m.currentAppVersion, majorMinorVersion(QStringLiteral(GRAVOC_VERSION)));
        QVERIFY(!m.currentAppVersion.isEmpty());
        QCOMPARE(m.menuAppVersion->text(),
                 QStringLiteral("Editor Version:  ") + m.currentAppVersion);
        QVERIFY(m.TimerCheckWebVersion->isActive());
        QCOMPARE(m.TimerCheckWebVersion->interval(), 1000);
        QCOMPARE(m.NetHTTPRequest1->timeoutMs(), 5000);
        QCOMPARE(m.menuNewAppVersion->text(), QStringLiteral("New version available:"));
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("statusLine");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("1.2 against 1.1")
            << QByteArray("200 OK") << QByteArray("1.2") << "1.1"
            << "New version available: 1.2"
            << "New version available!" << QStringList{} << QStringList{};
        QTest::newRow("1.1 against 1.1") << QByteArray("200 OK") << QByteArray("1.1") << "1.1"
                                         << "New version available: 1.1"
                                         << "" << QStringList{} << QStringList{};
        QTest::newRow("1.10 against 1.9") << QByteArray("200 OK") << QByteArray("1.10") << "1.9"
                                          << "New version available: 1.10"
                                          << "" << QStringList{} << QStringList{};
        QTest::newRow("a trailing line break")
            << QByteArray("200 OK") << QByteArray("1.1\n") << "1.1"
            << "New version available: 1.1\n"
            << "New version available!" << QStringList{} << QStringList{};
        QTest::newRow("404") << QByteArray("404 Not Found") << QByteArray("gone") << "1.1"
                             << "New version available: "
                             << "" << QStringList{"Error: Not Found"} << QStringList{"wew"};
    }
    void answers()
    {
        QFETCH(QByteArray, statusLine);
        QFETCH(QByteArray, body);
        QFETCH(QString, current);
        QFETCH(QString, item);
        QFETCH(QString, label);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, log);
        LocalServer server(statusLine, body);
        EditorFixture e;
        e.context.webHost = server.host();
        e.main().currentAppVersion = current;
        QVERIFY(runCheck(e));
        QCOMPARE(server.requests, QStringList{"GET /download/gravoc-editor-version.php HTTP/1.1"});
        QVERIFY(!e.main().TimerCheckWebVersion->isActive()); // never repeats
        QCOMPARE(e.main().menuNewAppVersion->text(), item);
        QCOMPARE(e.main().lblShowNewVersion->text(), label);
        QCOMPARE(e.prompts.messages, messages);
        QCOMPARE(e.log.lines(), log);
    }

    // A request that cannot be made: the error is shown, the Info item keeps its text.
    void failures_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("says");
        QTest::newRow("connection refused") << false << "could not reach 127.0.0.1";
        QTest::newRow("a server that never answers") << true << "no answer from 127.0.0.1";
    }
    void failures()
    {
        QFETCH(bool, silent);
        QFETCH(QString, says);
        EditorFixture e;
        std::unique_ptr<LocalServer> server = std::make_unique<LocalServer>("200 OK", "9.9", true);
        e.context.webHost = server->host();
        if (!silent)
            server.reset(); // the port is closed: the connection is refused
        e.main().NetHTTPRequest1->setTimeoutMs(300); // the bound, shortened for the test
        QVERIFY(runCheck(e));
        QCOMPARE(e.prompts.messages.size(), 1);
        QVERIFY2(e.prompts.messages[0].contains(says), qPrintable(e.prompts.messages[0]));
        QCOMPARE(e.main().menuNewAppVersion->text(), QStringLiteral("New version available:"));
        QVERIFY(e.main().lblShowNewVersion->text().isEmpty());
        QVERIFY(e.log.lines().isEmpty());
        if (silent)
            QCOMPARE(server->requests.size(), 1);
    }

    // No host: no request at all, a log line, the Info item as designed.
    void noHostNoCheck()
    {
        EditorFixture e;
        QSignalSpy done(e.main().NetHTTPRequest1, &VersionCheck::completed);
        QSignalSpy fired(e.main().TimerCheckWebVersion, &QTimer::timeout);
        QVERIFY(fired.wait(3000)); // the timer itself runs the check
        QVERIFY(!e.main().TimerCheckWebVersion->isActive());
        QVERIFY(!e.main().NetHTTPRequest1->isRunning());
        QCOMPARE(e.log.lines(),
                 QStringList{"Version check is off: no web host is set for this editor."});
        QCOMPARE(done.count(), 0);
        QCOMPARE(e.main().menuNewAppVersion->text(), QStringLiteral("New version available:"));
        QVERIFY(e.prompts.messages.isEmpty());
    }

    void infoLogsTheVersion()
    {
        EditorFixture e;
        emit e.main().menuInfo->aboutToShow();
        QCOMPARE(e.log.lines(),
                 QStringList{QStringLiteral("current app version: ") + e.main().currentAppVersion});
    }

    void supportOpensThePage_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("opened"); // empty: nothing
        QTest::addColumn<QString>("logged");
        QTest::newRow("a host") << "maker.example"
                                << "https://maker.example/contact-us/"
                                << "";
        QTest::newRow("no host") << ""
                                 << ""
                                 << "Support: no web host is set for this editor, so no page was "
                                    "opened.";
    }
    void supportOpensThePage()
    {
        QFETCH(QString, host);
        QFETCH(QString, opened);
        QFETCH(QString, logged);
        UrlRecorder recorder;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
        EditorFixture e;
        e.context.webHost = host;
        e.main().menuSupport->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(recorder.opened.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(recorder.opened.first().toString(), opened);
        QCOMPARE(e.log.lines(), logged.isEmpty() ? QStringList{} : QStringList{logged});
    }
};

QTEST_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
