/*
 * A fixed-size top-level window with one text browser. It shows an effect's HTML page from the
 * resource folder, matched by file name without regard to case, or a plain line when no page
 * matches.
 */
#include "preferences/FXInfoWindow.h"

#include "algorithms/EffectLibrary.h"

#include <QDir>
#include <QTextBrowser>

namespace gravoc {

namespace {

constexpr int ClientWidth = 335;
constexpr int ClientHeight = 480;

} // namespace

tformFXInfo::tformFXInfo(EditorContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_context(context)
{
    setObjectName(QStringLiteral("formFXInfo"));
    setWindowTitle(QStringLiteral("Form1"));
    // Closing this window does not end the application, even when it is the last one visible.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(ClientWidth, ClientHeight);

    WebBrowser1 = new QTextBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setGeometry(8, 8, 319, 464);
    // The pages are the editor's own; a link to the web opens in the user's browser.
    WebBrowser1->setOpenExternalLinks(true);
}

QUrl tformFXInfo::pageForEffect(const QString& effectName)
{
    if (effectName.isEmpty())
        return {};
    const QString wanted =
        EffectLibrary::ResourceNameForEffect(effectName) + QStringLiteral(".html");
    // PageFolder begins with ':', so prefixing "qrc" gives a resource address such as
    // qrc:/fxinfo/delay.html for the entry delay.html.
    const QString folder = QString::fromLatin1(PageFolder);
    // Listing the folder lets a page whose name differs only in case still match; the first match
    // in the listing wins.
    for (const QString& entry : QDir(folder).entryList(QDir::Files)) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return QUrl(QStringLiteral("qrc") + folder + QLatin1Char('/') + entry);
    }
    return {};
}

void tformFXInfo::showEffect(const QString& effectName)
{
    const QUrl page = pageForEffect(effectName);
    if (page.isEmpty()) {
        WebBrowser1->setSource(QUrl());
        // An empty name is worded as "this effect" so the sentence has no gap.
        WebBrowser1->setPlainText(
            QStringLiteral("The editor holds no information about %1.")
                .arg(effectName.isEmpty() ? QStringLiteral("this effect") : effectName));
        return;
    }
    WebBrowser1->setSource(page);
}

} // namespace gravoc
