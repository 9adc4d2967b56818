// The drop-down lists of the settings window as each bordered look draws them: the box's border
// runs whole along its right and bottom edges, and the arrow inside it is whole, in the list's
// text colour (dimmed while the list is disabled).

#include "SettingsSession.h"
#include "preferences/Looks.h"

#include <QApplication>
#include <QImage>
#include <QRegularExpression>

using namespace gravoc;
using namespace gravoc::test;

namespace {

// A declaration of the first rule of the sheet whose selector is exactly that.
QColor sheetColour(const QString& sheet, const QString& selector, const QString& property)
{
    const QRegularExpression rule(
        QStringLiteral("(^|\\n)%1 \\{([^}]*)\\}").arg(QRegularExpression::escape(selector)));
    const QRegularExpressionMatch m = rule.match(sheet);
    if (!m.hasMatch())
        return {};
    const QRegularExpression declaration(
        QStringLiteral("(^|[;\\s])%1:\\s*([^;]+);").arg(QRegularExpression::escape(property)));
    const QRegularExpressionMatch d = declaration.match(m.captured(2));
    return d.hasMatch() ? QColor::fromString(d.captured(2).trimmed()) : QColor();
}

} // namespace

class TestLookCombos : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { qApp->setStyleSheet(QString()); }

    // Look 0 leaves the lists to the platform; the others draw them with a border of their own.
    void listsAreWholeInEveryLook_data()
    {
        QTest::addColumn<int>("look");
        QTest::addColumn<bool>("connected");
        for (int look = 1; look < LookCount; ++look) {
            QTest::addRow("look %d, connected", look) << look << true;
            QTest::addRow("look %d, off line", look) << look << false;
        }
    }
    void listsAreWholeInEveryLook()
    {
        QFETCH(int, look);
        QFETCH(bool, connected);
        Session t(false);
        if (connected)
            t.connect();
        t.openEffect(0);
        const QString sheet = lookStyleSheet(lookResourceName(look)).value();
        qApp->setStyleSheet(sheet);
        TformFXsettings& window = t.s();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The box's border, from the shorthand "border: 1px solid #rrggbb".
        const QRegularExpression solid(
            QStringLiteral("QComboBox \\{[^}]*border: 1px solid (#[0-9a-f]{6});"));
        const QRegularExpressionMatch b = solid.match(sheet);
        QVERIFY(b.hasMatch());
        const QRgb edge = QColor::fromString(b.captured(1)).rgb();
        const QRgb text =
            sheetColour(sheet, QStringLiteral("QComboBox"), QStringLiteral("color")).rgb();
        const QRgb dimmed =
            sheetColour(sheet, QStringLiteral("QComboBox:disabled"), QStringLiteral("color")).rgb();
        const QRgb ground =
            sheetColour(sheet, QStringLiteral("QComboBox"), QStringLiteral("background-color"))
                .rgb();
        const QRgb dimmedGround = sheetColour(sheet, QStringLiteral("QComboBox:disabled"),
                                              QStringLiteral("background-color"))
                                      .rgb();

        const QList<QComboBox*> lists = window.findChildren<QComboBox*>();
        QCOMPARE(lists.size(), 5);
        for (QComboBox* list : lists) {
            QVERIFY(list->isVisible());
            const QString where = QStringLiteral("%1 (%2)").arg(
                list->objectName(), list->isEnabled() ? "enabled" : "disabled");
            const QImage shot = window.grab(QRect(list->mapTo(&window, QPoint(0, 0)), list->size()))
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
            const int w = shot.width();
            const int h = shot.height();
            // The border, clear of its rounded corners, and nothing drawn over it.
            for (int y = 4; y < h - 4; ++y)
                QVERIFY2(shot.pixel(w - 1, y) == (edge | 0xff000000u),
                         qPrintable(QStringLiteral("%1: right edge at %2 is %3")
                                        .arg(where)
                                        .arg(y)
                                        .arg(QColor(shot.pixel(w - 1, y)).name())));
            for (int x = 4; x < w - 4; ++x)
                QVERIFY2(shot.pixel(x, h - 1) == (edge | 0xff000000u),
                         qPrintable(QStringLiteral("%1: bottom edge at %2 is %3")
                                        .arg(where)
                                        .arg(x)
                                        .arg(QColor(shot.pixel(x, h - 1)).name())));
            // The arrow: a triangle nine pixels wide and five high in the list's text colour,
            // inside the border, within the box's right end.
            const QRgb arrow = (list->isEnabled() ? text : dimmed) | 0xff000000u;
            QRect found;
            int pixels = 0;
            for (int y = 1; y < h - 1; ++y) {
                for (int x = w - 20; x < w - 1; ++x) {
                    if (shot.pixel(x, y) == arrow) {
                        ++pixels;
                        found |= QRect(x, y, 1, 1);
                    }
                }
            }
            QVERIFY2(found.size() == QSize(9, 5) && pixels == 9 + 7 + 5 + 3 + 1,
                     qPrintable(QStringLiteral("%1: arrow of %2 pixels in %3x%4")
                                    .arg(where)
                                    .arg(pixels)
                                    .arg(found.width())
                                    .arg(found.height())));
            QVERIFY2(found.top() >= 2 && found.bottom() <= h - 3 && found.right() <= w - 3,
                     qPrintable(where));
            // Around the arrow the list's own background, and no button drawn in it.
            const QRgb behind = (list->isEnabled() ? ground : dimmedGround) | 0xff000000u;
            for (int y = 2; y < h - 2; ++y) {
                for (int x = w - 18; x < w - 2; ++x) {
                    const QRgb p = shot.pixel(x, y);
                    QVERIFY2(p == arrow || p == behind, qPrintable(QStringLiteral("%1: %2 at %3,%4")
                                                                       .arg(where, QColor(p).name())
                                                                       .arg(x)
                                                                       .arg(y)));
                }
            }
        }
    }
};

QTEST_MAIN(TestLookCombos)
#include "tst_look_combos.moc"
