// The editor's version, the check of the maker's newest version against a local HTTP server,
// and the support link.

#include "EditorFixture.h"
#include "preferences/VersionCheck.h"
#include "widgets/MenuMnemonics.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

using namespace gravoc;
using test::EditorFixture;

namespace {

// How the local server frames its answer.
enum class Framing {
    Length,      // a Content-Length of the body's size
    Promised,    // a Content-Length of 10 bytes more than the body, the body, and a close
    Promised100, // a Content-Length of 100 bytes, the body, and a close
    Unannounced, // no length: the close ends the body
    ChunkedCut,  // the body as one chunk, then a close before the closing chunk
    Redirected,  // the endpoint moves the client on (with a page of 2 KB); the body is there
    Silent,      // accepts the request and never answers
};

// A one-page HTTP server on a loopback port: it answers every request with the status line and
// body it is given, framed as told.
class LocalServer : public QObject {
public:
    explicit LocalServer(const QByteArray& statusLine, const QByteArray& body,
                         Framing framing = Framing::Length)
        : m_statusLine(statusLine), m_body(body), m_framing(framing)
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
        QByteArray head = "HTTP/1.1 " + m_statusLine + "\r\nContent-Type: text/plain\r\n";
        QByteArray body = m_body;
        const bool moved = requests.constLast().contains("gravoc-editor-version.php");
        switch (moved ? m_framing : Framing::Length) {
        case Framing::Redirected:
            head = "HTTP/1.1 302 Found\r\nLocation: /latest.txt\r\nContent-Type: text/html\r\n"
                   "Content-Length: 2000\r\n";
            body = QByteArray(2000, 'x');
            break;
        case Framing::Silent:
            return;
        case Framing::Length:
            head += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
            break;
        case Framing::Promised:
            head += "Content-Length: " + QByteArray::number(m_body.size() + 10) + "\r\n";
            break;
        case Framing::Promised100:
            head += "Content-Length: 100\r\n";
            break;
        case Framing::Unannounced:
            break;
        case Framing::ChunkedCut:
            head += "Transfer-Encoding: chunked\r\n";
            body = QByteArray::number(m_body.size(), 16) + "\r\n" + m_body + "\r\n";
            break;
        }
        socket->write(head + "Connection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_statusLine;
    QByteArray m_body;
    Framing m_framing;
    QByteArray m_pending;
};

// A loopback server whose answer never ends: a chunked body of ChunkBytes chunks, sent whenever
// the line takes them, until the client closes the connection. So that the test ends by itself
// whatever the client does, the server stops after MaxBytes or MaxMs.
class EndlessChunkedServer : public QObject {
public:
    static constexpr qint64 ChunkBytes = 16 * 1024;
    static constexpr qint64 MaxBytes = qint64(512) * 1024 * 1024;
    static constexpr int MaxMs = 8000;

    EndlessChunkedServer()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    m_request += socket->readAll();
                    if (m_socket || !m_request.contains("\r\n\r\n"))
                        return;
                    m_socket = socket;
                    m_clock.start();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                  "Transfer-Encoding: chunked\r\n\r\n");
                    feed();
                });
                connect(socket, &QTcpSocket::bytesWritten, this, [this] { feed(); });
                connect(socket, &QTcpSocket::disconnected, this, [this] { closedByClient = true; });
            }
        });
    }
    QUrl endpoint() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/download/gravoc-editor-version.php")
                        .arg(m_server.serverPort()));
    }
    qint64 sent = 0;
    bool closedByClient = false;

private:
    void feed()
    {
        static const QByteArray chunk =
            QByteArray::number(ChunkBytes, 16) + "\r\n" + QByteArray(ChunkBytes, '9') + "\r\n";
        if (!m_socket || closedByClient)
            return;
        if (sent >= MaxBytes || m_clock.elapsed() > MaxMs) {
            m_socket->abort();
            return;
        }
        while (m_socket->bytesToWrite() < 4 * chunk.size() && sent < MaxBytes) {
            m_socket->write(chunk);
            sent += chunk.size();
        }
    }

    QTcpServer m_server;
    QByteArray m_request;
    QPointer<QTcpSocket> m_socket;
    QElapsedTimer m_clock;
};

