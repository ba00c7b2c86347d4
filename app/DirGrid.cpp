/*
 * Shows the facts and the channel table of a selected file, and finds a size and a place for the
 * bar that holds them. ShowFileInfo opens the file, clears the old details, writes the new cells,
 * fits the columns and emits InfoShown, also when the file cannot be opened. Cell, CellText and
 * the Set...Cell methods count rows and columns from 1, while Qt's own calls count from 0; both
 * appear side by side here. For the bar, FittingSize measures the filled grid, ControlsOf collects
 * the screen areas to keep clear, and FreeRect searches for a place that avoids them.
 */
#include "app/DirGrid.h"

#include "app/QelApp.h"
#include "views/data/SheetView.h"
#include "document/DataFile.h"
#include "io/FileInfo.h"
#include "platform/Options.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>

#include <algorithm>
#include <vector>

#include <ctime>

namespace {

const char* const kHint =
    "To view file info, select the file in the file tree. To open the file, double-click the file in the file tree.";

// Red is in the lowest byte: 0xFFF8F8 gives red F8, green F8 and blue FF, a very pale blue.
QColor ToQColor(unsigned color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

unsigned AppColor(int index)
{
    const std::vector<std::uint32_t>& table = GetCoreOptions().m_ColorTable;
    if (index >= 0 && index < static_cast<int>(table.size()))
        return table[static_cast<size_t>(index)];
    // Used when the color table is too short: index 10, the header color, stays distinct and the
    // others become white.
    return index == 10 ? 0xFFF8F8u : 0xFFFFFFu;
}

// The columns start this narrow and take the width their texts need: at a
// wider start the ten unit columns of a .plx file would not fit beside the
// control panel on a laptop's screen.
constexpr int kFirstColumnWidth = 100;
constexpr int kColumnWidth = 40;
// Rows of the channel table the bar opens with, below the header fields.
constexpr int kShownRows = 16;

Qt::Alignment Alignment(int align)
{
    const Qt::Alignment h = align == FILEINFO_RIGHT ? Qt::AlignRight : align == FILEINFO_CENTER ? Qt::AlignHCenter
                                                                                               : Qt::AlignLeft;
    return h | Qt::AlignVCenter;
}

} // namespace

CDirGrid::CDirGrid(QWidget* parent) : QTableWidget(kRows, kColumns, parent)
{
    setObjectName(QStringLiteral("FileInfoGrid"));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSize(8);
    setFont(f);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 4);
    // A long file name shows its start and its extension; its tip holds it whole.
    setTextElideMode(Qt::ElideMiddle);
    for (int c = 0; c < kColumns; ++c)
        setColumnWidth(c, c == 0 ? kFirstColumnWidth : kColumnWidth);
    SetHeaderCell(1, 1, QStringLiteral("File Name"), 1, FILEINFO_LEFT);
    SetHeaderCell(2, 1, QStringLiteral("File Size"), 1, FILEINFO_LEFT);
    SetHeaderCell(3, 1, QStringLiteral("File Date"), 1, FILEINFO_LEFT);
    SetHeaderCell(1, 4, QStringLiteral("Comment"), 2, FILEINFO_LEFT);
    SetHeaderCell(2, 4, QStringLiteral("Spike A/D freq."), 2, FILEINFO_LEFT);
    SetHeaderCell(3, 4, QStringLiteral("Duration"), 2, FILEINFO_LEFT);
    // The cells for name, size and date are joined over two columns once, here; ShowFileInfo later
    // changes only their text.
    for (int r = 1; r <= 3; ++r)
        SetPlainCell(r, 2, {}, 2, FILEINFO_RIGHT);
    SetPlainCell(1, 6, {}, 2, FILEINFO_LEFT);
    ClearInfo();
    FitColumns();
}

int CDirGrid::TextWidth(const QString& text) const
{
    // The view draws a cell's text inside the focus frame's margin on each side.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return QFontMetrics(font()).horizontalAdvance(text) + 2 * margin + 4;
}

int CDirGrid::LastUsedRow() const
{
    // m_LastDetailRow counts from 1 and the result from 0. The five header rows always count as
    // used: 0 gives row 4, and 40 gives row 39 if the table has that many.
    return std::min(std::max(m_LastDetailRow, 5), kRows) - 1;
}

int CDirGrid::LastUsedColumn() const
{
    int last = 0;
    for (int r = 0; r <= LastUsedRow(); ++r)
        for (int c = 0; c < kColumns; ++c)
            if (const QTableWidgetItem* cell = item(r, c); cell && !cell->text().isEmpty())
                last = std::max(last, c + std::max(1, columnSpan(r, c)) - 1);
    return last;
}

