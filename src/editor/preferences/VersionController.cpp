// The Info menu: the editor's own version, the one check of the maker's newest version, and the
// support page.

#include "preferences/VersionController.h"

#include "base/DebugLog.h"
#include "base/EditorError.h"
#include "base/Prompts.h"
#include "context/EditorContext.h"
#include "context/ErrorHandler.h"
#include "preferences/VersionCheck.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QTimer>

namespace gravoc {

VersionController::VersionController(EditorContext& context, const Controls& controls,
                                     QObject* parent)
    : QObject(parent), m_context(context), m_ui(controls)
{
}

void VersionController::PrepareVersionCheck()
{
    if (!NetHTTPRequest1) {
        NetHTTPRequest1 = new VersionCheck(this);
        NetHTTPRequest1->setObjectName(QStringLiteral("NetHTTPRequest1"));
        connect(NetHTTPRequest1, &VersionCheck::completed, this,
                [this](const VersionAnswer& answer) {
                    runGuarded(m_context.prompts, [this, &answer] { WebRequestCompleted(answer); });
                });
    }
    m_ui.TimerCheckWebVersion->start();
    currentAppVersion = GetAppVersionText();
    m_ui.menuAppVersion->setText(m_ui.menuAppVersion->text() + u' ' + currentAppVersion);
}

void VersionController::checkmostrecentversiononwebsite()
{
    m_ui.TimerCheckWebVersion->stop(); // the check never repeats
    const MakerSite site = makerSite(m_context.webHost);
    if (!site.isSet()) {
        if (!site.refusal.isEmpty())
            m_context.log.PrintToConsole(site.refusal);
        m_context.log.PrintToConsole(
            QStringLiteral("Version check is off: no web host is set for this editor."));
        return;
    }
    // The answer arrives in WebRequestCompleted; the editor stays usable meanwhile.
    NetHTTPRequest1->start(versionEndpointUrl(site));
}

void VersionController::WebRequestCompleted(const VersionAnswer& answer)
{
    // A request that could not be made at all (no connection, unknown host, no answer within the
    // bound, an answer that broke off) leaves through the general error handler; the Info menu
    // keeps its text.
    if (!answer.answered)
        throw EditorError(answer.failure);
    if (answer.statusCode == 200) {
        // Only a version is shown and compared; anything else (a web page, a long answer) leaves
        // the Info menu and the notice as they were.
        const QString version = answer.tooLarge ? QString() : versionInAnswer(answer.body);
        if (version.isEmpty()) {
            m_context.log.PrintToConsole(QStringLiteral("no version in the answer"));
            return;
        }
        webAppVersion = version;
    } else {
        m_context.prompts.showMessage(QStringLiteral("Error: ") + answer.statusText);
        m_context.log.PrintToConsole(QStringLiteral("wew"));
    }
    // What the endpoint said, in the Info menu (after an error status the item ends in its
    // blank, or in the version of an earlier answer).
    m_ui.menuNewAppVersion->setText(m_ui.menuNewAppVersion->text() + u' ' + webAppVersion);
    if (isNewerVersion(webAppVersion, currentAppVersion))
        m_ui.lblShowNewVersion->setText(QStringLiteral("New version available!"));
}

void VersionController::menuInfoClick()
{
    m_context.log.PrintToConsole(QStringLiteral("current app version: ") + currentAppVersion);
}

void VersionController::menuSupportClick()
{
    const MakerSite site = makerSite(m_context.webHost);
    if (!site.isSet()) {
        if (!site.refusal.isEmpty())
            m_context.log.PrintToConsole(site.refusal);
        m_context.log.PrintToConsole(
            QStringLiteral("Support: no web host is set for this editor, so no page was opened."));
        return;
    }
    QDesktopServices::openUrl(supportPageUrl(site));
}

} // namespace gravoc
