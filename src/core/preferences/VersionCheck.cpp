#include "preferences/VersionCheck.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace gravoc {

namespace {

const QString VersionEndpointPath = QStringLiteral("/download/gravoc-editor-version.php");
const QString SupportPagePath = QStringLiteral("/contact-us/");

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QString majorMinorVersion(const QString& fullVersion)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)\\.(\\d+)(\\..*)?$"));
    const QRegularExpressionMatch match = pattern.match(fullVersion);
    if (!match.hasMatch())
        return {};
    return match.captured(1) + QLatin1Char('.') + match.captured(2);
}

QString GetAppVersionText()
{
    return majorMinorVersion(QStringLiteral(GRAVOC_VERSION));
}

bool isNewerVersion(const QString& webVersion, const QString& currentVersion)
{
    return QString::compare(webVersion, currentVersion, Qt::CaseSensitive) > 0;
}

QString versionInAnswer(const QByteArray& body)
{
    // Checked on the bytes as Latin-1, so that only the ASCII digits 0 to 9 count as digits.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[ \\t\\r\\n]*([0-9]+(?:\\.[0-9]+)*)[ \\t\\r\\n]*")));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(body));
    return match.hasMatch() ? match.captured(1) : QString();
}

MakerSite makerSite(const QString& hostSetting)
{
    MakerSite site;
    if (hostSetting.isEmpty())
        return site;
    const auto refuse = [&](const QString& why) {
        site.refusal = QStringLiteral("The web host \"%1\" is not used: %2.").arg(hostSetting, why);
        return site;
    };
    if (hostSetting.contains(QRegularExpression(QStringLiteral("\\s"))))
        return refuse(QStringLiteral("it holds a blank"));
    const bool hasScheme = hostSetting.contains(QLatin1String("://"));
    const QUrl url(hasScheme ? hostSetting : QStringLiteral("https://") + hostSetting,
                   QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return refuse(QStringLiteral("it is no host name"));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http")) {
        if (!isLoopbackHost(url.host()))
            return refuse(QStringLiteral("plain http is taken only for this machine; use https"));
    } else if (scheme != QLatin1String("https")) {
        return refuse(QStringLiteral("only https addresses are taken"));
    }
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment() ||
        !(url.path().isEmpty() || url.path() == QLatin1String("/")))
        return refuse(QStringLiteral("it must name a host and nothing more"));
    QUrl base;
    base.setScheme(scheme);
    base.setHost(url.host());
    base.setPort(url.port());
    site.base = base;
    return site;
}

QUrl versionEndpointUrl(const MakerSite& site)
{
    if (!site.isSet())
        return {};
    QUrl url = site.base;
    url.setPath(VersionEndpointPath);
    return url;
}

QUrl supportPageUrl(const MakerSite& site)
{
    if (!site.isSet())
        return {};
    QUrl url = site.base;
    url.setPath(SupportPagePath);
    return url;
}

VersionCheck::VersionCheck(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_bound(new QTimer(this))
{
    m_bound->setSingleShot(true);
    connect(m_bound, &QTimer::timeout, this, [this] {
        if (m_reply.isNull())
            return;
        m_timedOut = true;
        m_reply->abort(); // finished() follows at once
    });
}

VersionCheck::~VersionCheck()
{
    if (!m_reply.isNull()) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void VersionCheck::start(const QUrl& endpoint)
{
    if (isRunning())
        return;
    m_timedOut = false;
    m_tooLarge = false;
    m_body.clear();
    QNetworkRequest request(endpoint);
    // The body as sent: a compressed one could grow far beyond its transfer once unpacked.
    request.setRawHeader("Accept-Encoding", "identity");
    m_reply = m_network->get(request);
    // Bounded from the start, whatever the framing: the network layer hands on at most this much
    // before it is read, and reads no more from the line until then. Without it, a chunked answer
    // that never ends piles up between the network thread and this one before the first read.
    m_reply->setReadBufferSize(ReadBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (m_reply.isNull())
            return;
        // A redirection's page is not the answer: the request goes on to the new address.
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400)
            return;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > MaxAnswerBytes)
            giveUpTooLarge();
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &VersionCheck::readBody);
    connect(m_reply, &QNetworkReply::finished, this, &VersionCheck::finish);
    m_bound->start(m_timeoutMs);
}

void VersionCheck::readBody()
{
    if (m_reply.isNull() || m_tooLarge)
        return;
    if (!keepBody(m_reply))
        giveUpTooLarge();
}

bool VersionCheck::keepBody(QNetworkReply* reply)
{
    // One byte more than the bound tells a body that is too long from one that fills it.
    m_body += reply->read(MaxAnswerBytes + 1 - m_body.size());
    return m_body.size() <= MaxAnswerBytes;
}

void VersionCheck::giveUpTooLarge()
{
    m_tooLarge = true;
    m_body.clear();
    // The transfer ends here: the reply is aborted, which closes the connection and lets go of
    // what the network layer held of it. The abort waits for the event loop, as one from inside
    // the reply's own signals leaves the network layer in a state it warns about; until then the
    // read buffer holds back the transfer.
    QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
    finish();
}

void VersionCheck::finish()
{
    m_bound->stop();
    QNetworkReply* reply = m_reply;
    m_reply.clear();
    if (!reply)
        return;
    reply->disconnect(this);
    reply->deleteLater();

    VersionAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (m_timedOut) {
        answer.failure =
            QStringLiteral("The version check got no answer from %1 within %2 seconds.")
                .arg(reply->url().host())
                .arg(m_timeoutMs / 1000.0);
    } else if (status.isValid()) {
        answer.answered = true;
        answer.statusCode = status.toInt();
        answer.statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        if (m_tooLarge) {
            answer.tooLarge = true;
        } else if (answer.statusCode == 200 && reply->error() != QNetworkReply::NoError) {
            // A status of 200 and then a body cut off: what came is no answer.
            answer = VersionAnswer();
            answer.failure = QStringLiteral("The version check's answer from %1 broke off before "
                                            "its end.")
                                 .arg(reply->url().host());
        } else if (!keepBody(reply)) {
            answer.tooLarge = true;
        } else {
            answer.body = m_body;
        }
    } else {
        answer.failure = QStringLiteral("The version check could not reach %1: %2")
                             .arg(reply->url().host(), reply->errorString());
    }
    emit completed(answer);
}

} // namespace gravoc
