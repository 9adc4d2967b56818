// The contrast of every text of every look against the background it is drawn on, computed from
// the style sheets the editor carries. Normal text needs 4.5:1; disabled text is exempt.

#include "preferences/Looks.h"

#include <QColor>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <vector>

using namespace gravoc;

namespace {

// The declarations of a style sheet by selector. A selector that appears in several rules, alone
// or in a list, takes the declarations of each in turn, so a later one wins as in Qt.
class SheetRules {
public:
    explicit SheetRules(QString sheet)
    {
        sheet.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"),
                                        QRegularExpression::DotMatchesEverythingOption));
        static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^{}]*)\\}"));
        for (auto m = rule.globalMatch(sheet); m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            QHash<QString, QString> declarations;
            for (const QString& d : match.captured(2).split(u';')) {
                const qsizetype colon = d.indexOf(u':');
                if (colon > 0)
                    declarations.insert(d.left(colon).trimmed(), d.mid(colon + 1).trimmed());
            }
            for (const QString& selector : match.captured(1).split(u','))
                m_rules[selector.simplified()].insert(declarations);
        }
    }

    QString value(const QString& selector, const QString& property) const
    {
        return m_rules.value(selector).value(property);
    }

private:
    QHash<QString, QHash<QString, QString>> m_rules;
};

struct Source {
    const char* selector;
    const char* property;
};

// A text and the background it is drawn on. Each side names the places the sheet may set its
// colour, the most particular first, and the palette role that draws it when the sheet sets none.
struct TextOnBackground {
    const char* name;
    std::vector<Source> text;
    QPalette::ColorRole textRole;
    std::vector<Source> background;
    QPalette::ColorRole backgroundRole;
};

constexpr const char* Fg = "color";
constexpr const char* Bg = "background-color";
constexpr const char* SelFg = "selection-color";
constexpr const char* SelBg = "selection-background-color";
constexpr const char* FirmwareLabel = "QLabel[styleLookup=\"lblFirmwareVersionStyle1\"]";

const std::vector<TextOnBackground>& texts()
{
    using R = QPalette;
    static const std::vector<TextOnBackground> all = {
        {"window text", {{"QWidget", Fg}}, R::WindowText, {{"QWidget", Bg}}, R::Window},
        {"label",
         {{"QLabel", Fg}, {"QWidget", Fg}},
         R::WindowText,
         {{"QLabel", Bg}, {"QWidget", Bg}},
         R::Window},
        {"firmware version label",
         {{FirmwareLabel, Fg}, {"QLabel", Fg}, {"QWidget", Fg}},
         R::WindowText,
         {{FirmwareLabel, Bg}, {"QLabel", Bg}, {"QWidget", Bg}},
         R::Window},
        // The value inside each dial, and the mark of a value the pedal does not hold, are
        // drawn in the dial's text colour on the window's background.
        {"dial readout and mark",
         {{"gravoc--ArcDial", Fg}, {"QWidget", Fg}},
         R::WindowText,
         {{"QWidget", Bg}},
         R::Window},
        {"radio button",
         {{"QRadioButton", Fg}, {"QWidget", Fg}},
         R::WindowText,
         {{"QRadioButton", Bg}, {"QWidget", Bg}},
         R::Window},
        {"check box",
         {{"QCheckBox", Fg}, {"QWidget", Fg}},
         R::WindowText,
         {{"QCheckBox", Bg}, {"QWidget", Bg}},
         R::Window},
        {"tool tip", {{"QToolTip", Fg}}, R::ToolTipText, {{"QToolTip", Bg}}, R::ToolTipBase},
        {"button", {{"QPushButton", Fg}}, R::ButtonText, {{"QPushButton", Bg}}, R::Button},
        {"button under the mouse",
         {{"QPushButton:hover", Fg}, {"QPushButton", Fg}},
         R::ButtonText,
         {{"QPushButton:hover", Bg}, {"QPushButton", Bg}},
         R::Button},
        {"pressed button",
         {{"QPushButton:pressed", Fg}, {"QPushButton", Fg}},
         R::ButtonText,
         {{"QPushButton:pressed", Bg}, {"QPushButton", Bg}},
         R::Button},
        {"effect list", {{"QListWidget", Fg}}, R::Text, {{"QListWidget", Bg}}, R::Base},
        {"selected effect",
         {{"QListWidget::item:selected", Fg}, {"QListWidget", SelFg}},
         R::HighlightedText,
         {{"QListWidget::item:selected", Bg}, {"QListWidget", SelBg}},
         R::Highlight},
        {"console", {{"QPlainTextEdit", Fg}}, R::Text, {{"QPlainTextEdit", Bg}}, R::Base},
        {"selected console text",
         {{"QPlainTextEdit", SelFg}},
         R::HighlightedText,
         {{"QPlainTextEdit", SelBg}},
         R::Highlight},
        {"information page", {{"QTextEdit", Fg}}, R::Text, {{"QTextEdit", Bg}}, R::Base},
        {"drop-down list", {{"QComboBox", Fg}}, R::ButtonText, {{"QComboBox", Bg}}, R::Button},
        {"drop-down list's chosen entry",
         {{"QComboBox", SelFg}},
         R::HighlightedText,
         {{"QComboBox", SelBg}},
         R::Highlight},
        {"open drop-down list",
         {{"QComboBox QAbstractItemView", Fg}},
         R::Text,
         {{"QComboBox QAbstractItemView", Bg}},
         R::Base},
        {"open drop-down list's marked entry",
         {{"QComboBox QAbstractItemView", SelFg}},
         R::HighlightedText,
         {{"QComboBox QAbstractItemView", SelBg}},
         R::Highlight},
        {"menu bar", {{"QMenuBar", Fg}}, R::WindowText, {{"QMenuBar", Bg}}, R::Window},
        {"menu bar's open menu",
         {{"QMenuBar::item:selected", Fg}, {"QMenuBar::item", Fg}, {"QMenuBar", Fg}},
         R::HighlightedText,
         {{"QMenuBar::item:selected", Bg}, {"QMenuBar::item", Bg}, {"QMenuBar", Bg}},
         R::Highlight},
        {"menu", {{"QMenu::item", Fg}, {"QMenu", Fg}}, R::Text, {{"QMenu", Bg}}, R::Base},
        {"menu's marked item",
         {{"QMenu::item:selected", Fg}, {"QMenu::item", Fg}, {"QMenu", Fg}},
         R::HighlightedText,
         {{"QMenu::item:selected", Bg}, {"QMenu::item", Bg}, {"QMenu", Bg}},
         R::Highlight},
        // The bar's percentage is drawn in one colour across the bar, so it lies on the empty
        // groove at the start and on the filled part at the end.
        {"upgrade percentage on the empty bar",
         {{"QProgressBar", Fg}},
         R::Text,
         {{"QProgressBar", Bg}},
         R::Base},
        {"upgrade percentage on the filled bar",
         {{"QProgressBar", Fg}},
         R::Text,
         {{"QProgressBar::chunk", Bg}},
         R::Highlight},
    };
    return all;
}