// The memory the process holds, in bytes; -1 where the system does not say.
qint64 residentBytes()
{
#ifndef Q_OS_LINUX
    return -1;
#endif
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> pages = statm.readAll().split(' ');
    return pages.size() > 1 ? pages[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}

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
    QSignalSpy done(e.main().versionCheck().NetHTTPRequest1, &VersionCheck::completed);
    e.main().versionCheck().checkmostrecentversiononwebsite();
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
        QCOMPARE(m.versionCheck().currentAppVersion,
                 majorMinorVersion(QStringLiteral(GRAVOC_VERSION)));
        QVERIFY(!m.versionCheck().currentAppVersion.isEmpty());
        QCOMPARE(withoutMnemonic(m.ui().menuAppVersion->text()),
                 QStringLiteral("Editor Version:  ") + m.versionCheck().currentAppVersion);
        QVERIFY(m.ui().TimerCheckWebVersion->isActive());
        QCOMPARE(m.ui().TimerCheckWebVersion->interval(), 1000);
        QCOMPARE(m.versionCheck().NetHTTPRequest1->timeoutMs(), 5000);
        QCOMPARE(withoutMnemonic(m.ui().menuNewAppVersion->text()),
                 QStringLiteral("New version available:"));
    }

    // Answers of the endpoint: the Info item, the notice, the boxes and the log lines. Only a
    // whole answer that is a version (digits and points, blanks and line breaks around them) is
    // shown; a longer answer is given up after 64 bytes.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("statusLine");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Framing>("framing");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("log");
        const QString unchanged = QStringLiteral("New version available:");
        const QString notice = QStringLiteral("New version available!");
        const QStringList noVersion{QStringLiteral("no version in the answer")};
        const QStringList brokeOff{
            QStringLiteral("The version check's answer from 127.0.0.1 broke off before its end.")};
        const QByteArray ok("200 OK");
        const auto row = [](const char* name, const QByteArray& status, const QByteArray& body,
                            Framing framing, const QString& current, const QString& item,
                            const QString& label, const QStringList& messages,
                            const QStringList& log) {
            QTest::newRow(name) << status << body << framing << current << item << label << messages
                                << log;
        };
        row("1.2 against 1.1", ok, "1.2", Framing::Length, "1.1", "New version available: 1.2",
            notice, {}, {});
        row("1.1 against 1.1", ok, "1.1", Framing::Length, "1.1", "New version available: 1.1", "",
            {}, {});
        row("1.10 against 1.9", ok, "1.10", Framing::Length, "1.9", "New version available: 1.10",
            "", {}, {});
        // Blanks and line breaks around the version are dropped before it is shown and compared.
        row("a trailing line break", ok, "1.1\n", Framing::Length, "1.1",
            "New version available: 1.1", "", {}, {});
        row("blanks and line breaks around", ok, "\r\n 1.2\t \r\n", Framing::Length, "1.1",
            "New version available: 1.2", notice, {}, {});
        row("64 bytes, at the bound", ok, "1.2" + QByteArray(61, ' '), Framing::Length, "1.1",
            "New version available: 1.2", notice, {}, {});
        row("closed at its end, no length", ok, "9.9.9", Framing::Unannounced, "1.1",
            "New version available: 9.9.9", notice, {}, {});
        row("moved elsewhere", ok, "1.2", Framing::Redirected, "1.1", "New version available: 1.2",
            notice, {}, {});
        // Answers that hold no version change neither the item nor the notice.
        row("empty", ok, "", Framing::Length, "1.1", unchanged, "", {}, noVersion);
        row("a short web page", ok, "<html>2.0</html>", Framing::Length, "1.1", unchanged, "", {},
            noVersion);
        row("letters behind", ok, "1.2beta", Framing::Length, "1.1", unchanged, "", {}, noVersion);
        row("two versions", ok, "1.2\n1.3", Framing::Length, "1.1", unchanged, "", {}, noVersion);
        row("two points in a row", ok, "1..2", Framing::Length, "1.1", unchanged, "", {},
            noVersion);
        row("a point first", ok, ".5", Framing::Length, "1.1", unchanged, "", {}, noVersion);
        row("a point last", ok, "2.", Framing::Length, "1.1", unchanged, "", {}, noVersion);
        row("digits of another script", ok, "\xd9\xa1.\xd9\xa2", Framing::Length, "1.1", unchanged,
            "", {}, noVersion);
        row("65 bytes, over the bound", ok, "1.2" + QByteArray(62, ' '), Framing::Length, "1.1",
            unchanged, "", {}, noVersion);
        row("a 2 KB web page", ok, "<html>" + QByteArray(2000, 'x') + "</html>", Framing::Length,
            "1.1", unchanged, "", {}, noVersion);
        row("50 KB of digits", ok, QByteArray(50000, '9'), Framing::Length, "1.1", unchanged, "",
            {}, noVersion);
        row("50 KB of digits, no length", ok, QByteArray(50000, '9'), Framing::Unannounced, "1.1",
            unchanged, "", {}, noVersion);
        // A body that breaks off is no answer: the request failed.
        row("9.9.9 of a promised 15 bytes", ok, "9.9.9", Framing::Promised, "1.1", unchanged, "",
            brokeOff, {});
        // A promise longer than a version can be is not waited for.
        row("9.9.9 of a promised 100 bytes", ok, "9.9.9", Framing::Promised100, "1.1", unchanged,
            "", {}, noVersion);
        row("9.9.9 in chunks cut before the end", ok, "9.9.9", Framing::ChunkedCut, "1.1",
            unchanged, "", brokeOff, {});
        // Error statuses keep their box, whatever the body.
        row("404", "404 Not Found", "gone", Framing::Length, "1.1", "New version available: ", "",
            {"Error: Not Found"}, {"wew"});
        row("404 with a 50 KB page", "404 Not Found", QByteArray(50000, 'x'), Framing::Unannounced,
            "1.1", "New version available: ", "", {"Error: Not Found"}, {"wew"});
    }
    void answers()
    {
        QFETCH(QByteArray, statusLine);
        QFETCH(QByteArray, body);
        QFETCH(Framing, framing);
        QFETCH(QString, current);
        QFETCH(QString, item);
        QFETCH(QString, label);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, log);
        LocalServer server(statusLine, body, framing);
        EditorFixture e;
        e.context.webHost = server.host();
        e.main().versionCheck().currentAppVersion = current;
        QVERIFY(runCheck(e));
        QCOMPARE(server.requests.value(0),
                 QStringLiteral("GET /download/gravoc-editor-version.php HTTP/1.1"));
        QCOMPARE(server.requests.size(), framing == Framing::Redirected ? 2 : 1);
        QVERIFY(!e.main().ui().TimerCheckWebVersion->isActive()); // never repeats
        QCOMPARE(withoutMnemonic(e.main().ui().menuNewAppVersion->text()), item);
        QCOMPARE(e.main().ui().lblShowNewVersion->text(), label);
        QCOMPARE(e.prompts.messages, messages);
        QCOMPARE(e.log.lines(), log);
    }

    // A chunked answer that never ends is given up at the bound like any other, at once: the
    // reply is handed no more than the bound and one read buffer, the transfer is ended, and
    // nothing of it stays held. (Unbounded, the network layer piled up hundreds of megabytes on
    // the way before the first read, in some runs and not others: hence a few rounds.)
    void anEndlessChunkedAnswerIsGivenUpAtTheBound()
    {
        const qint64 residentBefore = residentBytes();
        for (int round = 0; round < 3; ++round) {
            EndlessChunkedServer server;
            VersionCheck check;
            check.setTimeoutMs(EndlessChunkedServer::MaxMs + 2000);
            QSignalSpy done(&check, &VersionCheck::completed);
            QElapsedTimer clock;
            clock.start();
            check.start(server.endpoint());
            QPointer<QNetworkReply> reply = check.findChild<QNetworkReply*>();
            QVERIFY(reply);
            qint64 received = 0;
            connect(reply, &QNetworkReply::downloadProgress, this,
                    [&received](qint64 bytes, qint64) { received = std::max(received, bytes); });
            QVERIFY(done.wait(EndlessChunkedServer::MaxMs + 4000));
            const VersionAnswer answer = done.first().first().value<VersionAnswer>();
            QVERIFY(answer.tooLarge);
            QVERIFY(answer.body.isEmpty());
            QCOMPARE(answer.statusCode, 200);
            QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
            QVERIFY2(received <= VersionCheck::MaxAnswerBytes + VersionCheck::ReadBufferBytes,
                     qPrintable(QString::number(received)));
            // The client closed the connection, and the reply is gone.
            QTRY_VERIFY_WITH_TIMEOUT(server.closedByClient, 2000);
            QTRY_VERIFY(reply.isNull());
        }
        if (residentBefore >= 0) {
            const qint64 grown = residentBytes() - residentBefore;
            QVERIFY2(grown < 64 * 1024 * 1024, qPrintable(QString::number(grown)));
        }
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
        std::unique_ptr<LocalServer> server =
            std::make_unique<LocalServer>("200 OK", "9.9", Framing::Silent);
        e.context.webHost = server->host();
        if (!silent)
            server.reset(); // the port is closed: the connection is refused
        e.main().versionCheck().NetHTTPRequest1->setTimeoutMs(
            300); // the bound, shortened for the test
        QVERIFY(runCheck(e));
        QCOMPARE(e.prompts.messages.size(), 1);
        QVERIFY2(e.prompts.messages[0].contains(says), qPrintable(e.prompts.messages[0]));
        QCOMPARE(withoutMnemonic(e.main().ui().menuNewAppVersion->text()),
                 QStringLiteral("New version available:"));
        QVERIFY(e.main().ui().lblShowNewVersion->text().isEmpty());
        QVERIFY(e.log.lines().isEmpty());
        if (silent)
            QCOMPARE(server->requests.size(), 1);
    }

    // No host: no request at all, a log line, the Info item as designed.
    void noHostNoCheck()
    {
        EditorFixture e;
        QSignalSpy done(e.main().versionCheck().NetHTTPRequest1, &VersionCheck::completed);
        QSignalSpy fired(e.main().ui().TimerCheckWebVersion, &QTimer::timeout);
        QVERIFY(fired.wait(3000)); // the timer itself runs the check
        QVERIFY(!e.main().ui().TimerCheckWebVersion->isActive());
        QVERIFY(!e.main().versionCheck().NetHTTPRequest1->isRunning());
        QCOMPARE(e.log.lines(),
                 QStringList{"Version check is off: no web host is set for this editor."});
        QCOMPARE(done.count(), 0);
        QCOMPARE(withoutMnemonic(e.main().ui().menuNewAppVersion->text()),
                 QStringLiteral("New version available:"));
        QVERIFY(e.prompts.messages.isEmpty());
    }

    void infoLogsTheVersion()
    {
        EditorFixture e;
        emit e.main().ui().menuInfo->aboutToShow();
        QCOMPARE(e.log.lines(), QStringList{QStringLiteral("current app version: ") +
                                            e.main().versionCheck().currentAppVersion});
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
        e.main().ui().menuSupport->trigger();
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
