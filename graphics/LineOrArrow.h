#pragma once
// The picture of a line style or an arrow head that the style and arrow
// lists and combo cells show, drawn into an item rectangle.

#include "platform/DrawingContext.h"

// Kinds of DrawLineOrArrow.
enum : int { LINE_OR_ARROW_STYLE = 0, LINE_OR_ARROW_HEAD = 1 };

// Kind 0: a black one-pixel line across the middle in pen style index
// (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot). Kind 1: the line with
// arrow head index at its right end (0 none, 1 barbed, 2 triangle, 3 open),
// heads filled black. Other kinds draw nothing. Pen and brush are restored.
void DrawLineOrArrow(IDrawingContext& dc, int index, const CRect& rect, int kind);
