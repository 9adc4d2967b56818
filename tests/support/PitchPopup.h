#pragma once

#include "EditorFixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QListWidget>
#include <QTest>

namespace gravoc::test {

// The rows of the pitch list's popup as the user sees them when it opens: wholly shown, and
// shown at all (a row cut by the popup's edge counts in `seen` only).
struct PopupRows {
    int whole = 0;
    int seen = 0;
};

// Opens the shipped effect's settings window and its pitch list, counts the rows shown, and
// closes the list again.
inline PopupRows pitchPopupRows(EditorFixture& e)
{
    PopupRows rows;
    e.main().algorithms().effetto_cliccato(e.main().ui().lstEffects->item(0));
    QComboBox* pitch = e.settings().cmbVariableWavePitch;
    if (!QTest::qWaitForWindowExposed(&e.settings()))
        return rows;
    pitch->showPopup();
    QAbstractItemView* view = pitch->view();
    if (!QTest::qWaitForWindowExposed(view->window()))
        return rows;
    for (int row = 0; row < pitch->count(); ++row) {
        const QRect item = view->visualRect(pitch->model()->index(row, 0));
        rows.whole += view->viewport()->rect().contains(item) ? 1 : 0;
        rows.seen += view->viewport()->rect().intersects(item) ? 1 : 0;
    }
    pitch->hidePopup();
    return rows;
}

} // namespace gravoc::test