void CDirGrid::FitColumns()
{
    // Each fit starts again from the narrow widths, so columns widened for one file can shrink for
    // the next.
    std::vector<int> widths(kColumns);
    for (int c = 0; c < kColumns; ++c)
        widths[static_cast<size_t>(c)] = c == 0 ? kFirstColumnWidth : kColumnWidth;
    if (const QWidget* button = cellWidget(4, 0))
        widths[0] = std::max(widths[0], button->sizeHint().width() + 4);
    struct Joined {
        int column, span, need;
    };
    std::vector<Joined> joined;
    for (int r = 0; r <= LastUsedRow(); ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const QTableWidgetItem* cell = item(r, c);
            if (!cell || cell->text().isEmpty())
                continue;
            // The file name takes the room the other values leave: a long
            // name is elided rather than widening the table.
            if (r == 0 && c == 1)
                continue;
            const int span = std::min(std::max(1, columnSpan(r, c)), kColumns - c);
            const int need = TextWidth(cell->text());
            if (span == 1)
                widths[static_cast<size_t>(c)] = std::max(widths[static_cast<size_t>(c)], need);
            else
                joined.push_back({c, span, need});
        }
    }
    // A joined cell that is still short widens its columns alike.
    for (const Joined& j : joined) {
        // The widths are summed afresh for each joined cell, so it profits from what earlier ones
        // added. The missing width is shared out rounded up: 10 pixels over three columns become
        // 4, 3 and 3. The last column takes all that is left, which ends the loop inside the span.
        int have = 0;
        for (int c = j.column; c < j.column + j.span; ++c)
            have += widths[static_cast<size_t>(c)];
        for (int c = j.column, left = j.need - have; left > 0; ++c) {
            const int share = (left + (j.column + j.span - c) - 1) / (j.column + j.span - c);
            widths[static_cast<size_t>(c)] += share;
            left -= share;
        }
    }
    // A hidden column reports a width of 0 and so is set again; the header keeps that width for
    // when the column is shown.
    for (int c = 0; c < kColumns; ++c)
        if (columnWidth(c) != widths[static_cast<size_t>(c)])
            setColumnWidth(c, widths[static_cast<size_t>(c)]);
    // The columns beyond the last one in use would only scroll sideways.
    const int last = LastUsedColumn();
    for (int c = 0; c < kColumns; ++c)
        setColumnHidden(c, c > last);
}

// Makes the item on first use, and the table then owns it. CellText only reads, so it returns an
// empty string for a missing item.
QTableWidgetItem* CDirGrid::Cell(int row, int column)
{
    QTableWidgetItem* cell = item(row - 1, column - 1);
    if (!cell) {
        cell = new QTableWidgetItem();
        setItem(row - 1, column - 1, cell);
    }
    return cell;
}

QString CDirGrid::CellText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row - 1, column - 1);
    return cell ? cell->text() : QString();
}

void CDirGrid::SetHeaderCell(int row, int column, const QString& text, int span, int align)
{
    SetColoredCell(row, column, text, AppColor(10), span, align);
}

void CDirGrid::SetPlainCell(int row, int column, const QString& text, int span, int align)
{
    SetColoredCell(row, column, text, AppColor(19), span, align);
}

void CDirGrid::SetColoredCell(int row, int column, const QString& text, unsigned color, int span, int align)
{
    // A span of 1 must still be set when the cell is joined from earlier, or it would go on
    // covering its neighbors.
    if (span > 1 || columnSpan(row - 1, column - 1) > 1)
        setSpan(row - 1, column - 1, 1, span);
    QTableWidgetItem* cell = Cell(row, column);
    cell->setText(text);
    cell->setBackground(ToQColor(color));
    cell->setTextAlignment(Alignment(align));
}

// Nine columns from column 2 take the hint up to column 10.
void CDirGrid::ShowHint() { SetPlainCell(5, 2, QString::fromLatin1(kHint), 9, FILEINFO_LEFT); }

void CDirGrid::ShowOpenButton(bool shown)
{
    auto* button = qobject_cast<QPushButton*>(cellWidget(4, 0));
    if (!shown) {
        if (button)
            removeCellWidget(4, 0);
        return;
    }
    if (!button) {
        button = new QPushButton(QStringLiteral("Open the File"), this);
        button->setObjectName(QStringLiteral("OpenTheFile"));
        connect(button, &QPushButton::clicked, this, &CDirGrid::OpenCurrentFile);
        setCellWidget(4, 0, button);
    }
}

