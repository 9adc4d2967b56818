#pragma once

#include <QComboBox>

namespace gravoc {

// Lets a drop-down list open with at most that many rows visible and a scroll bar for the rest.
// Some styles (Fusion among them) open a list as a menu holding every row and ignore
// maxVisibleItems; a list-style popup, asked for through the style sheet, honours it in any style.
inline void limitPopupRows(QComboBox* list, int rows)
{
    list->setMaxVisibleItems(rows);
    list->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

} // namespace gravoc
