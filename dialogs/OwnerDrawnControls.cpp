/*
 * Paints combo items, table cells and list rows as colour swatches, line samples, arrows or marker
 * shapes, and adds a hyperlink label and a list that scrolls sideways. PaintOwnerDrawnItem is
 * shared by the popup delegate, the closed combo and the table cells, so a value looks alike in
 * all three. For lines, arrows and markers the index itself is the value; a colour arrives
 * separately as a COLORREF. In a table the cell stores the index, and its editor is a combo that
 * commits as soon as a choice is made.
 */
#include "dialogs/OwnerDrawnControls.h"

#include "graphics/LineOrArrow.h"
#include "graphics/MarkerPolygon.h"
#include "qtplatform/QtDrawingContext.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStylePainter>
#include <QUrl>

namespace {

CRect ToCRect(const QRect& r)
{
    // CRect's right and bottom lie one past the last pixel, whereas QRect::right() is the last
    // pixel itself. With left 10 and width 20, right() gives 29 and this gives 30.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void FrameSelected(QPainter& painter, const QRect& rect)
{
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // A one pixel pen draws an outline one pixel wider and higher than its rectangle; the
    // adjustment keeps the frame inside the item.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

CHLinkCtrl::OpenHook& LinkHook()
{
    // One hook serves all links. It is empty until SetOpenHook is called, and OpenLink then uses
    // the desktop's handler.
    static CHLinkCtrl::OpenHook hook;
    return hook;
}

constexpr int kComboItemHeight = 15;
constexpr int kGridItemHeight = 20;

} // namespace

void PaintOwnerDrawnItem(QPainter& painter, const QRect& rect, OwnerDrawnKind kind, int index, COLORREF colour,
                         bool selected)
{
    // Delegates share the view's painter, so pen and brush changes made here must not reach the
    // next item.
    painter.save();
    switch (kind) {
    case OwnerDrawnKind::Colour: painter.fillRect(rect, ToQColor(colour)); break;
    case OwnerDrawnKind::LineStyle:
    case OwnerDrawnKind::Arrow: {
        painter.fillRect(rect, Qt::white);
        CQtDrawingContext dc(painter);
        const CRect r = ToCRect(rect);
        DrawLineOrArrow(dc, index, {r.left + 5, r.top, r.right - 5, r.bottom},
                        kind == OwnerDrawnKind::Arrow ? LINE_OR_ARROW_HEAD : LINE_OR_ARROW_STYLE);
        break;
    }
    case OwnerDrawnKind::MarkerShape: {
        painter.fillRect(rect, Qt::white);
        // A negative index, meaning no choice, is drawn like entry 0, "None".
        const int item = index < 0 ? 0 : index;
        if (item == 0) {
            painter.setPen(Qt::black);
            painter.drawText(rect.adjusted(0, 1, 0, 0), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("None"));
        } else {
            CQtDrawingContext dc(painter);
            const int h = rect.height();
            const int c = rect.left() + rect.width() / 2;
            // Half the marker's width. For a height of 20 this is 7, so the marker is 14 wide, and
            // 14 high from top + 2 to top + 16.
            const int g = (h - 6) / 2;
            const CPen oldPen = dc.SelectPen({PenStyle::Solid, 1, 0});
            const CBrush oldBrush = dc.SelectBrush({false, 0});
            // Entry 0 is "None", so entry 1 is polygon 0.
            DrawMarkerPolygon(dc, item - 1, c - g, rect.top() + 2, c + g, rect.top() + h - 4);
            dc.SelectBrush(oldBrush);
            dc.SelectPen(oldPen);
        }
        break;
    }
    }
    // Drawn last, as the fills above would cover it.
    if (selected) FrameSelected(painter, rect);
    painter.restore();
}

// ---- Item delegate of the combo lists

COwnerDrawnItemDelegate::COwnerDrawnItemDelegate(OwnerDrawnKind kind, int itemHeight, QObject* parent)
    : QStyledItemDelegate(parent), m_Kind(kind), m_ItemHeight(itemHeight)
{
}

void COwnerDrawnItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    // Qt::UserRole holds the colour in a colour combo and just the row number in the other kinds,
    // where the painter ignores it. What is drawn there depends on the row, so the items must stay
    // in value order.
    const COLORREF colour = index.data(Qt::UserRole).toUInt();
    PaintOwnerDrawnItem(*painter, option.rect, m_Kind, index.row(), colour,
                        (option.state & QStyle::State_Selected) != 0);
}

QSize COwnerDrawnItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return {QStyledItemDelegate::sizeHint(option, index).width(), m_ItemHeight};
}