// Empties the details but not the file name, size and date in column 2, which ShowFileInfo handles
// itself. It also forgets the current path, so a caller that shows a file sets the path
// afterwards.
void CDirGrid::ClearInfo()
{
    m_CurrentPath.clear();
    SetPlainCell(1, 6, {}, 2, FILEINFO_LEFT);
    SetPlainCell(2, 6, {}, 1, FILEINFO_RIGHT);
    SetPlainCell(3, 6, {}, 1, FILEINFO_RIGHT);
    SetPlainCell(5, 1);
    ShowOpenButton(false);
    ShowHint();
    // Only the rows down to the last file's final detail row can hold old text; with
    // m_LastDetailRow at 0 the loop does nothing.
    for (int r = 6; r <= std::min(m_LastDetailRow, kRows); ++r) {
        for (int c = 1; c <= kColumns; ++c) {
            // A join left from the previous file would hide cells that the next file fills.
            if (columnSpan(r - 1, c - 1) > 1)
                setSpan(r - 1, c - 1, 1, 1);
            if (QTableWidgetItem* cell = item(r - 1, c - 1)) {
                cell->setText({});
                cell->setBackground(ToQColor(AppColor(19)));
            }
        }
    }
}

void CDirGrid::ShowFileInfo(const std::string& path, const std::string& displayName)
{
    // Painting is off while the cells change, so half-filled states do not show; both ways out
    // must turn it on again.
    setUpdatesEnabled(false);
    m_CurrentPath.clear();
    CQelFileSource file;
    if (path.empty() || !file.Open(path)) {
        ClearInfo();
        for (int r = 1; r <= 3; ++r)
            Cell(r, 2)->setText({});
        Cell(1, 2)->setToolTip({});
        FitColumns();
        setUpdatesEnabled(true);
        emit InfoShown();
        return;
    }
    Cell(1, 2)->setText(QString::fromStdString(displayName));
    Cell(1, 2)->setToolTip(QString::fromStdString(displayName));
    Cell(2, 2)->setText(QString::fromStdString(FormatFileSizeKB(static_cast<uint64_t>(file.Size()))));
    const QDateTime modified = QFileInfo(QString::fromStdString(path)).lastModified();
    const std::time_t seconds = static_cast<std::time_t>(modified.toSecsSinceEpoch());
    std::tm local{};
    localtime_r(&seconds, &local);
    Cell(3, 2)->setText(QString::fromStdString(FormatFileDate(local)));

    // Must run before m_LastDetailRow takes the new file's value, since that field tells ClearInfo
    // how many old rows to empty.
    ClearInfo();
    FileInfo info;
    ReadFileInfo(path, file, info);
    Cell(1, 6)->setText(QString::fromStdString(info.m_Comment));
    Cell(2, 6)->setText(QString::fromStdString(info.m_Frequency));
    Cell(3, 6)->setText(QString::fromStdString(info.m_Duration));
    for (const FileInfoCell& c : info.m_Cells) {
        const QString text = QString::fromStdString(c.m_Text);
        if (c.m_Look == FileInfoLook::Header)
            SetHeaderCell(c.m_Row, c.m_Column, text, c.m_Span, c.m_Align);
        else if (c.m_Look == FileInfoLook::Colored)
            SetColoredCell(c.m_Row, c.m_Column, text, c.m_Color, c.m_Span, c.m_Align);
        else
            SetPlainCell(c.m_Row, c.m_Column, text, c.m_Span, c.m_Align);
    }
    if (info.m_LastRow > 0)
        m_LastDetailRow = info.m_LastRow;
    // Set only now because ClearInfo emptied it above; OpenCurrentFile does nothing while it is
    // empty.
    m_CurrentPath = path;
    ShowOpenButton(true);
    ShowHint();
    FitColumns();
    setUpdatesEnabled(true);
    emit InfoShown();
}

void CDirGrid::OpenCurrentFile()
{
    if (m_CurrentPath.empty())
        return;
    // The path is copied because a held open may run after another file has been selected.
    const std::string path = m_CurrentPath;
    if (CQelApp* app = CQelApp::Get())
        app->RunOrHold([app, path] { app->OpenDocumentFile(path); });
}

CDirBar::CDirBar(QWidget* parent) : QDockWidget(QStringLiteral("File Info"), parent)
{
    setObjectName(QStringLiteral("File Info"));
    m_Grid = new CDirGrid(this);
    m_Grid->setMinimumSize(260, 120);
    setWidget(m_Grid);
}

QSize CDirBar::FittingSize() const
{
    // Rows 1 to 5 hold the header fields, the table of channels follows.
    int width = 0;
    for (int c = 0; c <= m_Grid->LastUsedColumn(); ++c)
        width += m_Grid->columnWidth(c);
    int height = 0;
    // Five header rows and 16 channel rows make 21 in all. Room for both scroll bars is added
    // below whether or not they are showing.
    for (int r = 0; r < 5 + kShownRows; ++r)
        height += m_Grid->rowHeight(r);
    const int frame = 2 * m_Grid->frameWidth();
    return QSize(width + frame + m_Grid->verticalScrollBar()->sizeHint().width(),
                 height + frame + m_Grid->horizontalScrollBar()->sizeHint().height()) +
           Decoration();
}

