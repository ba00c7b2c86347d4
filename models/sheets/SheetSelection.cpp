/*
 * Holds a choice of cells as two lists of rectangles: the settled m_Kept and the latest change
 * m_Changing, which waits with its own flags. Apply settles the waiting change before storing a
 * new one, unless the Current flag says the new one replaces it. Readers go through Merged, which
 * combines both lists on a copy, so a drag can grow or shrink without anything having to be
 * undone. Clip trims both lists when the grid gets smaller.
 */
#include "models/sheets/SheetSelection.h"

#include <algorithm>

namespace {

using Rect = CSheetSelection::Rect;

// Puts a range into Rect form: 0 and 0 become 1 to kAll, otherwise the ends are sorted and the
// start is raised to 1. Rows 5 to 2 become 2 to 5; rows -3 to -1 become 1 to -1, which IsEmpty
// rejects in Apply.
Rect FromRange(const SheetRange& range)
{
    Rect r;
    if (range.m_Top == 0 && range.m_Bottom == 0) {
        r.m_Top = 1;
        r.m_Bottom = CSheetSelection::kAll;
    } else {
        r.m_Top = std::max(1, std::min(range.m_Top, range.m_Bottom));
        r.m_Bottom = std::max(range.m_Top, range.m_Bottom);
    }
    if (range.m_Left == 0 && range.m_Right == 0) {
        r.m_Left = 1;
        r.m_Right = CSheetSelection::kAll;
    } else {
        r.m_Left = std::max(1, std::min(range.m_Left, range.m_Right));
        r.m_Right = std::max(range.m_Left, range.m_Right);
    }
    return r;
}

bool IsEmpty(const Rect& r) { return r.m_Top > r.m_Bottom || r.m_Left > r.m_Right; }

bool Intersects(const Rect& a, const Rect& b)
{
    return a.m_Top <= b.m_Bottom && b.m_Top <= a.m_Bottom && a.m_Left <= b.m_Right && b.m_Left <= a.m_Right;
}

// Gives an empty rectangle when a and b do not meet, so callers test Intersects first.
Rect Intersection(const Rect& a, const Rect& b)
{
    return {std::max(a.m_Top, b.m_Top), std::max(a.m_Left, b.m_Left), std::min(a.m_Bottom, b.m_Bottom),
            std::min(a.m_Right, b.m_Right)};
}

// The parts of r outside x (x lies inside r): the rows above and below
// it, then the columns left and right of it.
void AddOutside(const Rect& r, const Rect& x, std::vector<Rect>& out)
{
    // The side pieces span only x's rows, which keeps the four parts disjoint. With r rows 1-10,
    // columns 1-5 and x rows 3-4, columns 2-3, the parts are rows 1-2 and 5-10 at full width, then
    // column 1 and columns 4-5 of rows 3-4. The guards also mean that 1 is never added to kAll.
    if (r.m_Top < x.m_Top)
        out.push_back({r.m_Top, r.m_Left, x.m_Top - 1, r.m_Right});
    if (x.m_Bottom < r.m_Bottom)
        out.push_back({x.m_Bottom + 1, r.m_Left, r.m_Bottom, r.m_Right});
    if (r.m_Left < x.m_Left)
        out.push_back({x.m_Top, r.m_Left, x.m_Bottom, x.m_Left - 1});
    if (x.m_Right < r.m_Right)
        out.push_back({x.m_Top, x.m_Right + 1, x.m_Bottom, r.m_Right});
}

// Takes x out of every rectangle of a list.
void Cut(std::vector<Rect>& list, const Rect& x)
{
    std::vector<Rect> out;
    out.reserve(list.size() + 4);
    for (const Rect& r : list) {
        if (Intersects(r, x))
            AddOutside(r, Intersection(r, x), out);
        else
            out.push_back(r);
    }
    list.swap(out);
}

// Combines other into list: chosen (Select), taken away (Deselect) or
// swapped (Toggle); the rectangles of the result do not overlap.
void Merge(std::vector<Rect>& list, std::vector<Rect> other, unsigned flags)
{
    if (other.empty() || !(flags & (kSheetSelectSelect | kSheetSelectDeselect | kSheetSelectToggle)))
        return;
    // Collected before any cutting, because Cut changes the lists the overlaps are computed from.
    std::vector<Rect> overlaps;
    for (const Rect& a : list)
        for (const Rect& b : other)
            if (Intersects(a, b))
                overlaps.push_back(Intersection(a, b));
    // Overlapping parts of the new rectangles themselves count once.
    std::vector<Rect> added;
    for (const Rect& b : other) {
        std::vector<Rect> piece{b};
        for (const Rect& seen : added)
            Cut(piece, seen);
        added.insert(added.end(), piece.begin(), piece.end());
    }
    // With rows 1-5 chosen and 4-8 toggled, the overlap 4-5 leaves both lists and 1-3 and 6-8
    // remain. With Select it leaves only the old list, giving 1-3 and 4-8.
    for (const Rect& x : overlaps) {
        Cut(list, x);
        if (flags & kSheetSelectToggle)
            Cut(added, x);
    }
    if (!(flags & kSheetSelectDeselect))
        list.insert(list.end(), added.begin(), added.end());
}

} // namespace