// ---- Combo boxes

COwnerDrawnComboBox::COwnerDrawnComboBox(const std::vector<COLORREF>& colours, QWidget* parent)
    : CMyComboBox(parent), m_Kind(OwnerDrawnKind::Colour)
{
    // The colour is kept as a uint in the item data, where the delegate and ItemColour read it
    // back. The item text is just the row number.
    for (size_t i = 0; i < colours.size(); ++i) addItem(QString::number(i), QVariant::fromValue(uint(colours[i])));
    Setup(kComboItemHeight);
}

COwnerDrawnComboBox::COwnerDrawnComboBox(OwnerDrawnKind kind, int items, int itemHeight, QWidget* parent)
    : CMyComboBox(parent), m_Kind(kind)
{
    for (int i = 0; i < items; ++i) addItem(QString::number(i), QVariant::fromValue(uint(i)));
    Setup(itemHeight);
}

void COwnerDrawnComboBox::Setup(int itemHeight)
{
    setItemDelegate(new COwnerDrawnItemDelegate(m_Kind, itemHeight, this));
    setMinimumHeight(itemHeight + 4);
    setMinimumWidth(70);
}

COLORREF COwnerDrawnComboBox::ItemColour(int i) const
{
    // Returns 0 for the other kinds as well, since their item data is a row number and not a
    // colour.
    if (m_Kind != OwnerDrawnKind::Colour || i < 0 || i >= count()) return 0;
    return itemData(i).toUInt();
}

void COwnerDrawnComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // Text and icon are blanked so that the item's number does not show. The style draws the box
    // and its arrow, then the current item is painted one pixel inside the edit field; without a
    // current item the field stays as the style left it.
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() >= 0)
        PaintOwnerDrawnItem(painter, field.adjusted(1, 1, -1, -1), m_Kind, currentIndex(), ItemColour(currentIndex()),
                            false);
}

CLineStyleComboBox::CLineStyleComboBox(QWidget* parent)
    : COwnerDrawnComboBox(OwnerDrawnKind::LineStyle, 4, kComboItemHeight, parent)
{
}

CArrowComboBox::CArrowComboBox(QWidget* parent) : COwnerDrawnComboBox(OwnerDrawnKind::Arrow, 4, kComboItemHeight, parent)
{
}

CGridMarkerComboBox::CGridMarkerComboBox(QWidget* parent)
    : COwnerDrawnComboBox(OwnerDrawnKind::MarkerShape, 6, kGridItemHeight, parent)
{
}

CGridColorComboBox::CGridColorComboBox(const std::vector<COLORREF>& colours, QWidget* parent)
    : COwnerDrawnComboBox(colours, parent)
{
    // The base constructor has already run Setup with a height of 15. This replaces the delegate
    // to get popup rows of 20, while the minimum height of 15 + 4 = 19 stays.
    setItemDelegate(new COwnerDrawnItemDelegate(OwnerDrawnKind::Colour, kGridItemHeight, this));
}

// ---- Table cells

COwnerDrawnCellDelegate::COwnerDrawnCellDelegate(OwnerDrawnKind kind, std::vector<COLORREF> colours, QObject* parent)
    : QStyledItemDelegate(parent), m_Kind(kind), m_Colours(std::move(colours))
{
}

