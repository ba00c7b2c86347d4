/*
 * Opens the property sheets of text, rectangle, graph, line and axis elements, works them mainly
 * with simulated keys and checks what the elements hold afterwards. A test first hands Drive a
 * lambda and then calls EditProperties or an Edit method of the dialogs object, and the opened
 * sheet runs that lambda through m_RunSheet. Return writes the pages back to the element, while
 * Esc must leave it as it was. Refused input is read from m_Messages, which the tests share with
 * the base fixture. The last test shows its dialogs directly, without a driver.
 */
#include "dialogs/AxisPages.h"
#include "dialogs/ElementDialogs.h"
#include "dialogs/ElementPages.h"
#include "dialogs/GraphPages.h"
#include "dialogs/LabelsDlg.h"
#include "graphics/Graph.h"
#include "graphics/Line.h"
#include "graphics/Parent.h"
#include "graphics/Text.h"
#include "graphics/XAxis.h"
#include "graphics/YAxis.h"
#include "tests/gui_sheets/SheetFixture.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

namespace {

// Selecting everything first makes the typed keys replace the old text instead of adding to it.
// Sending keys, unlike setText, also takes the path of a real edit, so the handlers for user input
// run.
void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The cast yields null when page i has another type, so Page and i must follow the page order of
// the sheet under test: on the Y axis sheet, index 3 is CYAxisMinMaxPage, on the X axis sheet it
// is CCoordPage.
template <class Page>
Page* PageOf(CPropertySheet& sheet, int i)
{
    return dynamic_cast<Page*>(sheet.GetPage(i));
}

// Picks combo item i as the user does, so its handlers run.
void Pick(QComboBox* combo, int i)
{
    combo->setCurrentIndex(i);
    // Qt sends activated only for a choice made by the user; setCurrentIndex alone does not send
    // it, so it is emitted by hand.
    emit combo->activated(i);
}

// Fixture that replaces the interactive run of a sheet with a scripted one. A driver stays
// installed until the next Drive call or TearDown, so each expected sheet needs its own Drive call
// before it opens.
class ElementSheets : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        m_Dialogs = &InstallElementDialogs();
    }
    void TearDown() override
    {
        // Drivers and font hooks are lambdas that can capture the running test or its locals. Both
        // are emptied here so that no later sheet or font dialog calls into a test that has ended.
        m_Dialogs->m_RunSheet = {};
        SetFontDialogHook({});
        SheetTest::TearDown();
    }
    // The next sheet is driven by drive(sheet) after it opened; the result
    // is what the keys made of it.
    void Drive(std::function<void(CPropertySheet&)> drive)
    {
        // The driver is captured by copy because Drive returns before the sheet opens, when its
        // parameter no longer exists.
        m_Dialogs->m_RunSheet = [drive](CPropertySheet& sheet) {
            sheet.InitPages();
            sheet.show();
            // Events from showing the sheet are handled first, so that the driver meets a laid-out
            // window and its keys and focus changes act on visible fields.
            QApplication::processEvents();
            drive(sheet);
            // A driver that sends no closing key, or leaves early through a failed ASSERT (which
            // returns only from the lambda), still has its sheet open here. Rejecting it makes the
            // result a cancel, so the checks after EditProperties see unchanged values.
            if (sheet.isVisible()) sheet.reject();
            return sheet.result() == QDialog::Accepted;
        };
    }
    // Points at the object returned by InstallElementDialogs; the fixture only borrows it and does
    // not delete it.
    CElementDialogs* m_Dialogs = nullptr;
};

} // namespace

