#pragma once
// Opens the value cell of a row of the parameter grid for typing, as a
// click would, and gives its line edit (null for cells without one).
#include "app/ControlGrid.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

inline QLineEdit* EditGridCell(CControlGrid* grid, int row)
{
    // Editors closed before are gone first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    grid->setCurrentIndex(grid->CellIndex(row, 2));
    if (!grid->IsEditing())
        grid->edit(grid->CellIndex(row, 2));
    auto* edit = grid->viewport()->findChild<QLineEdit*>();
    if (edit) {
        edit->setFocus();
        edit->selectAll();
    }
    return edit;
}