QWidget* COwnerDrawnCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                               const QModelIndex& index) const
{
    COwnerDrawnComboBox* combo = nullptr;
    switch (m_Kind) {
    case OwnerDrawnKind::Colour: combo = new CGridColorComboBox(m_Colours, parent); break;
    case OwnerDrawnKind::LineStyle: combo = new CLineStyleComboBox(parent); break;
    case OwnerDrawnKind::Arrow: combo = new CArrowComboBox(parent); break;
    case OwnerDrawnKind::MarkerShape: combo = new CGridMarkerComboBox(parent); break;
    }
    // Row and column are copied because a QModelIndex should not be kept beyond the call, and the
    // callback runs later.
    const int row = index.row();
    const int column = index.column();
    // createEditor is const, but the callback has to emit a signal of this delegate.
    auto* self = const_cast<COwnerDrawnCellDelegate*>(this);
    // On commitData the view calls setModelData with this combo, so m_Owner already finds the new
    // value in the model. The callback is held by the combo it captures and ends with it.
    combo->SetOwner([self, combo, row, column](int) {
        // The choice reaches the model at once, then the owner.
        emit self->commitData(combo);
        if (self->m_Owner) self->m_Owner(row, column, combo->currentIndex());
    });
    return combo;
}

void COwnerDrawnCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = static_cast<COwnerDrawnComboBox*>(editor);
    const int value = index.data(Qt::EditRole).toInt();
    // A value the combo does not offer selects nothing.
    combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
}

void COwnerDrawnCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = static_cast<COwnerDrawnComboBox*>(editor);
    // The index is stored as text, which toInt turns back into a number in setEditorData and
    // paint. With nothing selected, the cell gets 0.
    model->setData(index, QString::number(combo->currentIndex() < 0 ? 0 : combo->currentIndex()), Qt::EditRole);
}

void COwnerDrawnCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const int value = index.data(Qt::EditRole).toInt();
    // For colour cells the value is a position in m_Colours; outside the list the colour is 0,
    // which is black.
    const COLORREF colour =
        value >= 0 && value < static_cast<int>(m_Colours.size()) ? m_Colours[static_cast<size_t>(value)] : 0;
    // Passes the cell's value as the index, unlike the popup delegate, which passes the row.
    // Selection is not marked by a frame here.
    PaintOwnerDrawnItem(*painter, option.rect.adjusted(1, 1, -1, -1), m_Kind, value, colour, false);
}

QSize COwnerDrawnCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // 24 pixels, the same as the minimum height of the marker combo, which is 20 + 4, so that
    // editor fits the row.
    return {QStyledItemDelegate::sizeHint(option, index).width(), kGridItemHeight + 4};
}

// ---- List of line styles or arrow heads

namespace {

// Draws a list row through PaintMarkerListItem, with the row number as the style or arrow to show;
// m_Kind tells which of the two.
class CMarkerListDelegate : public QStyledItemDelegate {
public:
    CMarkerListDelegate(int kind, QObject* parent) : QStyledItemDelegate(parent), m_Kind(kind) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        PaintMarkerListItem(*painter, option.rect, m_Kind, index.row(), (option.state & QStyle::State_Selected) != 0);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 16};
    }

private:
    int m_Kind;
};

} // namespace

void PaintMarkerListItem(QPainter& painter, const QRect& rect, int kind, int index, bool selected)
{
    painter.save();
    // Selection shows as a grey background here, not as the black frame of PaintOwnerDrawnItem, so
    // it has to be filled before the line is drawn.
    painter.fillRect(rect, selected ? QColor(128, 128, 128) : QColor(Qt::white));
    CQtDrawingContext dc(painter);
    const CRect r = ToCRect(rect);
    DrawLineOrArrow(dc, index, {r.left + 4, r.top, r.right - 4, r.bottom}, kind);
    painter.restore();
}

