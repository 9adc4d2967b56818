#include "widgets/MenuMnemonics.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace gravoc {

namespace {

// The position of the mnemonic mark in the text, or -1. "&&" is a literal "&".
qsizetype mnemonicMark(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        if (text[i + 1] == QLatin1Char('\t'))
            return -1;
        return i;
    }
    return -1;
}

// The label part of an item's text: the shortcut shown after a tab is not part of it.
qsizetype labelLength(const QString& text)
{
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text.size() : tab;
}

bool usable(QChar c)
{
    return c.isLetterOrNumber() && c.unicode() < 128;
}

} // namespace

QString withoutMnemonic(const QString& text)
{
    QString label = text.left(labelLength(text));
    // A letter added in brackets goes with its brackets.
    const qsizetype n = label.size();
    if (n >= 5 && label.endsWith(QLatin1Char(')')) && label[n - 3] == QLatin1Char('&') &&
        label.mid(n - 5, 2) == QLatin1String(" ("))
        return label.left(n - 5).replace(QStringLiteral("&&"), QStringLiteral("&"));
    const qsizetype mark = mnemonicMark(label);
    if (mark >= 0)
        label.remove(mark, 1);
    return label.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

QChar mnemonicOf(const QString& text)
{
    const qsizetype mark = mnemonicMark(text);
    return mark < 0 ? QChar() : text[mark + 1].toLower();
}

void giveMnemonics(QMenu* menu)
{
    QSet<QChar> taken;
    QList<QAction*> without;
    for (QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        QString text = item->text();
        const QChar letter = mnemonicOf(text);
        if (!letter.isNull() && !taken.contains(letter)) {
            taken.insert(letter);
            continue;
        }
        if (!letter.isNull()) { // an earlier item has it: this one gets another
            text.remove(mnemonicMark(text), 1);
            item->setText(text);
        }
        without << item;
    }
    for (QAction* item : without) {
        const QString text = item->text();
        const qsizetype length = labelLength(text);
        // An item that shows a value after its name ("Serial Number: GVC3SIM01") takes its letter
        // from the name when it can, never from a path or a number that changes.
        const qsizetype colon = text.left(length).indexOf(QStringLiteral(": "));
        qsizetype chosen = -1;
        for (const qsizetype end : {colon < 0 ? length : colon, length}) {
            // The initials first, then any letter or digit.
            for (qsizetype i = 0; i < end && chosen < 0; ++i) {
                const bool initial = i == 0 || !text[i - 1].isLetterOrNumber();
                if (initial && usable(text[i]) && !taken.contains(text[i].toLower()))
                    chosen = i;
            }
            for (qsizetype i = 0; i < end && chosen < 0; ++i) {
                if (usable(text[i]) && !taken.contains(text[i].toLower()))
                    chosen = i;
            }
            if (chosen >= 0)
                break;
        }
        if (chosen >= 0) {
            // Any "&" already in the label is a literal one.
            QString marked = text;
            marked.insert(chosen, QLatin1Char('&'));
            item->setText(marked);
            taken.insert(text[chosen].toLower());
            continue;
        }
        for (const QChar c : QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
            if (taken.contains(c.toLower()))
                continue;
            item->setText(text.left(length) + QStringLiteral(" (&%1)").arg(c) + text.mid(length));
            taken.insert(c.toLower());
            break;
        }
    }
}

namespace {

void keepMenuMnemonics(QMenu* menu)
{
    if (menu->property("gravocMnemonicsKept").toBool())
        return;
    menu->setProperty("gravocMnemonicsKept", true);
    giveMnemonics(menu);
    // Items come and go and change their texts: the letters are given again as the menu opens,
    // after the menu's own handlers have filled it (they were connected first).
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        giveMnemonics(menu);
        for (QAction* item : menu->actions()) {
            if (QMenu* sub = item->menu())
                keepMenuMnemonics(sub);
        }
    });
    for (QAction* item : menu->actions()) {
        if (QMenu* sub = item->menu())
            keepMenuMnemonics(sub);
    }
}

} // namespace

void keepMnemonics(QMenuBar* bar)
{
    for (QAction* title : bar->actions()) {
        if (QMenu* menu = title->menu())
            keepMenuMnemonics(menu);
    }
}

} // namespace gravoc
