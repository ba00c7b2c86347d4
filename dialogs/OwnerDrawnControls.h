#pragma once
// Controls that draw their items themselves: combo boxes of colours, line
// styles, arrow heads and marker shapes (also as cells of a table), the list
// of line styles or arrow heads of the graph and line pages, a hyperlink
// label, and a list whose horizontal extent follows its widest text.
#include "widgets/MyComboBox.h"
#include "platform/DrawingContext.h"

#include <QLabel>
#include <QListWidget>
#include <QStyledItemDelegate>

#include <functional>
#include <string>
#include <vector>

class QPainter;

// What an owner-drawn item shows.
enum class OwnerDrawnKind {
    Colour,      // the item's colour
    LineStyle,   // a line in pen style = item index
    Arrow,       // a line with arrow head = item index
    MarkerShape, // "None" (item 0) or marker shape item - 1
};

// Draws item index into rect (white background unless a colour item, black
// frame when selected). colour: the colour of a colour item.
void PaintOwnerDrawnItem(QPainter& painter, const QRect& rect, OwnerDrawnKind kind, int index, COLORREF colour,
                         bool selected);

// Item drawing of a combo's list, fixed item height.
class COwnerDrawnItemDelegate : public QStyledItemDelegate {
public:
    COwnerDrawnItemDelegate(OwnerDrawnKind kind, int itemHeight, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    OwnerDrawnKind m_Kind;
    int m_ItemHeight;
};

// A combo cell whose items are drawn: colours (item data = the colour), line
// styles or arrow heads. Its list closing reaches the owner at once (see
// CMyComboBox). Items are 15 pixels high.
class COwnerDrawnComboBox : public CMyComboBox {
public:
    // Colour items: one per colour, item data the colour.
    explicit COwnerDrawnComboBox(const std::vector<COLORREF>& colours, QWidget* parent = nullptr);
    OwnerDrawnKind Kind() const { return m_Kind; }
    // The colour of item i (colour items), else 0.
    COLORREF ItemColour(int i) const;

protected:
    COwnerDrawnComboBox(OwnerDrawnKind kind, int items, int itemHeight, QWidget* parent);
    void paintEvent(QPaintEvent* e) override;

private:
    void Setup(int itemHeight);
    OwnerDrawnKind m_Kind;
};

// Four items 0..3: solid, dash, dot, dash-dot.
class CLineStyleComboBox : public COwnerDrawnComboBox {
public:
    explicit CLineStyleComboBox(QWidget* parent = nullptr);
};

// Four items 0..3: plain line, barbed, triangle, open head.
class CArrowComboBox : public COwnerDrawnComboBox {
public:
    explicit CArrowComboBox(QWidget* parent = nullptr);
};

// Six items: "None" and the five marker shapes; 20-pixel items.
class CGridMarkerComboBox : public COwnerDrawnComboBox {
public:
    explicit CGridMarkerComboBox(QWidget* parent = nullptr);
};

// One item per colour (the 145 colours of the colour table); 20-pixel items.
class CGridColorComboBox : public COwnerDrawnComboBox {
public:
    explicit CGridColorComboBox(const std::vector<COLORREF>& colours, QWidget* parent = nullptr);
};

// A table cell of one owner-drawn kind: the cell's value is the item index
// (as decimal text or a number in the edit role). The cell is drawn like its
// item; editing opens the matching combo, and its close-up writes the choice
// to the model at once and then tells the owner (row, column, index).
class COwnerDrawnCellDelegate : public QStyledItemDelegate {
public:
    COwnerDrawnCellDelegate(OwnerDrawnKind kind, std::vector<COLORREF> colours, QObject* parent = nullptr);
    void SetOwner(std::function<void(int row, int column, int index)> owner) { m_Owner = std::move(owner); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    OwnerDrawnKind m_Kind;
    std::vector<COLORREF> m_Colours;
    std::function<void(int, int, int)> m_Owner;
};

// The list of line styles (kind 0) or arrow heads (kind 1) of the graph and
// line pages; items are drawn, the selected one on grey.
class CMarkerListBox : public QListWidget {
public:
    explicit CMarkerListBox(int kind, QWidget* parent = nullptr);
    int Kind() const { return m_Kind; }
    // Entries "0" .. count - 1 with item data 0 .. count - 1.
    void FillEntries(int count);

private:
    int m_Kind;
};

// Draws one item of a CMarkerListBox (kind 0 styles, 1 arrows).
void PaintMarkerListItem(QPainter& painter, const QRect& rect, int kind, int index, bool selected);

// A label that is a link: blue, purple once visited, red under the mouse,
// underlined, with the hand cursor. A click opens the target (http, https and
// mailto only) and, when that worked, marks the link visited.
class CHLinkCtrl : public QLabel {
public:
    explicit CHLinkCtrl(const QString& text, QWidget* parent = nullptr);
    void SetLink(const std::string& target) { m_Link = target; }
    const std::string& GetLink() const { return m_Link; }
    enum State { kNormal = 0, kVisited = 1, kHover = 2 };
    int GetState() const { return m_State; }
    QColor StateColour() const;
    // Opens the target as a click does; false when it was not opened.
    bool OpenLink();

    // Only http, https and mailto targets are opened.
    static bool IsOpenableLink(const std::string& target);
    // Tests replace the opener (QDesktopServices); it returns success.
    using OpenHook = std::function<bool(const std::string& target)>;
    static void SetOpenHook(OpenHook hook);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void ApplyColour();
    std::string m_Link;
    int m_State = kNormal;
    int m_StateBeforeHover = kNormal;
};

// A list whose horizontal extent is its widest text + 15 border widths: it
// grows on add and insert, is recomputed after a delete, 0 when emptied.
class CHListBox : public QListWidget {
public:
    explicit CHListBox(QWidget* parent = nullptr);
    int AddString(const QString& text);
    int InsertString(int index, const QString& text);
    // The count left, or -1 for a bad index.
    int DeleteString(int index);
    void ResetContent();
    int GetHorizontalExtent() const { return m_Extent; }

private:
    int ExtentOf(const QString& text) const;
    void ApplyExtent();
    int m_Extent = 0;
};
