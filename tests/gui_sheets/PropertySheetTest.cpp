/*
 * Shows a two-page property sheet and drives it by keyboard, clicks and direct control changes,
 * then checks what reaches the bound values. Both pages bind their controls to the same Fields
 * struct by address, so a test can compare plain members after Enter, Esc or OK. The sheet is
 * shown without a modal loop, so each test keeps control between steps and can look at the sheet
 * while it is still open. Messages land in m_Messages through the fixture's hook, and a refused
 * value is recognised by its text.
 */
#include "widgets/PropertySheet.h"
#include "tests/gui_sheets/SheetFixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Starting values of the controls. A test that expects a field to be left alone compares it with
// the default given here.
struct Fields {
    double thickness = 0.5;
    int count = 10;
    int fill = 1;
    int style = 1;
    int kind = 2;
    // COLORREF keeps red in the lowest byte, so this is pure red.
    COLORREF color = 0x0000FF;
    std::string title = "a";
};

class CTestPage : public CPropertyPage {
public:
    // The Bind calls return the control they are given, so one expression creates it, ties it to
    // its field and stores the pointer. The page keeps the addresses of the members of f, which
    // must therefore outlive it.
    CTestPage(Fields& f) : CPropertyPage(QStringLiteral("First"))
    {
        auto* form = new QFormLayout(this);
        thickness = BindNumber(new QLineEdit(this), &f.thickness, DdxRange(0, 100));
        form->addRow(QStringLiteral("Thickness:"), thickness);
        count = BindInteger(new QLineEdit(this), &f.count, DdxRange(2, 1000));
        form->addRow(QStringLiteral("Count:"), count);
        title = BindText(new QLineEdit(this), &f.title);
        form->addRow(QStringLiteral("Title:"), title);
        fill = BindCheck(new QCheckBox(QStringLiteral("Fill"), this), &f.fill);
        form->addRow(fill);
        style = new QComboBox(this);
        style->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        form->addRow(QStringLiteral("Style:"), BindChoice(style, &f.style));
        color = BindColor(new CColorButton(1057, this), &f.color);
        form->addRow(QStringLiteral("Color:"), color);
    }
    // Keeps each notification in order, so a test can check both how many came and what they
    // carried.
    void OnColorChanged(int id, COLORREF c) override { notified.push_back({id, c}); }
    QLineEdit* thickness;
    QLineEdit* count;
    QLineEdit* title;
    QCheckBox* fill;
    QComboBox* style;
    CColorButton* color;
    std::vector<std::pair<int, COLORREF>> notified;
};

class CRadioPage : public CPropertyPage {
public:
    CRadioPage(Fields& f) : CPropertyPage(QStringLiteral("Second"))
    {
        auto* form = new QFormLayout(this);
        group = new QButtonGroup(this);
        // The button ids 0 to 2 are the values stored in kind, so the default of 2 checks the
        // third button.
        for (int i = 0; i < 3; ++i) {
            auto* r = new QRadioButton(QString::number(i), this);
            group->addButton(r, i);
            form->addRow(r);
        }
        BindRadio(group, &f.kind);
    }
    QButtonGroup* group;
};

// The order of the members matters: fields is declared before sheet and so is destroyed after it,
// which keeps the bound addresses valid for as long as the sheet exists.
struct Sheet {
    Fields fields;
    CPropertySheet sheet{QStringLiteral("Test Sheet")};
    CTestPage* page;
    CRadioPage* radio;
    Sheet()
    {
        page = new CTestPage(fields);
        radio = new CRadioPage(fields);
        sheet.AddPage(page);
        sheet.AddPage(radio);
        sheet.InitPages();
        sheet.show();
        // Handles the pending show events, so that the controls can take the focus before a test
        // types into them.
        QApplication::processEvents();
    }
};

// Selecting the old text first makes the keys replace it: "150" typed over "0.5" gives "150" and
// not a mix of the two.
void TypeIntoEdit(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

} // namespace

TEST_F(SheetTest, FieldsReachTheControlsInFifteenDigits)
{
    Sheet s;
    EXPECT_EQ(s.page->thickness->text(), QStringLiteral("0.5"));
    EXPECT_EQ(s.page->count->text(), QStringLiteral("10"));
    EXPECT_TRUE(s.page->fill->isChecked());
    EXPECT_EQ(s.page->style->currentIndex(), 1);
    EXPECT_EQ(s.page->color->GetColor(), 0x0000FFu);
    EXPECT_TRUE(s.radio->group->button(2)->isChecked());
    SavePicture(s.sheet, "sheet_framework");
}

