/*
 * Tests the effect information window: its designed size and hidden start, the "?" button on the
 * main window, that a click shows the page and name of the chosen effect, and that every listed
 * effect has a page naming all the knobs' parameters. Each test builds its own EditorFixture, so
 * no window state carries from one test to the next.
 */
#include "EditorFixture.h"
#include "preferences/FXInfoWindow.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

using namespace gravoc;
using test::EditorFixture;

namespace {

// The click goes to the list's viewport at the row's centre, because a list takes mouse input
// through its viewport; the row must already be laid out, so the window is shown first.
void clickRow(QListWidget* list, int row)
{
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

class TestFXInfoWindow : public QObject {
    Q_OBJECT

private slots:
    void theDesignedWindow()
    {
        EditorFixture e;
        tformFXInfo& w = *e.windows->formFXInfo;
        QCOMPARE(w.windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(w.size(), QSize(335, 480));
        QCOMPARE(w.WebBrowser1->geometry(), QRect(8, 8, 319, 464));
        // Built but not shown: the window appears only when "?" is pressed.
        QVERIFY(!w.isVisible());
    }

    // The "?" button shows; it can be pressed once an effect is chosen.
    void theButton()
    {
        EditorFixture e;
        TformMain& m = e.main();
        QVERIFY(m.ui().btnGetFXInfo->isVisibleTo(&m));
        QCOMPARE(m.ui().btnGetFXInfo->text(), QStringLiteral("?"));
        QCOMPARE(m.ui().btnGetFXInfo->geometry(), QRect(161, 179, 22, 22));
        QVERIFY(!m.ui().btnGetFXInfo->isEnabled());
    }

    // A click on "?" shows the page of the selected effect under its name; a second click, with
    // another effect chosen, brings the window back with that effect's name and page.
    void showsThePageOfTheSelectedEffect()
    {
        EditorFixture e;
        TformMain& m = e.main();
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        // Choosing an effect is what enables the button, which theButton finds disabled at start.
        clickRow(m.ui().lstEffects, 0);
        QTest::mouseClick(m.ui().btnGetFXInfo, Qt::LeftButton);
        tformFXInfo& w = *e.windows->formFXInfo;
        QVERIFY(w.isVisible());
        QCOMPARE(w.windowTitle(), QStringLiteral("Gravoc MK3 0004"));
        QCOMPARE(w.WebBrowser1->source(), QUrl(QStringLiteral("qrc:/fxinfo/Gravoc_MK3_0004.html")));
        const QString page = w.WebBrowser1->toPlainText();
        QVERIFY2(page.contains(QStringLiteral("Gravoc MK3 0004")), qPrintable(page));
        QVERIFY(page.contains(QStringLiteral("Control I")));

        // The name is set on the fixture rather than clicked in the list, so the second click
        // shows the page for whatever name the fixture holds, even one that is not listed.
        e.effects.selectedEffectName = QStringLiteral("Plain Cabsim");
        QTest::mouseClick(m.ui().btnGetFXInfo, Qt::LeftButton);
        QVERIFY(w.isVisible());
        QCOMPARE(w.windowTitle(), QStringLiteral("Plain Cabsim"));
        // An effect with no page gets this one sentence, not the page shown before.
        QCOMPARE(w.WebBrowser1->toPlainText(),
                 QStringLiteral("The editor holds no information about Plain Cabsim."));
    }

    // Every effect in the list has its page, and the page names the parameters the knobs take.
    void everyListedEffectHasAPage()
    {
        EditorFixture e;
        QListWidget* list = e.main().ui().lstEffects;
        QVERIFY(list->count() > 0);
        for (int i = 0; i < list->count(); ++i) {
            const QString effect = list->item(i)->text();
            // Checked apart from showEffect, so that an effect without a page is named when the
            // test fails.
            const QUrl page = tformFXInfo::pageForEffect(effect);
            QVERIFY2(!page.isEmpty(), qPrintable(effect));
            tformFXInfo& w = *e.windows->formFXInfo;
            w.showEffect(effect);
            const QString text = w.WebBrowser1->toPlainText();
            for (const char* name :
                 {"Dry", "Sub Mix", "-1 OCT", "-2 OCT", "Wave", "Low Pass", "High Pass", "Attack",
                  "Balance", "Split", "Range", "Input Level", "Wave Clip", "Wave II Level",
                  "Wave II Pitch", "Control I", "Control II", "remote footswitch"})
                QVERIFY2(text.contains(QLatin1String(name)), name);
        }
    }
};

QTEST_MAIN(TestFXInfoWindow)
#include "tst_fxinfo_window.moc"
