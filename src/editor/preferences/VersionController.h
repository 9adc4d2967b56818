#pragma once

#include <QObject>
#include <QString>

class QAction;
class QLabel;
class QTimer;

namespace gravoc {

struct EditorContext;
class VersionCheck;
struct VersionAnswer;

// The Info menu: the editor's version, the one check of the maker's newest version 1000 ms after
// start-up, and the support page.
class VersionController : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QAction* menuAppVersion = nullptr;
        QAction* menuNewAppVersion = nullptr;
        QLabel* lblShowNewVersion = nullptr;
        QTimer* TimerCheckWebVersion = nullptr;
    };

    VersionController(EditorContext& context, const Controls& controls, QObject* parent = nullptr);

    void PrepareVersionCheck();
    void checkmostrecentversiononwebsite();
    void WebRequestCompleted(const VersionAnswer& answer);
    void menuInfoClick();
    void menuSupportClick();

    QString currentAppVersion;
    QString webAppVersion;
    VersionCheck* NetHTTPRequest1 = nullptr;

private:
    EditorContext& m_context;
    Controls m_ui;
};

} // namespace gravoc