// Runs the same sheet twice on one text: first typing and leaving with Esc, then changing text and
// font and leaving with Return. EditProperties reports 0 for the first and 1 for the second.
TEST_F(ElementSheets, TextSheetShowsTheFontAndChangesTheTextOnlyOnOk)
{
    CParent parent(DRect(1.0, 1.0, 7.0, 9.0), nullptr, 96.0);
    CText text(DRect(2.0, 2.0, 3.0, 2.3), &parent, "Rate of cell", 0, 12.0);
    text.m_FontSpec.bold = 1;
    text.SetParent(&parent);

    // Esc: nothing changes.
    Drive([](CPropertySheet& sheet) {
        auto* page = PageOf<CTextProp>(sheet, 0);
        TypeInto(page->m_TextEdit, QStringLiteral("other"));
        QTest::keyClick(page->m_TextEdit, Qt::Key_Escape);
    });
    // The driver runs inside this call, so the element can be checked as soon as it returns.
    EXPECT_EQ(text.EditProperties(), 0);
    EXPECT_EQ(text.m_Text, "Rate of cell");

    Drive([this](CPropertySheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Edit Text Element"));
        ASSERT_EQ(sheet.GetPageCount(), 2);
        auto* page = PageOf<CTextProp>(sheet, 0);
        EXPECT_EQ(page->m_FontLabel->text(), QStringLiteral("Arial Bold   12.0 pt"));
        EXPECT_EQ(page->m_ChoiceLabel->text(), QStringLiteral("Orientation:"));
        EXPECT_EQ(page->m_ChoiceCombo->count(), 2);
        // A plain text has no distance to set, so the field is hidden; the axis label uses the
        // same page class and shows it.
        EXPECT_TRUE(page->m_DistanceEdit->isHidden());
        // "Variable Name" from the insert menu replaces the selected "cell".
        page->m_TextEdit->setSelection(8, 4);
        const auto actions = page->m_InsertMenu->actions();
        ASSERT_EQ(actions.size(), 15);
        EXPECT_EQ(actions[2]->text(), QStringLiteral("Variable Name"));
        // Triggering the action needs no open menu. The inserted text takes the place of the
        // selection, which starts at 8 because "Rate of " is eight characters long, and covers the
        // four letters of "cell".
        actions[2]->trigger();
        EXPECT_EQ(page->m_TextEdit->text(), QStringLiteral("Rate of <VarName>"));
        // A bold 9.5-point Arial from the font dialog.
        SetFontDialogHook([](QFont& font) {
            font = QFont(QStringLiteral("Arial"));
            font.setPointSizeF(9.5);
            font.setWeight(QFont::Bold);
            return true;
        });
        // The click calls the font hook before it returns, so the hook has to be set by now. Its
        // true result stands for OK in the font dialog.
        page->m_ChangeFont->click();
        EXPECT_EQ(page->m_FontLabel->text(), QStringLiteral("Arial Bold   9.5 pt"));
        // Location of a text: no width or height.
        auto* coord = PageOf<CCoordPage>(sheet, 1);
        EXPECT_FALSE(coord->m_Width->isEnabled());
        EXPECT_FALSE(coord->m_Height->isEnabled());
        EXPECT_TRUE(coord->m_XAlign->isEnabled());
        SavePicture(sheet, "sheet_text");
        sheet.Tabs()->setCurrentIndex(1);
        SavePicture(sheet, "sheet_text_location");
        // Return is pressed on the location page, yet the text and font changed on page 0 must be
        // stored as well: OK applies to the whole sheet, not just to the page in front.
        QTest::keyClick(coord->m_X, Qt::Key_Return);
    });
    EXPECT_EQ(text.EditProperties(), 1);
    EXPECT_EQ(text.m_Text, "Rate of <VarName>");
    EXPECT_EQ(text.m_FontSpec.size, 9.5);
    EXPECT_EQ(text.m_FontSpec.bold, 1);
}