CMarkerListBox::CMarkerListBox(int kind, QWidget* parent) : QListWidget(parent), m_Kind(kind)
{
    // A view does not take ownership of its delegate; the parent passed here deletes it with the
    // list.
    setItemDelegate(new CMarkerListDelegate(kind, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void CMarkerListBox::FillEntries(int count)
{
    clear();
    for (int i = 0; i < count; ++i) {
        // Giving the list as parent appends the item and makes the list its owner. The number
        // stored in the item equals its row, which the delegate draws from, so sorting or moving
        // items would make the two disagree.
        auto* item = new QListWidgetItem(QString::asprintf("%d", i), this);
        item->setData(Qt::UserRole, i);
    }
}

// ---- Hyperlink

CHLinkCtrl::CHLinkCtrl(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    ApplyColour();
}

QColor CHLinkCtrl::StateColour() const
{
    switch (m_State) {
    case kVisited: return QColor(128, 0, 128);
    case kHover: return QColor(255, 0, 0);
    default: return QColor(0, 0, 255);
    }
}

void CHLinkCtrl::ApplyColour()
{
    // The label draws its text from the palette, so this has to follow a change of m_State or the
    // old colour remains.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, StateColour());
    setPalette(p);
}

bool CHLinkCtrl::IsOpenableLink(const std::string& target)
{
    // In strict mode a malformed target is invalid; the tolerant mode would try to repair it.
    const QUrl url(QString::fromStdString(target), QUrl::StrictMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    // A mail link has no host; its address is the path, so a bare "mailto:" is refused. The line
    // below demands a host for http and https, and other schemes, or none at all, are refused.
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

void CHLinkCtrl::SetOpenHook(OpenHook hook)
{
    LinkHook() = std::move(hook);
}

bool CHLinkCtrl::OpenLink()
{
    // Leaves before the cursor changes, so a refused link has no visible effect.
    if (!IsOpenableLink(m_Link)) return false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened = LinkHook() ? LinkHook()(m_Link)
                                   : QDesktopServices::openUrl(QUrl(QString::fromStdString(m_Link), QUrl::StrictMode));
    // Override cursors form a stack, so the restore stands before the check of the result and also
    // runs when opening failed.
    QGuiApplication::restoreOverrideCursor();
    if (!opened) return false;
    // Under the mouse the link stays red and just the remembered state changes. An unvisited link
    // goes blue, red on entering, still red after the click, and purple when the mouse leaves.
    // Setting m_State here would end the hover colour early.
    if (m_State == kHover)
        m_StateBeforeHover = kVisited;
    else
        m_State = kVisited;
    ApplyColour();
    return true;
}

void CHLinkCtrl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) OpenLink();
    QLabel::mousePressEvent(e);
}

void CHLinkCtrl::enterEvent(QEnterEvent* e)
{
    // Without this test a second enter event would remember kHover as the earlier state, and
    // leaving could not bring back the real one.
    if (m_State != kHover) {
        m_StateBeforeHover = m_State;
        m_State = kHover;
        ApplyColour();
    }
    QLabel::enterEvent(e);
}

void CHLinkCtrl::leaveEvent(QEvent* e)
{
    if (m_State == kHover) {
        m_State = m_StateBeforeHover;
        ApplyColour();
    }
    QLabel::leaveEvent(e);
}

// ---- List with horizontal extent

CHListBox::CHListBox(QWidget* parent) : QListWidget(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

int CHListBox::ExtentOf(const QString& text) const
{
    // 15 border widths of one pixel beside the text.
    return QFontMetrics(font()).horizontalAdvance(text) + 15;
}

// Goes through all rows because one wider text changes the width of the earlier ones too. m_Extent
// has to be up to date before the call.
void CHListBox::ApplyExtent()
{
    // Items as wide as the widest text, so the view scrolls that far.
    for (int i = 0; i < count(); ++i) item(i)->setSizeHint(QSize(m_Extent, fontMetrics().height() + 2));
}

int CHListBox::AddString(const QString& text)
{
    addItem(text);
    m_Extent = std::max(m_Extent, ExtentOf(text));
    ApplyExtent();
    return count() - 1;
}

int CHListBox::InsertString(int index, const QString& text)
{
    // An index out of range appends: with 3 rows, both -1 and 7 become 3. The row really used is
    // returned.
    if (index < 0 || index > count()) index = count();
    insertItem(index, text);
    m_Extent = std::max(m_Extent, ExtentOf(text));
    ApplyExtent();
    return index;
}

int CHListBox::DeleteString(int index)
{
    if (index < 0 || index >= count()) return -1;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete takeItem(index);
    // The widest text may be the one removed, so the maximum is found anew. With texts of 40, 90
    // and 60 pixels the extent is 105; without the 90 it becomes 75.
    m_Extent = 0;
    for (int i = 0; i < count(); ++i) m_Extent = std::max(m_Extent, ExtentOf(item(i)->text()));
    ApplyExtent();
    // The number of rows left, so 0 means that the list is now empty; -1 above means that nothing
    // was removed.
    return count();
}

void CHListBox::ResetContent()
{
    clear();
    // Otherwise the next AddString would still use the width of the texts just cleared.
    m_Extent = 0;
}
