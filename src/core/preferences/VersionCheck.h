#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace gravoc {

// The editor's own version, the maker's version endpoint and support page, and the one request
// that asks the endpoint for the newest editor version.

// Major and minor number of a version "major.minor.patch...", joined by a point: "1.1" for
// "1.1.0". Empty when the text holds no such numbers.
QString majorMinorVersion(const QString& fullVersion);
// The editor's version text, from the build's project version.
QString GetAppVersionText();

// True when the web version is greater than the current one in an ordinal comparison, character
// code by character code (a longer text that starts with the shorter one is greater): 1.10 is
// not newer than 1.9.
bool isNewerVersion(const QString& webVersion, const QString& currentVersion);

// The version that an answer of the version endpoint holds: digits in groups joined by single
// points ("1.2", "10"), with blanks and line breaks around them allowed and dropped. Empty when
// the answer is anything else (a web page, letters, two versions, nothing at all).
QString versionInAnswer(const QByteArray& body);

// The maker's web site as the host setting names it: a host name (with an optional port) reached
// over HTTPS, or an https:// address of a host; an http:// address only for this machine (tests
// serve the endpoint on a loopback address). An empty setting means no site: no version check,
// no support page. Any other setting (another scheme, a path, a user name) is refused.
struct MakerSite {
    QUrl base;       // scheme, host and port; empty when there is none
    QString refusal; // why a non-empty setting was refused
    bool isSet() const { return base.isValid() && !base.isEmpty(); }
};
MakerSite makerSite(const QString& hostSetting);
QUrl versionEndpointUrl(const MakerSite& site); // path /download/gravoc-editor-version.php
QUrl supportPageUrl(const MakerSite& site);     // path /contact-us/

// What the version endpoint answered.
struct VersionAnswer {
    bool answered = false; // an HTTP answer came; otherwise the request could not be made
    int statusCode = 0;
    QString statusText;
    QByteArray body;
    bool tooLarge = false; // the body was longer than a version can be; body is then empty
    QString failure;       // why no (whole) answer came
};

// One GET of the version endpoint, asynchronous: the user interface goes on while it runs, and
// completed() reports the answer, or the failure, once. A request that has no complete answer
// within the bound is given up. At most MaxAnswerBytes of the body are kept: a longer body ends
// the transfer at once and is reported as too large. A body that breaks off before its announced
// end (the server closed the connection early) is a failure, whatever the status said.
class VersionCheck : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 5000;
    // A version is a few bytes; with blanks and a line break around it, well under this.
    static constexpr qint64 MaxAnswerBytes = 64;
    // The reply's read buffer: what the network layer hands on before it is read, and so the
    // most that is ever held of an answer, whatever its framing (a chunked answer announces no
    // length).
    static constexpr qint64 ReadBufferBytes = 4096;

    explicit VersionCheck(QObject* parent = nullptr);
    ~VersionCheck() override;

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }
    bool isRunning() const { return !m_reply.isNull(); }

    // Starts the request; a request already under way is left to finish.
    void start(const QUrl& endpoint);

signals:
    void completed(const gravoc::VersionAnswer& answer);

private:
    void finish();
    void readBody();
    bool keepBody(QNetworkReply* reply); // false once the body is longer than the bound
    void giveUpTooLarge();

    QNetworkAccessManager* m_network;
    QTimer* m_bound;
    QPointer<QNetworkReply> m_reply;
    int m_timeoutMs = DefaultTimeoutMs;
    bool m_timedOut = false;
    bool m_tooLarge = false;
    QByteArray m_body;
};

} // namespace gravoc