TEST_F(ElementSheets, FontDialogWeightsOtherThan700ClearBold)
{
    // QFont::bold() is true for both weights, since it only asks for more than medium. A page that
    // relied on it would set bold here; only exactly 700 may count.
    for (int weight : {600, 900}) {
        // Fresh data for each weight, so that the result of the first pass cannot hide a failure
        // in the second.
        CTextPropData data{"t", {"Arial", 10.0, 0, 1, 0, 0}, 0};
        Drive([weight](CPropertySheet& sheet) {
            auto* page = PageOf<CTextProp>(sheet, 0);
            SetFontDialogHook([weight](QFont& font) {
                // Only the weight is touched, so family and size must come back as the page passed
                // them in, which the label check confirms with Arial and 10.0.
                font.setWeight(QFont::Weight(weight));
                return true;
            });
            page->m_ChangeFont->click();
            // There are four spaces because the style name is empty: the one before it and the
            // three after it remain. With "Bold" in between, the label has one and three.
            EXPECT_EQ(page->m_FontLabel->text(), QStringLiteral("Arial    10.0 pt")) << weight;
            sheet.accept();
        });
        ASSERT_TRUE(m_Dialogs->EditText(data, nullptr));
        EXPECT_EQ(data.font.bold, 0) << weight;
    }
}

TEST_F(ElementSheets, BorderThicknessOutsideItsRangeIsRefused)
{
    // Both structs keep their defaults. The checks at the end expect thickness 0.5 and fillArea 1
    // again, because the sheet is left with Esc.
    CRectPropData border;
    CCoordData location;
    Drive([this](CPropertySheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Rectangle Properties"));
        auto* page = PageOf<CRectProp>(sheet, 0);
        EXPECT_EQ(page->Caption(), QStringLiteral("Border and Area"));
        SavePicture(sheet, "sheet_rectangle");
        TypeInto(page->m_Thickness, QStringLiteral("150"));
        QTest::keyClick(page->m_Thickness, Qt::Key_Return);
        ASSERT_EQ(m_Messages.size(), 1u);
        EXPECT_EQ(m_Messages[0], "Please enter a number between 0 and 100.");
        // A refused value must neither close the sheet nor lose the place: the focus is on the
        // field to correct.
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), page->m_Thickness);
        // These fail as numbers, before a range matters, so the message names no limits: a letter,
        // a value too large for a double (which ends near 1.8e308) and a text of 1000 characters.
        for (const QString& bad : {QStringLiteral("x"), QStringLiteral("1e999"), QString(1000, QChar('a'))}) {
            TypeInto(page->m_Thickness, bad);
            QTest::keyClick(page->m_Thickness, Qt::Key_Return);
            EXPECT_EQ(m_Messages.back(), "Please enter a number.");
            EXPECT_TRUE(sheet.isVisible());
        }
        // A valid change made after the refusals, to show that Esc drops it too.
        page->m_FillArea->setChecked(false);
        QTest::keyClick(page->m_Thickness, Qt::Key_Escape);
    });
    EXPECT_FALSE(m_Dialogs->EditRectangle(border, location));
    EXPECT_EQ(border.border.thickness, 0.5);
    EXPECT_EQ(border.fillArea, 1);
}