void CSheetSelection::Reset()
{
    *this = CSheetSelection();
}

void CSheetSelection::Apply(const std::vector<SheetRange>& ranges, unsigned flags)
{
    if (flags == kSheetSelectNone)
        return;
    if (flags & kSheetSelectClear) {
        m_Kept.clear();
        m_Changing.clear();
    }
    // Must run before m_ChangingFlags is overwritten below: the waiting change is settled by the
    // flags it came with, not by the new ones.
    if (!(flags & kSheetSelectCurrent)) {
        Merge(m_Kept, m_Changing, m_ChangingFlags);
        m_Changing.clear();
    }
    if (flags & (kSheetSelectSelect | kSheetSelectDeselect | kSheetSelectToggle)) {
        m_ChangingFlags = flags;
        m_Changing.clear();
        for (const SheetRange& range : ranges) {
            const Rect r = FromRange(range);
            if (!IsEmpty(r))
                m_Changing.push_back(r);
        }
    }
}

std::vector<CSheetSelection::Rect> CSheetSelection::Merged() const
{
    std::vector<Rect> list = m_Kept;
    Merge(list, m_Changing, m_ChangingFlags);
    return list;
}

bool CSheetSelection::Empty() const { return Merged().empty(); }

bool CSheetSelection::Contains(int row, int col) const
{
    const Rect cell{row, col, row, col};
    for (const Rect& r : Merged())
        if (Intersects(r, cell))
            return true;
    return false;
}

std::vector<SheetRange> CSheetSelection::Ranges(int rows, int cols) const
{
    std::vector<SheetRange> out;
    for (const Rect& r : Merged()) {
        SheetRange range;
        // Only a rectangle that starts at 1 and reaches kAll counts as whole. A column with row 5
        // taken out is left with rows 1-4 and 6-kAll, and in a grid of 30 rows the latter is
        // reported as 6-30.
        const bool wholeColumns = r.m_Top == 1 && r.m_Bottom == kAll;
        const bool wholeRows = r.m_Left == 1 && r.m_Right == kAll;
        if (!wholeColumns) {
            range.m_Top = r.m_Top;
            range.m_Bottom = std::min(r.m_Bottom, rows);
            if (range.m_Top > range.m_Bottom)
                continue;
        }
        if (!wholeRows) {
            range.m_Left = r.m_Left;
            range.m_Right = std::min(r.m_Right, cols);
            if (range.m_Left > range.m_Right)
                continue;
        }
        out.push_back(range);
    }
    return out;
}

void CSheetSelection::Clip(int rows, int cols)
{
    auto clip = [&](std::vector<Rect>& list) {
        std::vector<Rect> kept;
        for (Rect r : list) {
            // Whole columns and rows keep kAll, so they still cover the grid if it grows again; an
            // open end that starts later is cut to a fixed one.
            if (r.m_Bottom != kAll || r.m_Top != 1)
                r.m_Bottom = std::min(r.m_Bottom, rows);
            if (r.m_Right != kAll || r.m_Left != 1)
                r.m_Right = std::min(r.m_Right, cols);
            if (!IsEmpty(r))
                kept.push_back(r);
        }
        list.swap(kept);
    };
    clip(m_Kept);
    clip(m_Changing);
    // One coordinate outside the grid drops both, since row 0 is what marks the cell as absent.
    if (m_AnchorRow > rows || m_AnchorCol > cols)
        m_AnchorRow = m_AnchorCol = 0;
    if (m_CurrentRow > rows || m_CurrentCol > cols)
        m_CurrentRow = m_CurrentCol = 0;
}

void CSheetSelection::SetAnchor(int row, int col)
{
    m_AnchorRow = std::max(row, 0);
    m_AnchorCol = std::max(col, 0);
}

void CSheetSelection::SetCurrent(int row, int col)
{
    m_CurrentRow = std::max(row, 0);
    m_CurrentCol = std::max(col, 0);
}
