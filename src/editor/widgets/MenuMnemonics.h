#pragma once

#include <QChar>
#include <QString>

class QMenu;
class QMenuBar;

namespace gravoc {

// Mnemonics on menu items: Alt and the menu's letter open a menu, and then one letter chooses an
// item. Every item of a menu gets a letter of its own, also items added later or filled in as the
// menu opens (the preset list, the recent presets, the looks).

// The item's text without its mnemonic mark ("&Load Preset" -> "Load Preset"; "&&" stays one
// "&"; "11 (&A)" -> "11"), and without the shortcut part after a tab: the text as it was before
// giveMnemonics.
QString withoutMnemonic(const QString& text);
// The mnemonic of a text, in lower case; a null QChar when it has none.
QChar mnemonicOf(const QString& text);
// Gives every item of the menu (separators aside) a mnemonic unique within the menu: an item
// keeps the one it has unless an earlier item has it already; one without gets the first free
// initial of its words, else the first free letter or digit of its text (of the name before ": "
// first, when the item shows a value after it), else " (&X)" with a free letter is added to its
// text.
void giveMnemonics(QMenu* menu);
// giveMnemonics on every menu of the bar and its submenus, now and each time one opens.
void keepMnemonics(QMenuBar* bar);

} // namespace gravoc