// The same thickness, 100.5, is tried on two pages: the Grid page of a graph refuses it because
// its limit is 100, the page of the analysis sheets stores it.
TEST_F(ElementSheets, GridRefusesWhatTheAnalysisGraphPageAccepts)
{
    CGraph graph(DRect(1.0, 1.0, 3.0, 2.5), 96.0);
    Drive([this](CPropertySheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Single Graph"));
        ASSERT_EQ(sheet.GetPageCount(), 3);
        EXPECT_EQ(sheet.Tabs()->tabText(0), QStringLiteral("Graph"));
        EXPECT_EQ(sheet.Tabs()->tabText(1), QStringLiteral("Border and Area"));
        EXPECT_EQ(sheet.Tabs()->tabText(2), QStringLiteral("Grid"));
        SavePicture(sheet, "sheet_graph");
        auto* grid = PageOf<CGraphGrid>(sheet, 2);
        sheet.Tabs()->setCurrentIndex(2);
        SavePicture(sheet, "sheet_graph_grid");
        TypeInto(grid->m_Thickness, QStringLiteral("100.5"));
        // Picked before the refused Return and not picked again. That m_HorizGrid is 1 at the end
        // shows that a refusal keeps the other edits on the page.
        Pick(grid->m_Horizontal, 1);
        QTest::keyClick(grid->m_Thickness, Qt::Key_Return);
        ASSERT_EQ(m_Messages.size(), 1u);
        EXPECT_EQ(m_Messages[0], "Please enter a number between 0 and 100.");
        TypeInto(grid->m_Thickness, QStringLiteral("1.5"));
        grid->m_StyleList->setCurrentRow(3);
        auto* page = PageOf<CGraphProp2>(sheet, 0);
        // Page 0 is changed while the Grid tab is in front; the one Return below must store the
        // values of both pages.
        Pick(page->m_Style, 0);
        QTest::keyClick(grid->m_Thickness, Qt::Key_Return);
    });
    EXPECT_EQ(graph.EditProperties(), 1);
    EXPECT_EQ(graph.m_Grid.thickness, 1.5);
    EXPECT_EQ(graph.m_HorizGrid, 1);
    EXPECT_EQ(graph.m_Grid.style, 3);
    EXPECT_EQ(graph.m_GraphStyle, 0);

    // The analysis sheets' "Graph" page has no limit.
    CPropertySheet sheet(QStringLiteral("Analysis"));
    // This sheet is not opened through m_RunSheet, so the test does the steps of Drive itself: add
    // the page, InitPages, then show.
    auto* page = new CGraphProp3;
    page->m_GraphStyle = 3;
    sheet.AddPage(page);
    sheet.InitPages();
    sheet.show();
    TypeInto(page->m_Thickness, QStringLiteral("100.5"));
    QTest::keyClick(page->m_Thickness, Qt::Key_Return);
    EXPECT_EQ(sheet.result(), int(QDialog::Accepted));
    EXPECT_EQ(page->m_Line.thickness, 100.5);
    // The single message is the one from the Grid page above; the analysis page added none.
    EXPECT_EQ(m_Messages.size(), 1u);
}

// A line uses the location page for its two end points instead of a position and a size. Switching
// the unit must convert the numbers shown but leave the line where it is.
TEST_F(ElementSheets, LineSheetRelabelsLocationAndConvertsTheEnd)
{
    CParent parent(DRect(2.0, 1.0, 6.0, 5.0), nullptr, 96.0);
    CLine line(DRect(3.0, 2.0, 5.0, 4.0), nullptr, 96.0);
    line.SetParent(&parent);
    line.m_YUnits = UNITS_GRAPH_SIZE;
    // Comes after the change of m_YUnits, so that the anchor is worked out in the new unit before
    // the sheet reads it.
    line.UpdateAnchor();
    Drive([this](CPropertySheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Line Edit"));
        auto* page = PageOf<CLineProp>(sheet, 0);
        EXPECT_EQ(page->m_StyleList->count(), 4);
        EXPECT_EQ(page->m_ArrowList->item(3)->text(), QStringLiteral("3"));
        SavePicture(sheet, "sheet_line");
        // The row numbers of both lists are the stored values: row 1 becomes border style 1 and
        // row 2 becomes arrow 2.
        page->m_StyleList->setCurrentRow(1);
        page->m_ArrowList->setCurrentRow(2);
        auto* coord = PageOf<CCoordPage>(sheet, 1);
        sheet.Tabs()->setCurrentIndex(1);
        EXPECT_EQ(coord->m_XLabel->text(), QStringLiteral("X (start):"));
        EXPECT_EQ(coord->m_WidthLabel->text(), QStringLiteral("X (end):"));
        EXPECT_EQ(coord->m_YLabel->text(), QStringLiteral("Y (start):"));
        EXPECT_EQ(coord->m_HeightLabel->text(), QStringLiteral("Y (end):"));
        EXPECT_FALSE(coord->m_XAlign->isEnabled());
        EXPECT_FALSE(coord->m_YAlign->isEnabled());
        // Heights count from the bottom of the parent, which spans 1 to 5 and so is 4 high. The
        // start at 2 gives (5 - 2) / 4 = 0.75 and the end at 4 gives (5 - 4) / 4 = 0.25.
        EXPECT_EQ(coord->m_Y->text(), QStringLiteral("0.75"));
        EXPECT_EQ(coord->m_Height->text(), QStringLiteral("0.25"));
        Pick(coord->m_YUnits, UNITS_INCHES_RIGHT); // inches from the bottom
        // The same points in inches from the bottom: 5 - 2 = 3 and 5 - 4 = 1.
        EXPECT_EQ(coord->m_Y->text(), QStringLiteral("3"));
        EXPECT_EQ(coord->m_Height->text(), QStringLiteral("1"));
        SavePicture(sheet, "sheet_line_location");
        QTest::keyClick(coord->m_Y, Qt::Key_Return);
    });
    EXPECT_EQ(line.EditProperties(), 1);
    EXPECT_EQ(line.m_Border.style, 1);
    EXPECT_EQ(line.m_Arrow, 2);
    EXPECT_EQ(line.m_YUnits, UNITS_INCHES_RIGHT);
    // Converting back gives 5 - 3 = 2 and 5 - 1 = 4, the original ends; the tolerance only allows
    // for rounding.
    EXPECT_NEAR(line.m_Rect.top, 2.0, 1e-12);
    EXPECT_NEAR(line.m_Rect.bottom, 4.0, 1e-12);
}

