/*
 * Tests the marker grid dialog on a small document: opening a list in the old form, editing rows,
 * saving, cancelling, and a document without variables. Each test sets the dialog's document and
 * marker list, calls OnInitDialog to fill the grid, and, where that succeeds, edits and sends
 * Return or Esc. Edits stay in the grid's model until an accepted Return writes them to the list,
 * so the list can be checked for being untouched up to then.
 */
#include "dialogs/MarkersDlgGrid.h"
#include "dialogs/OwnerDrawnControls.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/ColorTables.h"
#include "tests/gui_sheets/SheetFixture.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {

// Document with two events and one interval variable. Each variable is a single object whose
// pointer is put in several lists, so a change through one list shows in the others.
struct MarkerDoc {
    CQelDoc doc;
    MarkerDoc()
    {
        doc.m_TimestampFrequency = 1000.0;
        doc.m_EndTick = 100000;
        for (const char* name : {"ev1", "ev2"}) {
            auto* var = new CPar(name, 1000.0, 0);
            var->m_Timestamps = {1, 2};
            doc.m_Events.push_back(var);
            doc.m_AllVars.push_back(var);
            doc.m_ReferenceVars.push_back(var);
        }
        auto* trials = new CPar("trials", PAR_INTERVALS);
        trials->m_Value = 1000.0;
        // Starts and ends are parallel arrays; this is one interval from 0 to 10, which the grid
        // labels "trials [1x2]".
        trials->m_Timestamps = {0};
        trials->m_Ends = {10};
        doc.m_Intervals.push_back(trials);
        doc.m_AllVars.push_back(trials);
    }
};

} // namespace

using MarkersDlg = SheetTest;

TEST_F(MarkersDlg, OldListOpensTranslatedAndIsSavedInTheNewFormOnOk)
{
    MarkerDoc m;
    // m_X stays 0 here, which marks the old form; after saving it is kMarkersWithColors.
    CPar markers("Markers", PAR_LIST);
    markers.m_Value = 6.0;
    auto* entry = new CPar("marker", "ev2");
    entry->m_IntValue = 5;
    markers.m_SubValues.push_back(entry);

    CMarkersDlgGrid dlg;
    // The pointers and the redraw flag must be set before OnInitDialog, which builds the grid from
    // them.
    dlg.m_pDoc = &m.doc;
    dlg.m_pMarkers = &markers;
    dlg.m_OfferRedraw = 1;
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Additional Events in Perievent Raster"));
    QAbstractItemModel* model = dlg.Grid()->model();
    ASSERT_EQ(model->rowCount(), 100);
    ASSERT_EQ(model->columnCount(), 4);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Marker Shape"));
    // The label is the variable name followed by its number of timestamps, here two.
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QStringLiteral("ev2 [2]"));
    EXPECT_EQ(model->data(model->index(0, 1)).toInt(), 4); // square
    // The old entry has no colours of its own, so it opens with the table colours nearest to black
    // and white.
    EXPECT_EQ(model->data(model->index(0, 2)).toInt(), FindNearestTableColor(0x000000));
    EXPECT_EQ(model->data(model->index(0, 3)).toInt(), FindNearestTableColor(0xFFFFFF));
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), QStringLiteral("ev1 [2]"));
    EXPECT_EQ(model->data(model->index(1, 1)).toInt(), 0);
    EXPECT_EQ(model->data(model->index(1, 2)).toInt(), 144);
    EXPECT_EQ(dlg.SizeEdit()->text(), QStringLiteral("6"));
    EXPECT_FALSE(dlg.RedrawCheck()->isHidden());

    // The second row becomes a red-bordered circle on "trials" through its cell editors.
    dlg.Grid()->edit(model->index(1, 1));
    // The combo box exists only while the cell is being edited, so it is looked up after edit()
    // has opened it.
    auto* shape = dlg.Grid()->findChild<CGridMarkerComboBox*>();
    ASSERT_NE(shape, nullptr);
    shape->setCurrentIndex(5);
    shape->hidePopup();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->data(model->index(1, 1)).toInt(), 5);
    model->setData(model->index(1, 0), QStringLiteral("trials [1x2]"), Qt::EditRole);
    model->setData(model->index(1, 2), QStringLiteral("10"), Qt::EditRole);
    // 144 is the last colour index, so 145 is refused and the cell keeps its value.
    EXPECT_FALSE(model->setData(model->index(1, 3), QStringLiteral("145"), Qt::EditRole));
    SavePicture(dlg, "markers_dialog");

    // Size out of range first: the dialog stays and nothing is written.
    dlg.SizeEdit()->setText(QStringLiteral("20000"));
    QTest::keyClick(dlg.SizeEdit(), Qt::Key_Return);
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_EQ(m_Messages[0], "Please enter a number between 0 and 10000.");
    // Since m_X changes on saving, a zero shows that the refused Return did not start to write the
    // list.
    EXPECT_EQ(markers.m_X, 0.0);
    dlg.SizeEdit()->setText(QStringLiteral("7.5"));
    QTest::keyClick(dlg.SizeEdit(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(markers.m_X, kMarkersWithColors);
    EXPECT_EQ(markers.m_Value, 7.5);
    // Of the 100 rows only the two with a shape are saved.
    ASSERT_EQ(markers.m_SubValues.size(), 2u);
    EXPECT_EQ(markers.m_SubValues[0]->GetText(), "ev2");
    // The saved shape is one less than the grid's item: 4 becomes 3 here, and 5 becomes 4 in the
    // second row.
    EXPECT_EQ(markers.m_SubValues[0]->GetInt(), 3);
    EXPECT_EQ(markers.m_SubValues[0]->m_Y, double(0xFFFFFF));
    // The bracketed count belongs to the label only and is cut off again on saving.
    EXPECT_EQ(markers.m_SubValues[1]->GetText(), "trials");
    EXPECT_EQ(markers.m_SubValues[1]->GetInt(), 4);
    EXPECT_EQ(markers.m_SubValues[1]->m_X, double(GetTableColor(10)));
}

TEST_F(MarkersDlg, CancelLeavesTheListAndNoVariablesGiveTheMessage)
{
    MarkerDoc m;
    CPar markers("Markers", PAR_LIST);
    markers.m_Value = 6.0;
    CMarkersDlgGrid dlg;
    dlg.m_pDoc = &m.doc;
    dlg.m_pMarkers = &markers;
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_TRUE(dlg.RedrawCheck()->isHidden());
    dlg.show();
    // Gives the first row a shape, which Return would save as an entry; after Esc the list must
    // still be empty.
    dlg.Grid()->model()->setData(dlg.Grid()->model()->index(0, 1), QStringLiteral("2"), Qt::EditRole);
    QTest::keyClick(dlg.SizeEdit(), Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
    EXPECT_TRUE(markers.m_SubValues.empty());
    EXPECT_EQ(markers.m_X, 0.0);

    CQelDoc empty;
    CMarkersDlgGrid none;
    none.m_pDoc = &empty;
    none.m_pMarkers = &markers;
    // With nothing to choose from, the dialog reports failure after one message and leaves its
    // grid without a model.
    EXPECT_FALSE(none.OnInitDialog());
    ASSERT_EQ(m_Messages.size(), 1u);
    EXPECT_EQ(m_Messages[0], "There are no variables in this file that can be shown as markers.");
    EXPECT_EQ(none.Grid()->model(), nullptr);
    SavePicture(none, "markers_dialog_empty");
}
