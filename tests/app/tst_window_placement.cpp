// Windows placed beside or below the main window, and the debug console at its designed place,
// open inside the screen's available area, title bar included, wherever the main window is.

#include "EditorFixture.h"
#include "app/PrintConsole.h"
#include "firmware/FirmwareUpgradeWindow.h"
#include "preferences/FXInfoWindow.h"

#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace gravoc;
using test::EditorFixture;

namespace {

enum class Corner { Designed, RightEdge, BottomEdge, BottomRight };

// The main window, shown and moved so that its frame ends 10 pixels short of the given edges.
void placeMain(TformMain& main, Corner corner)
{
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    if (corner == Corner::Designed)
        return;
    const QRect area = main.screen()->availableGeometry();
    const QSize frame = main.frameGeometry().size();
    QPoint at = main.frameGeometry().topLeft();
    if (corner == Corner::RightEdge || corner == Corner::BottomRight)
        at.setX(area.left() + area.width() - frame.width() - 10);
    if (corner == Corner::BottomEdge || corner == Corner::BottomRight)
        at.setY(area.top() + area.height() - frame.height() - 10);
    main.move(at);
    QCOMPARE(main.frameGeometry().topLeft(), at);
}

} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void openedWindowsStayOnScreen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<Corner>("corner");
        const QList<QPair<const char*, Corner>> corners = {
            {"main window at its designed place", Corner::Designed},
            {"main window at the right edge", Corner::RightEdge},
            {"main window at the bottom edge", Corner::BottomEdge},
            {"main window in the bottom-right corner", Corner::BottomRight}};
        for (const char* window : {"settings", "firmware", "effect information", "console"}) {
            for (const auto& [name, corner] : corners)
                QTest::addRow("%s, %s", window, name) << QString::fromLatin1(window) << corner;
        }
    }
    void openedWindowsStayOnScreen()
    {
        QFETCH(QString, window);
        QFETCH(Corner, corner);
        EditorFixture e;
        TformMain& main = e.main();
        placeMain(main, corner);
        const QRect mainFrame = main.frameGeometry();

        // Where the window is meant to go: beside the main window, below it, or for the
        // console its designed place.
        QWidget* opened = nullptr;
        QPoint meant;
        if (window == QLatin1String("settings")) {
            main.algorithms().effetto_cliccato(main.ui().lstEffects->item(0));
            opened = e.windows->formFXsettings.get();
            meant = QPoint(mainFrame.left() + mainFrame.width(), mainFrame.top());
        } else if (window == QLatin1String("firmware")) {
            main.firmware().menuStartFirmwareUpgradeClick();
            opened = e.windows->formFirmwareUpgrade.get();
            meant = QPoint(mainFrame.left(), mainFrame.bottom() + 8);
        } else if (window == QLatin1String("effect information")) {
            // The "?" button is there once an effect is chosen.
            main.algorithms().effetto_cliccato(main.ui().lstEffects->item(0));
            main.ui().btnGetFXInfo->click();
            opened = e.windows->formFXInfo.get();
            meant = QPoint(mainFrame.left(), mainFrame.bottom() + 8);
        } else {
            QTest::keyClick(&main, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
            opened = e.windows->formPrint.get();
            meant = QPoint(1075, 0);
        }
        QVERIFY(opened->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(opened));

        const QRect area = main.screen()->availableGeometry();
        const QRect frame = opened->frameGeometry();
        QVERIFY(frame != opened->geometry()); // the frame is there to be checked
        const QString where = QStringLiteral("frame %1,%2 %3x%4 in %5,%6 %7x%8")
                                  .arg(frame.x())
                                  .arg(frame.y())
                                  .arg(frame.width())
                                  .arg(frame.height())
                                  .arg(area.x())
                                  .arg(area.y())
                                  .arg(area.width())
                                  .arg(area.height());
        QVERIFY2(area.contains(frame), qPrintable(where));
        // Moved no further than needed: on each axis it keeps its place or touches the edge.
        QVERIFY2(frame.left() == meant.x() || frame.right() == area.right(), qPrintable(where));
        QVERIFY2(frame.top() == meant.y() || frame.bottom() == area.bottom(), qPrintable(where));
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