// Both axes share the label and line pages, but the item texts differ with the axis. The Y axis
// also has a range page at index 3, which makes five pages instead of four.
TEST_F(ElementSheets, AxisSheetsListTheirOwnTickSidesAndRanges)
{
    CGraph graph(DRect(1.0, 1.0, 3.0, 2.5), 96.0);
    Drive([this](CPropertySheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("X Axis Properties"));
        ASSERT_EQ(sheet.GetPageCount(), 4);
        auto* label = PageOf<CTextProp>(sheet, 0);
        EXPECT_EQ(label->Caption(), QStringLiteral("Label"));
        EXPECT_EQ(label->m_ChoiceLabel->text(), QStringLiteral("Show Label"));
        EXPECT_EQ(label->m_ChoiceCombo->itemText(2), QStringLiteral("Bottom Graph Only"));
        EXPECT_FALSE(label->m_DistanceEdit->isHidden());
        auto* line = PageOf<CXLineProp>(sheet, 1);
        EXPECT_EQ(line->m_TickStyle->itemText(0), QStringLiteral("Down"));
        EXPECT_EQ(line->m_TickStyle->itemText(1), QStringLiteral("Up"));
        auto* coord = PageOf<CCoordPage>(sheet, 3);
        // An X axis can be moved only up or down, so just the Y field is open.
        EXPECT_FALSE(coord->m_X->isEnabled());
        EXPECT_TRUE(coord->m_Y->isEnabled());
        for (int i = 0; i < 4; ++i) {
            sheet.Tabs()->setCurrentIndex(i);
            SavePicture(sheet, "sheet_xaxis_" + std::to_string(i));
        }
        // The picture loop left the last tab in front. The line page must be visible again before
        // TypeInto can give its field the focus.
        sheet.Tabs()->setCurrentIndex(1);
        TypeInto(line->m_Thickness, QStringLiteral("150"));
        QTest::keyClick(line->m_Thickness, Qt::Key_Return);
        ASSERT_EQ(m_Messages.size(), 1u);
        EXPECT_EQ(m_Messages[0], "Please enter a number between 0 and 100.");
        TypeInto(line->m_Thickness, QStringLiteral("2"));
        Pick(line->m_TickStyle, 2);
        auto* num = PageOf<CXNumProp>(sheet, 2);
        sheet.Tabs()->setCurrentIndex(2);
        // Zero lies below the smallest allowed factor, 1e-09, so the first Return is refused and
        // the sheet stays open for the corrected 1000.
        TypeInto(num->m_MultiplyBy, QStringLiteral("0"));
        QTest::keyClick(num->m_MultiplyBy, Qt::Key_Return);
        EXPECT_EQ(m_Messages.back(), "Please enter a number between 1e-09 and 100000000.");
        TypeInto(num->m_MultiplyBy, QStringLiteral("1000"));
        QTest::keyClick(num->m_MultiplyBy, Qt::Key_Return);
    });
    ASSERT_EQ(graph.GetXAxis()->EditProperties(), 1);
    EXPECT_EQ(graph.GetXAxis()->m_Line.thickness, 2.0);
    EXPECT_EQ(graph.GetXAxis()->m_TicksStyle, 2);
    EXPECT_EQ(graph.GetXAxis()->m_MultiplyBy, 1000.0);

    // Emptied so that the final check covers the Y axis sheets alone; the X axis part left its
    // refusals in the list.
    m_Messages.clear();
    CYAxis* y = graph.GetYAxis();
    const double oldMax = y->m_FixedMax;
    Drive([this](CPropertySheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Y Axis Properties"));
        ASSERT_EQ(sheet.GetPageCount(), 5);
        EXPECT_EQ(PageOf<CTextProp>(sheet, 0)->m_ChoiceCombo->itemText(2), QStringLiteral("Left Graph Only"));
        auto* line = PageOf<CXLineProp>(sheet, 1);
        EXPECT_EQ(line->m_TickStyle->itemText(0), QStringLiteral("Left"));
        EXPECT_EQ(line->m_TickStyle->itemText(1), QStringLiteral("Right"));
        EXPECT_EQ(line->m_ShowLine->itemText(2), QStringLiteral("Left Graph Only"));
        auto* range = PageOf<CYAxisMinMaxPage>(sheet, 3);
        EXPECT_EQ(sheet.Tabs()->tabText(3), QStringLiteral("Minimum and Maximum"));
        for (int i = 0; i < 5; ++i) {
            sheet.Tabs()->setCurrentIndex(i);
            SavePicture(sheet, "sheet_yaxis_" + std::to_string(i));
        }
        sheet.Tabs()->setCurrentIndex(3);
        // The button is looked up by its id, not by its position, and that id is what m_MaxType
        // holds after OK.
        range->m_MaxType->button(2)->setChecked(true);
        TypeInto(range->m_FixedMax, QStringLiteral("42"));
        QTest::keyClick(range->m_FixedMax, Qt::Key_Escape);
    });
    EXPECT_EQ(y->EditProperties(), 0);
    EXPECT_EQ(y->m_FixedMax, oldMax);
    // Repeats the edits of the cancelled sheet but ends with Return. The pair shows that the
    // closing key alone decides whether 42 is stored.
    Drive([](CPropertySheet& sheet) {
        auto* range = PageOf<CYAxisMinMaxPage>(sheet, 3);
        sheet.Tabs()->setCurrentIndex(3);
        range->m_MaxType->button(2)->setChecked(true);
        TypeInto(range->m_FixedMax, QStringLiteral("42"));
        QTest::keyClick(range->m_FixedMax, Qt::Key_Return);
    });
    EXPECT_EQ(y->EditProperties(), 1);
    EXPECT_EQ(y->m_FixedMax, 42.0);
    EXPECT_EQ(y->m_MaxType, 2);
    EXPECT_TRUE(m_Messages.empty());
}

TEST_F(ElementSheets, GraphLabelsWithoutLabelsHidesItsList)
{
    CLabelsDlg none(false, {});
    none.show();
    // isHidden asks whether the list itself was hidden, whatever the state of its window, so it
    // tells a deliberately hidden list from one that is merely not on screen.
    EXPECT_TRUE(none.List()->isHidden());
    SavePicture(none, "graph_labels_empty");
    CLabelsDlg some(false, {QStringLiteral("<VarName>"), QStringLiteral("Title")});
    some.show();
    EXPECT_FALSE(some.List()->isHidden());
    EXPECT_EQ(some.List()->count(), 2);
    SavePicture(some, "graph_labels");
}