struct Resolved {
    QColor colour;
    bool fromSheet = false; // false: the platform's palette draws it
};

// The first place that sets the colour; "transparent" lets the one behind show through, and a
// palette() reference is the platform's colour.
Resolved resolve(const SheetRules& rules, const std::vector<Source>& sources,
                 QPalette::ColorRole role)
{
    for (const Source& s : sources) {
        const QString value = rules.value(QLatin1String(s.selector), QLatin1String(s.property));
        if (value.isEmpty() || value == QLatin1String("transparent"))
            continue;
        if (value.startsWith(QLatin1String("palette(")))
            break;
        const QColor colour = QColor::fromString(value);
        if (!colour.isValid())
            qFatal("%s: %s is not a colour", s.selector, qPrintable(value));
        return {colour, true};
    }
    return {QGuiApplication::palette().color(QPalette::Active, role), false};
}

// Relative luminance and contrast ratio as defined for web content accessibility (sRGB).
double luminance(const QColor& c)
{
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace

class TestLookContrast : public QObject {
    Q_OBJECT

private slots:
    // Look 0 keeps the platform's colours except where its sheet sets one; looks 1 to 7 colour
    // every text and background themselves.
    void everyTextIsReadable_data()
    {
        QTest::addColumn<int>("look");
        QTest::addColumn<int>("text");
        for (int look = 0; look < LookCount; ++look) {
            const SheetRules rules(lookStyleSheet(lookResourceName(look)).value_or(QString()));
            for (int t = 0; t < int(texts().size()); ++t) {
                const TextOnBackground& pair = texts()[t];
                const bool set = resolve(rules, pair.text, pair.textRole).fromSheet ||
                                 resolve(rules, pair.background, pair.backgroundRole).fromSheet;
                if (look > 0 || set)
                    QTest::addRow("look %d, %s", look, pair.name) << look << t;
            }
        }
    }
    void everyTextIsReadable()
    {
        QFETCH(int, look);
        QFETCH(int, text);
        const std::optional<QString> sheet = lookStyleSheet(lookResourceName(look));
        QVERIFY(sheet.has_value());
        const SheetRules rules(*sheet);
        const TextOnBackground& pair = texts()[text];
        const Resolved fore = resolve(rules, pair.text, pair.textRole);
        const Resolved back = resolve(rules, pair.background, pair.backgroundRole);
        if (look > 0)
            QVERIFY2(fore.fromSheet && back.fromSheet, "the look leaves a colour to the platform");
        const double ratio = contrast(fore.colour, back.colour);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                              .arg(fore.colour.name(), back.colour.name())
                                              .arg(ratio, 0, 'f', 2)));
    }
};

QTEST_MAIN(TestLookContrast)
#include "tst_look_contrast.moc"
