/*
 * Moves values between caller-owned fields and the controls of a tabbed modal dialog, and runs the
 * colour and font choosers that its pages use. Pages record bindings in order; InitPages lets each
 * page prepare itself and then loads its controls, while leaving a tab or pressing OK calls
 * OnKillActive, which by default reads the controls back through Exchange. A refusal stops the
 * read and travels up as false, which holds the tab or keeps the sheet open. Bindings keep raw
 * pointers, so fields must outlive their use by the page. The two dialog hooks are static and
 * shared by all callers.
 */
#include "widgets/PropertySheet.h"

#include "models/ElementPageModel.h"
#include "qtplatform/MessageBox.h"
#include "widgets/DialogSizing.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A page's place in the sheet: as large as the page asks, scrolling when the
// screen leaves the sheet less room, so that the sheet's buttons stay in
// view.
class CPageScroller : public QScrollArea {
public:
    explicit CPageScroller(CPropertyPage* page)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        // The scroll area takes ownership of the page, so a page is deleted along with its tab.
        setWidget(page);
    }
    // Replaces the stock hint, which Qt caps at a size based on the font height; with that cap
    // long pages would scroll even on a screen with room for them.
    QSize sizeHint() const override
    {
        const QWidget* page = widget();
        const QSize wanted = page ? page->sizeHint().expandedTo(page->minimumSizeHint()) : QSize(0, 0);
        const int frame = 2 * frameWidth();
        return wanted + QSize(frame, frame);
    }
    // The low floor lets the sheet shrink and the page scroll. A page that asks for 100 by 300
    // gets a minimum of 100 by 80, never more than it wants.
    QSize minimumSizeHint() const override { return QSize(120, 80).boundedTo(sizeHint()); }
};

// Built on first use, so a hook can be set without regard to the order of static initialisation.
CColorButton::DialogHook& ColorHook()
{
    static CColorButton::DialogHook hook;
    return hook;
}

FontDialogHook& FontHook()
{
    static FontDialogHook hook;
    return hook;
}

} // namespace

// ---- Colour and menu buttons

CColorButton::CColorButton(int id, QWidget* parent) : QPushButton(parent), m_Id(id)
{
    setMinimumWidth(60);
    // Enter stays OK even while the button has the focus.
    setAutoDefault(false);
    UpdateSwatch();
    connect(this, &QPushButton::clicked, this, &CColorButton::ChooseColor);
}

void CColorButton::SetColor(COLORREF color)
{
    // Only the three colour bytes are kept: 0xFF0000FF is stored as 0x0000FF.
    m_Color = color & 0xFFFFFF;
    UpdateSwatch();
}

void CColorButton::ChooseColor()
{
    // The choosers work on a copy, so Cancel leaves the shown colour alone even if a hook has
    // written to its argument.
    COLORREF chosen = m_Color;
    if (ColorHook()) {
        if (!ColorHook()(chosen)) return;
    } else {
        const QColor c = QColorDialog::getColor(ToQColor(m_Color), this);
        if (!c.isValid()) return;
        chosen = FromQColor(c);
    }
    SetColor(chosen);
    // Sent after the member and the swatch have changed, and also when the user confirms the same
    // colour again.
    emit ColorChosen(m_Id, m_Color);
}

void CColorButton::SetDialogHook(DialogHook hook)
{
    ColorHook() = std::move(hook);
}

void CColorButton::UpdateSwatch()
{
    QPixmap swatch(36, 14);
    swatch.fill(ToQColor(m_Color));
    QPainter p(&swatch);
    p.setPen(Qt::black);
    // A one-pixel outline reaches one pixel past the given width and height, so 35 by 13 frames
    // the 36 by 14 swatch exactly.
    p.drawRect(0, 0, swatch.width() - 1, swatch.height() - 1);
    // Painting has to end before the pixmap is shared with the icon.
    p.end();
    setIcon(QIcon(swatch));
    setIconSize(swatch.size());
}

CMenuButton::CMenuButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setAutoDefault(false);
}

void SetFontDialogHook(FontDialogHook hook)
{
    FontHook() = std::move(hook);
}