TEST_F(SheetTest, EnterOnABadValueKeepsTheSheetOpenWithTheFocusInTheField)
{
    struct Case {
        QString text;
        std::string message;
    };
    // Only "150" is a readable number outside the range, so only it gets the message with the
    // limits. 1e999 and a row of 1000 sevens are both beyond the largest double, about 1.8e308,
    // and are refused like "abc".
    const Case cases[] = {
        {QStringLiteral("150"), "Please enter a number between 0 and 100."},
        {QStringLiteral("abc"), "Please enter a number."},
        {QStringLiteral("1e999"), "Please enter a number."},
        {QString(1000, QChar('7')), "Please enter a number."},
    };
    for (const Case& c : cases) {
        // The hook appends to one list for the whole test, so it is emptied for each case. The new
        // Sheet brings the field back to 0.5.
        m_Messages.clear();
        Sheet s;
        TypeIntoEdit(s.page->thickness, c.text);
        QTest::keyClick(s.page->thickness, Qt::Key_Return);
        ASSERT_EQ(m_Messages.size(), 1u);
        EXPECT_EQ(m_Messages[0], c.message);
        EXPECT_TRUE(s.sheet.isVisible());
        // QDialog::Rejected is also 0, so this alone would not tell an open sheet from a cancelled
        // one; the visibility check above does.
        EXPECT_EQ(s.sheet.result(), 0);
        EXPECT_EQ(QApplication::focusWidget(), s.page->thickness);
        EXPECT_EQ(s.fields.thickness, 0.5);
    }
}

TEST_F(SheetTest, EnterAcceptsAndEscLeavesTheFieldsAlone)
{
    {
        Sheet s;
        TypeIntoEdit(s.page->thickness, QStringLiteral("2.25"));
        // 2 is the lower limit of this field, so the case also shows that the limit itself is
        // accepted.
        TypeIntoEdit(s.page->count, QStringLiteral("2"));
        TypeIntoEdit(s.page->title, QStringLiteral("<VarName>"));
        s.page->fill->setChecked(false);
        s.page->style->setCurrentIndex(2);
        QTest::keyClick(s.page->title, Qt::Key_Return);
        EXPECT_TRUE(m_Messages.empty());
        EXPECT_EQ(s.sheet.result(), int(QDialog::Accepted));
        EXPECT_EQ(s.fields.thickness, 2.25);
        EXPECT_EQ(s.fields.count, 2);
        EXPECT_EQ(s.fields.title, "<VarName>");
        EXPECT_EQ(s.fields.fill, 0);
        EXPECT_EQ(s.fields.style, 2);
    }
    {
        Sheet s;
        // 7 is within the range, so it is Esc and not a failed check that keeps 0.5 in the field.
        TypeIntoEdit(s.page->thickness, QStringLiteral("7"));
        QTest::keyClick(s.page->thickness, Qt::Key_Escape);
        EXPECT_EQ(s.sheet.result(), int(QDialog::Rejected));
        EXPECT_FALSE(s.sheet.isVisible());
        EXPECT_EQ(s.fields.thickness, 0.5);
    }
}

TEST_F(SheetTest, IntegerRangeAndTabSwitchKeepTheUserOnTheBadPage)
{
    Sheet s;
    TypeIntoEdit(s.page->count, QStringLiteral("1"));
    // The switch is asked for while the count is 1, below the limit of 2. The sheet reports it and
    // ends up on the first tab again.
    s.sheet.Tabs()->setCurrentIndex(1);
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_EQ(m_Messages[0], "Please enter an integer between 2 and 1000.");
    EXPECT_EQ(s.sheet.Tabs()->currentIndex(), 0);

    // A bad value on a page out of view: OK brings that page forward.
    m_Messages.clear();
    TypeIntoEdit(s.page->count, QStringLiteral("3"));
    s.sheet.Tabs()->setCurrentIndex(1);
    EXPECT_TRUE(m_Messages.empty());
    // The first page is hidden now, so the text is set directly instead of being typed.
    s.page->count->setText(QStringLiteral("x"));
    s.radio->group->button(0)->setChecked(true);
    s.sheet.Buttons()->button(QDialogButtonBox::Ok)->click();
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_EQ(m_Messages[0], "Please enter an integer.");
    EXPECT_EQ(s.sheet.Tabs()->currentIndex(), 0);
    EXPECT_EQ(s.sheet.result(), 0);
    TypeIntoEdit(s.page->count, QStringLiteral("4"));
    s.sheet.Buttons()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(s.sheet.result(), int(QDialog::Accepted));
    EXPECT_EQ(s.fields.count, 4);
    // The radio button was checked before the OK that failed. Its choice survives that attempt and
    // is stored by the second OK.
    EXPECT_EQ(s.fields.kind, 0);
}

TEST_F(SheetTest, ColourButtonNotifiesItsPageWithItsIdentifier)
{
    Sheet s;
    // The hook stands in for the colour dialog: true means a colour was chosen, false that the
    // user cancelled. Two clicks therefore give one notification.
    CColorButton::SetDialogHook([](COLORREF& c) {
        c = 0x00FF00;
        return true;
    });
    s.page->color->click();
    CColorButton::SetDialogHook([](COLORREF&) { return false; });
    s.page->color->click();
    // The hook is static and would otherwise stay in place for later tests.
    CColorButton::SetDialogHook({});
    ASSERT_EQ(s.page->notified.size(), 1u);
    EXPECT_EQ(s.page->notified[0].first, 1057);
    EXPECT_EQ(s.page->notified[0].second, 0x00FF00u);
    // The sheet was never accepted, so the chosen colour reaches the field at the click and does
    // not wait for OK.
    EXPECT_EQ(s.fields.color, 0x00FF00u);
}