QSize CDirBar::Decoration() const
{
    // What the bar's layout puts around the grid: nothing where the window
    // system frames the floating bar, its title and a frame on each side where
    // Qt draws them itself (under X11 window managers).
    QLayout* box = layout();
    if (!box)
        return {};
    for (int i = 0; QLayoutItem* item = box->itemAt(i); ++i)
        if (item->widget() == m_Grid)
            return (box->sizeHint() - item->sizeHint()).expandedTo(QSize(0, 0));
    return {};
}

QRegion CDirBar::ControlsOf(const QMdiArea& work)
{
    QRegion controls;
    const auto add = [&controls](const QWidget* w) {
        // Screen coordinates put controls from different windows into one common region.
        if (w->isVisible())
            controls += QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    };
    // Only the area's own tab bars are taken here; those inside its windows are found by the loop
    // below.
    for (const QTabBar* tabs : work.findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
        add(tabs);
    for (const QMdiSubWindow* window : work.subWindowList()) {
        if (!window->isVisible())
            continue;
        for (const QWidget* w : window->findChildren<QWidget*>()) {
            if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
                qobject_cast<const QTabBar*>(w) || qobject_cast<const QLineEdit*>(w) ||
                qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QScrollBar*>(w))
                add(w);
            else if (const auto* sheet = qobject_cast<const CSheetView*>(w); sheet && sheet->isVisible())
                controls += sheet->ControlRegion();
        }
    }
    return controls;
}

namespace {

constexpr int kPlaceStep = 8;

// Visits the places of a frame inside area, top to bottom, right to left;
// stops when visit returns true.
template <typename Visit>
void VisitPlaces(const QRect& area, const QSize& frame, Visit visit)
{
    // QRect's right edge is left + width - 1, hence the + 1: an area from 0 with width 1000 and a
    // frame of 300 give 700. A frame larger than the area starts at the area's left or top edge
    // and reaches beyond the other side.
    const int lastLeft = std::max(area.left(), area.right() + 1 - frame.width());
    const int lastTop = std::max(area.top(), area.bottom() + 1 - frame.height());
    for (int top = area.top();; top = std::min(top + kPlaceStep, lastTop)) {
        // The last step is cut to the border: from 700 in steps of 8 the places end with 4 and
        // then 0. The border place is therefore tried, and the test for equality below is sure to
        // end the loop.
        for (int left = lastLeft;; left = std::max(left - kPlaceStep, area.left())) {
            if (visit(QRect(QPoint(left, top), frame)))
                return;
            if (left == area.left())
                break;
        }
        if (top == lastTop)
            break;
    }
}

} // namespace

// Returns the largest size that fits somewhere without touching a control, at the first such
// place. If no size fits, the whole frame goes where it covers the least control area.
QRect CDirBar::FreeRect(const QRect& area, const QSize& frame, const QSize& smallest, const QRegion& controls)
{
    // The sizes from the whole frame down to the smallest, largest first.
    const QSize least = smallest.boundedTo(frame);
    std::vector<QSize> sizes;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            // Width and height shrink independently in ten steps: from 600 to 200, step 5 gives
            // 600 - 400 * 5 / 10 = 400. The smallest size was cut to the frame above, so no size
            // exceeds the frame.
            const QSize size(frame.width() - (frame.width() - least.width()) * i / 10,
                             frame.height() - (frame.height() - least.height()) * j / 10);
            if (size.width() > 0 && size.height() > 0)
                sizes.push_back(size);
        }
    // The stable sort keeps the order of creation among equal areas, which puts the wider size
    // first. The products are formed in 64 bits so that they cannot overflow an int.
    std::stable_sort(sizes.begin(), sizes.end(), [](const QSize& a, const QSize& b) {
        return static_cast<long long>(a.width()) * a.height() > static_cast<long long>(b.width()) * b.height();
    });
    for (const QSize& size : sizes) {
        QRect found;
        VisitPlaces(area, size, [&](const QRect& place) {
            if (controls.intersects(place))
                return false;
            found = place;
            return true;
        });
        // Sizes without width or height were left out above, so a null rectangle can only mean
        // that no place was found.
        if (!found.isNull())
            return found;
    }
    QRect best;
    // The value -1 means that no place has been measured yet, so the first one is always taken.
    long long bestCovered = -1;
    VisitPlaces(area, frame, [&](const QRect& place) {
        long long covered = 0;
        // The rectangles of a region do not overlap, so their areas add up to the area covered.
        for (const QRect& r : controls.intersected(place))
            covered += static_cast<long long>(r.width()) * r.height();
        // Only a strictly smaller cover replaces the best, so among equals the topmost and then
        // rightmost place stays.
        if (bestCovered < 0 || covered < bestCovered) {
            bestCovered = covered;
            best = place;
        }
        return false;
    });
    return best;
}