bool RunFontDialog(QFont& font, QWidget* parent)
{
    // A hook works directly on the caller's font; the dialog's result is copied only after OK.
    if (FontHook()) return FontHook()(font);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok) font = chosen;
    return ok;
}

bool ChangeFontFields(QWidget* parent, FontSpec& spec)
{
    QFont font(MapFontFace(spec.face));
    // Qt accepts only point sizes above zero, so a font without a size starts at 8.
    font.setPointSizeF(spec.size > 0.0 ? spec.size : 8.0);
    font.setWeight(spec.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(spec.italic != 0);
    font.setUnderline(spec.underline != 0);
    if (!RunFontDialog(font, parent)) return false;
    CFontChoice choice;
    // The dialog reports the mapped family. If it is still the one the stored face maps to, the
    // user did not change it and the stored name stays; otherwise the new family name is taken.
    choice.face = font.family() == MapFontFace(spec.face) ? spec.face : font.family().toStdString();
    choice.pointSize = font.pointSizeF();
    choice.weight = font.weight();
    choice.italic = font.italic();
    choice.underline = font.underline();
    ApplyFontChoice(choice, spec);
    return true;
}

// ---- Pages

CPropertyPage::CPropertyPage(const QString& caption, QWidget* parent) : QWidget(parent), m_Caption(caption) {}

QLineEdit* CPropertyPage::BindNumber(QLineEdit* edit, double* field, CDdxRange range)
{
    // The kind is the only record of what the two untyped pointers refer to. Exchange casts by it,
    // so each Bind function must pair a kind with exactly its control and field type.
    m_Bindings.push_back({Kind::Number, edit, field, range});
    return edit;
}

QLineEdit* CPropertyPage::BindInteger(QLineEdit* edit, int* field, CDdxRange range)
{
    m_Bindings.push_back({Kind::Integer, edit, field, range});
    return edit;
}

QLineEdit* CPropertyPage::BindText(QLineEdit* edit, std::string* field)
{
    m_Bindings.push_back({Kind::EditText, edit, field, {}});
    return edit;
}

QLabel* CPropertyPage::BindText(QLabel* label, std::string* field)
{
    m_Bindings.push_back({Kind::LabelText, label, field, {}});
    return label;
}

QCheckBox* CPropertyPage::BindCheck(QCheckBox* box, int* field)
{
    m_Bindings.push_back({Kind::Check, box, field, {}});
    return box;
}

QComboBox* CPropertyPage::BindChoice(QComboBox* combo, int* field)
{
    m_Bindings.push_back({Kind::ComboChoice, combo, field, {}});
    return combo;
}

QListWidget* CPropertyPage::BindChoice(QListWidget* list, int* field)
{
    m_Bindings.push_back({Kind::ListChoice, list, field, {}});
    return list;
}

QButtonGroup* CPropertyPage::BindRadio(QButtonGroup* group, int* field)
{
    m_Bindings.push_back({Kind::Radio, group, field, {}});
    return group;
}

CColorButton* CPropertyPage::BindColor(CColorButton* button, COLORREF* field)
{
    // The colour is loaded here and not by UpdateData, as this binding never enters m_Bindings;
    // the field must hold its colour before the call.
    button->SetColor(*field);
    QObject::connect(button, &CColorButton::ColorChosen, this, [this, field](int id, COLORREF color) {
        *field = color;
        // The field is written first, so the page's handler already reads the new colour from it.
        OnColorChanged(id, color);
    });
    return button;
}

// Copies one binding in the direction asked for. Only numbers and integers can be refused; the
// other kinds store whatever the control holds and return true.
bool CPropertyPage::Exchange(const Binding& b, bool save)
{
    switch (b.kind) {
    case Kind::Number: {
        auto* edit = static_cast<QLineEdit*>(b.control);
        auto* value = static_cast<double*>(b.field);
        if (!save) {
            edit->setText(QString::fromStdString(FormatDdxNumber(*value)));
            return true;
        }
        std::string message;
        if (ReadDdxNumber(edit->text().toStdString(), b.range, *value, message)) return true;
        RefuseField(edit, message);
        return false;
    }
    case Kind::Integer: {
        auto* edit = static_cast<QLineEdit*>(b.control);
        auto* value = static_cast<int*>(b.field);
        if (!save) {
            edit->setText(QString::fromStdString(FormatDdxInteger(*value)));
            return true;
        }
        std::string message;
        if (ReadDdxInteger(edit->text().toStdString(), b.range, *value, message)) return true;
        RefuseField(edit, message);
        return false;
    }
    case Kind::EditText: {
        auto* edit = static_cast<QLineEdit*>(b.control);
        auto* text = static_cast<std::string*>(b.field);
        if (save)
            *text = edit->text().toStdString();
        else
            edit->setText(QString::fromStdString(*text));
        return true;
    }
    case Kind::LabelText: {
        auto* label = static_cast<QLabel*>(b.control);
        auto* text = static_cast<std::string*>(b.field);
        if (save)
            *text = label->text().toStdString();
        else
            label->setText(QString::fromStdString(*text));
        return true;
    }
    case Kind::Check: {
        auto* box = static_cast<QCheckBox*>(b.control);
        auto* value = static_cast<int*>(b.field);
        if (save)
            *value = box->isChecked() ? 1 : 0;
        else
            box->setChecked(*value != 0);
        return true;
    }
    case Kind::ComboChoice: {
        auto* combo = static_cast<QComboBox*>(b.control);
        auto* value = static_cast<int*>(b.field);
        // An index outside the list shows no choice: with three entries, 3 or -2 both become -1.
        // Reading back an empty choice likewise gives -1.
        if (save)
            *value = combo->currentIndex();
        else
            combo->setCurrentIndex(*value >= 0 && *value < combo->count() ? *value : -1);
        return true;
    }
    case Kind::ListChoice: {
        auto* list = static_cast<QListWidget*>(b.control);
        auto* value = static_cast<int*>(b.field);
        if (save)
            *value = list->currentRow();
        else
            list->setCurrentRow(*value >= 0 && *value < list->count() ? *value : -1);
        return true;
    }
    case Kind::Radio: {
        auto* group = static_cast<QButtonGroup*>(b.control);
        auto* value = static_cast<int*>(b.field);
        if (save) {
            *value = group->checkedId();
        } else if (QAbstractButton* button = group->button(*value)) {
            button->setChecked(true);
        } else if (QAbstractButton* checked = group->checkedButton()) {
            // An exclusive group does not let its checked button be cleared, so exclusivity is
            // lifted for a moment and then restored to what it was. This runs when the field names
            // no button of the group.
            const bool exclusive = group->exclusive();
            group->setExclusive(false);
            checked->setChecked(false);
            group->setExclusive(exclusive);
        }
        return true;
    }
    }
    return true;
}

bool CPropertyPage::UpdateData(bool save)
{
    // Fields read before a refusal keep their new values: if the third of five is refused, the
    // first two are already stored and the last two are not yet touched.
    for (const Binding& b : m_Bindings)
        if (!Exchange(b, save)) return false;
    if (save) m_LastMessage.clear();
    return true;
}

bool CPropertyPage::ValidateQuietly()
{
    // The flag silences RefuseField alone; an override of OnKillActive that shows messages by
    // other means must check for itself. Values that pass are stored in the fields just as in a
    // normal run.
    m_Quiet = true;
    const bool ok = OnKillActive();
    m_Quiet = false;
    return ok;
}

void CPropertyPage::RefuseField(QWidget* widget, const std::string& message)
{
    m_LastMessage = message;
    if (m_Quiet) return;
    QelMessageBox(window(), kIconExclamation, message);
    // The focus is set after the message box has closed, since the box takes it while open.
    // Selecting the text lets the user type straight over the refused value.
    widget->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
}

// ---- Sheet

CPropertySheet::CPropertySheet(const QString& title, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    m_Tabs = new QTabWidget(this);
    layout->addWidget(m_Tabs);
    m_Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(m_Buttons);
    connect(m_Buttons, &QDialogButtonBox::accepted, this, &CPropertySheet::accept);
    connect(m_Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Adding the first page already sends this signal; until InitPages has run, OnTabChanged only
    // notes the index.
    connect(m_Tabs, &QTabWidget::currentChanged, this, &CPropertySheet::OnTabChanged);
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    // A page's position here must equal its tab index, because the sheet looks pages up by tab.
    // Add pages before InitPages, which loads them only once.
    m_Pages.push_back(page);
    m_Tabs->addTab(new CPageScroller(page), page->Caption());
}

CPropertyPage* CPropertySheet::GetPage(int i) const
{
    // Also covers index -1, which the tab widget reports when it has no tabs.
    return i >= 0 && i < GetPageCount() ? m_Pages[static_cast<size_t>(i)] : nullptr;
}

void CPropertySheet::InitPages()
{
    if (m_Initialised) return;
    m_Initialised = true;
    for (CPropertyPage* page : m_Pages) {
        // Must precede the load: a list filled in OnInitDialog needs its entries before an index
        // can be selected in it.
        page->OnInitDialog();
        page->UpdateData(false);
    }
    if (QPushButton* ok = m_Buttons->button(QDialogButtonBox::Ok)) ok->setDefault(true);
    m_Current = m_Tabs->currentIndex();
    // As large as the pages ask (adjustSize would stop at two thirds of the
    // screen), wide enough to show every tab at once, not behind scroll
    // buttons, and no larger than the screen's free area.
    resize(sizeHint().expandedTo(minimumSizeHint()));
    const QMargins margins = layout()->contentsMargins();
    // The tab bar's wish plus the layout margins and 8 pixels to spare: a 400 pixel bar with
    // margins of 9 needs 426.
    const int tabsWidth = m_Tabs->tabBar()->sizeHint().width() + margins.left() + margins.right() + 8;
    if (width() < tabsWidth) resize(tabsWidth, height());
    // Long pages scroll, with room beside them for the scroll bar.
    const int wanted = height();
    FitSizeToScreen(*this);
    // A lost height means a vertical scroll bar that would cover part of the page's width. The
    // sheet grows by the bar's width and is fitted again, since that may push it past the screen.
    if (height() < wanted) {
        resize(width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this), height());
        FitSizeToScreen(*this);
    }
}

bool CPropertySheet::DoModal()
{
    InitPages();
    return exec() == QDialog::Accepted;
}

void CPropertySheet::OnTabChanged(int index)
{
    // The tab widget has already switched when this runs, so m_Current still names the page being
    // left. Switches made by the sheet itself skip the check, which would otherwise run a second
    // time.
    if (m_Switching || !m_Initialised) {
        m_Current = index;
        return;
    }
    CPropertyPage* left = GetPage(m_Current);
    if (left && !left->OnKillActive()) {
        // Back to the page with the refused value, the focus still in its field.
        m_Switching = true;
        // Switching back can move the focus, so the widget that RefuseField chose is remembered
        // and given it again.
        QWidget* focus = QApplication::focusWidget();
        m_Tabs->setCurrentIndex(m_Current);
        if (focus) focus->setFocus(Qt::OtherFocusReason);
        m_Switching = false;
        return;
    }
    m_Current = index;
}

void CPropertySheet::accept()
{
    // Loads the controls if that has not happened yet; reading back unloaded controls would
    // overwrite the caller's fields.
    InitPages();
    // The page in view first, then the others in order.
    CPropertyPage* current = GetPage(m_Tabs->currentIndex());
    if (current && !current->OnKillActive()) return;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = m_Pages[static_cast<size_t>(i)];
        if (page == current) continue;
        // Checked quietly first: the message and the focus belong on the
        // page in view.
        if (!page->ValidateQuietly()) {
            // Without the flag, this switch would run the check of the page being left.
            m_Switching = true;
            m_Tabs->setCurrentIndex(i);
            m_Switching = false;
            m_Current = i;
            // The same check again, now with the page in view, to show the message and set the
            // focus.
            page->OnKillActive();
            return;
        }
        if (!page->OnKillActive()) return;
    }
    QDialog::accept();
}
