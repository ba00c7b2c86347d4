/*
 * Drives the docked control panel of a running main window with simulated clicks and keys, and
 * checks what reaches the views, the parameter grid, the document's objects and the folders on
 * disk. The fixture starts an application for each test and registers one small document with it.
 * Message boxes go to a hook that keeps their text and gives a preset answer, so a test can count
 * the questions and choose the reply. Fake views and blocks count the calls made on them, and
 * tests that use the grid first attach such a pair through ShowParameters. The tests of the trees
 * write their own files first, then have the tree read them and compare its labels and order.
 */
#include "tests/support/gui/GuiAppEnv.h"
#include "tests/support/EventWait.h"

#include "analyses/AnalysisTypes.h"
#include "app/ControlGrid.h"
#include "app/ControlPanel.h"
#include "app/DirGrid.h"
#include "app/DirTreeCtrl.h"
#include "app/MainFrame.h"
#include "app/MyTreeCtrlAn.h"
#include "app/QelApp.h"
#include "app/ScriptTreeCtrl.h"
#include "app/TemplateTreeCtrl.h"
#include "graphics/Page.h"
#include "widgets/MyComboBox.h"
#include "graphics/Text.h"
#include "platform/Options.h"
#include "qtplatform/MessageBox.h"
#include "tests/support/FakeControlGrid.h"
#include "tests/support/FifoGuard.h"
#include "tests/support/HeaderFixtures.h"
#include "tests/support/gui/EditGridCell.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTest>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A view of a document as the panel and the grid see it.
class FakePanelView : public QLineEdit, public IGridView, public IPanelView {
public:
    explicit FakePanelView(IDocData* doc) : m_Doc(doc) {}
    IDocData* GetGridDocument() override { return m_Doc; }
    bool IsGraphView() const override { return true; }
    void InvalidateView() override { ++m_Invalidated; }
    void ShowNumericalResults() override { ++m_NumResults; }
    void CutSelectedElement() override {}
    void SetPanelIndex(int index) override { m_PanelIndex = index; }

    // Borrowed: the fixture's unique_ptr owns the document, so the view must not delete it.
    IDocData* m_Doc;
    // -1 means that no pane was ever stored. It lies outside the panes 0 to 5, so a test can tell
    // an untouched view from one that was given pane 0.
    int m_PanelIndex = -1;
    int m_Invalidated = 0;
    int m_NumResults = 0;
};

// Keeps the chosen analysis types in order instead of starting them. The override does not call
// the base class, so no graph window opens and a test can compare the whole sequence.
class RecordingApp : public CQelApp {
public:
    void SelectAnalysis(CQelDoc* doc, int type) override { m_Analyses.push_back(type); }
    std::vector<int> m_Analyses;
};

// Makes the parent folders first, so a test can name a nested path straight away, and replaces a
// file that is already there. The stream is a temporary that closes at the end of its statement,
// so the bytes are written out before the caller goes on to read the folder.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

// The folder is joined to the slash while compiling, so QEL_TEST_OUTPUT_DIR must be a string
// literal. A picture that cannot be saved fails the test but lets it run on.
void SavePng(const QPixmap& pixmap, const char* name)
{
    EXPECT_TRUE(pixmap.save(QStringLiteral(QEL_TEST_OUTPUT_DIR "/") + QString::fromLatin1(name)));
}

// Lists the direct children only, in row order, so comparing the result checks the sorting as well
// as the names. A null item gives an empty list, because the loop tests the pointer before it asks
// for the row count.
QStringList ChildLabels(const QStandardItem* item)
{
    QStringList labels;
    for (int i = 0; item && i < item->rowCount(); ++i)
        labels << item->child(i)->text();
    return labels;
}

class ControlPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GuiTestRoot();
        ResetGuiTestFolders();
        // Set before the application starts, so a box raised during the start is recorded too. The
        // lambda reads m_Answer at each call, which lets a test change the reply halfway through.
        SetMessageBoxHook([this](int, const std::string& text) {
            m_Shown.push_back(text);
            return m_Answer;
        });
        m_App = std::make_unique<RecordingApp>();
        ASSERT_TRUE(m_App->InitInstance({"-nologo"}));
        m_Frame = m_App->MainFrame();
        m_Bar = m_Frame->ShortcutBar();
        m_Frame->activateWindow();
        // Focus and keyboard shortcuts depend on an active window, so no test body runs before the
        // main window has become one. A failed ASSERT in SetUp makes gtest skip the body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_Frame, kEventWaitMs));

        m_Doc = std::make_unique<CQelDoc>();
        // With 1000 ticks a second, the end at tick 60000 makes a recording of 60 seconds, and the
        // neuron's timestamps fall at 0.01, 0.5 and 30 seconds.
        m_Doc->m_TimestampFrequency = 1000.0;
        m_Doc->m_EndTick = 60000;
        auto* n = new CPar("Neuron01a", 1000.0, 0);
        n->m_Timestamps = {10, 500, 30000};
        m_Doc->m_Neurons.push_back(n);
        m_Doc->UpdateVariableLists(SELECT_NEURONS);
        // The application gets a plain pointer while the fixture keeps the ownership, so TearDown
        // has to unregister the document before it goes away.
        m_App->RegisterDocument(m_Doc.get());
    }
    void TearDown() override
    {
        // The application must go before the document. Left to the fixture's destructor the order
        // would be the reverse, since m_Doc is declared after m_App and members are destroyed from
        // the last to the first.
        if (m_App) {
            m_App->UnregisterDocument(m_Doc.get());
            m_App->ExitInstance();
            m_App.reset();
        }
        // Removed last, so that boxes raised while closing still reach the hook. It must not stay
        // set, because the lambda holds a pointer to this fixture, which is destroyed after each
        // test.
        SetMessageBoxHook({});
    }
    // A view in its own child window.
    FakePanelView* AddView()
    {
        // The view is a real widget, so the frame can put it in a child window. The tests keep the
        // bare pointer for reading its counters and do not delete it.
        auto* view = new FakePanelView(m_Doc.get());
        m_Frame->AddChildFrame(view);
        return view;
    }
    CControlGrid* Grid() const { return m_Bar->ParGrid(); }
    // Takes a grid row, which is one more than the index FindParam gives. Callers check the result
    // for null before typing into it.
    QLineEdit* EditCell(int row) { return EditGridCell(Grid(), row); }

    std::unique_ptr<RecordingApp> m_App;
    CMainFrame* m_Frame = nullptr;
    CShortcutListDockBar* m_Bar = nullptr;
    std::unique_ptr<CQelDoc> m_Doc;
    std::vector<std::string> m_Shown;
    // The reply to every box until a test changes it.
    int m_Answer = kAnswerYes;
};

} // namespace

// Compares each place with the bar's own accessor. Place 3 is left out at first, because its
// widget is put in later in the test.
TEST_F(ControlPanelTest, PanesInOrderAndTheirShortcuts)
{
    CPanelBar* panes = m_Bar->PanelBar();
    ASSERT_EQ(panes->count(), 6);
    EXPECT_EQ(panes->widget(0), m_Bar->DirTree());
    EXPECT_EQ(panes->widget(1), m_Bar->AnalysesTree());
    EXPECT_EQ(panes->widget(2), m_Bar->ParGrid());
    EXPECT_EQ(panes->widget(4), m_Bar->TemplateTree());
    EXPECT_EQ(panes->widget(5), m_Bar->ScriptTree());
    EXPECT_EQ(m_App->GetActivePanel(), 0);
    EXPECT_EQ(m_App->m_pParGrid, Grid());
    EXPECT_EQ(Grid()->m_pControlPanel, m_Bar);

    // The order makes every key change the pane: pane 0 is active at the start, and the keys lead
    // to 2, 3, 4, 5, 1 and 0. If F came first, a dead shortcut would pass unnoticed.
    const std::pair<Qt::Key, int> keys[] = {{Qt::Key_P, 2}, {Qt::Key_C, 3}, {Qt::Key_T, 4},
                                            {Qt::Key_S, 5}, {Qt::Key_A, 1}, {Qt::Key_F, 0}};
    for (const auto& [key, pane] : keys) {
        QTest::keyClick(m_Frame, key, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(m_App->GetActivePanel(), pane) << key;
    }
    m_App->ShowChannelsPane();
    EXPECT_EQ(m_App->GetActivePanel(), 3);

    // The variable-selection bar takes the "Channels" place.
    auto* channels = new QWidget;
    // Pane 3 is the active one at this moment, so the checks below also show that swapping the
    // widget keeps its place, its title and the selection.
    m_Bar->SetChannelsBar(channels);
    EXPECT_EQ(panes->widget(3), channels);
    EXPECT_EQ(panes->itemText(3), QStringLiteral("Channels"));
    EXPECT_EQ(m_App->GetActivePanel(), 3);
}

// Follows the number stored in the attached view through each way of changing the pane, then
// through a change of view and the closing of views.
TEST_F(ControlPanelTest, EachViewRemembersItsPane)
{
    FakePanelView* view = AddView();
    FakeGridBlock block(0, m_Doc.get(), view);
    m_App->ShowParameters(&block, view, m_Doc.get(), 2);
    EXPECT_EQ(m_App->GetActivePanel(), 2);
    EXPECT_EQ(view->m_PanelIndex, 2);
    m_Bar->SelectPane(4);
    EXPECT_EQ(view->m_PanelIndex, 4);
    // A click on a pane's button tells the view too.
    m_Bar->PanelBar()->setCurrentIndex(1);
    EXPECT_EQ(view->m_PanelIndex, 1);
    // Indexes outside the six reload the grid but keep the pane.
    for (int pane : {-1, 6}) {
        m_App->ShowParameters(&block, view, m_Doc.get(), pane);
        EXPECT_EQ(m_App->GetActivePanel(), 1);
    }
    // SelectPane turns down an index past the last pane as well, so pane 1 stays active.
    m_Bar->SelectPane(7);
    EXPECT_EQ(m_App->GetActivePanel(), 1);

    // A view no window shows any more stores nothing and is let go.
    FakePanelView orphan(m_Doc.get());
    m_App->ShowParameters(&block, &orphan, m_Doc.get(), 2);
    // In an attached view this would store 3. The orphan was never put in a window, so it keeps
    // its initial -1 and the panel ends up with no view.
    m_Bar->SelectPane(3);
    EXPECT_EQ(orphan.m_PanelIndex, -1);
    EXPECT_EQ(m_Bar->PanelBar()->View(), nullptr);

    // Closing another view leaves the attachment; closing it drops it.
    m_App->ShowParameters(&block, view, m_Doc.get(), 2);
    m_App->OnViewClosed(&orphan);
    EXPECT_EQ(m_Bar->PanelBar()->View(), view);
    EXPECT_EQ(Grid()->Core().Element(), &block);
    // The panel and the grid both have to forget the closed view. A grid that kept its element
    // would go on pointing at a block whose view is gone.
    m_App->OnViewClosed(view);
    EXPECT_EQ(m_Bar->PanelBar()->View(), nullptr);
    EXPECT_EQ(Grid()->Core().Element(), nullptr);
    // Nothing is attached any more, so choosing pane 0 leaves the view at 2, the value stored by
    // the last ShowParameters.
    m_Bar->SelectPane(0);
    EXPECT_EQ(view->m_PanelIndex, 2);
}

// The keys are pressed in the panel's own widgets, which have to pass them on for the active child
// window to change.
TEST_F(ControlPanelTest, WindowKeysGoToTheMainWindow)
{
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    m_Frame->AddChildFrame(first);
    m_Frame->AddChildFrame(second);
    // The window added last is the active one, which is the starting point for the steps below.
    ASSERT_EQ(m_Frame->ActiveView(), second);
    m_Bar->SelectPane(1);
    m_Bar->AnalysesTree()->setFocus();
    QTest::keyClick(m_Bar->AnalysesTree(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_Frame->ActiveView(), second);
    // With two windows, a step forward and a step back both lead to the other one. The check shows
    // that the key arrived, not which way it went.
    QTest::keyClick(m_Bar->AnalysesTree(), Qt::Key_Tab, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_Frame->ActiveView(), first);
    QTest::keyClick(Grid(), Qt::Key_PageUp, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_Frame->ActiveView(), second);
}

TEST_F(ControlPanelTest, GridEditsANumberAndAppliesItWithF5)
{
    FakePanelView* view = AddView();
    FakeGridBlock block(0, m_Doc.get(), view);
    m_App->ShowParameters(&block, view, m_Doc.get(), 2);
    m_Bar->resize(340, 700);
    CControlGrid* grid = Grid();
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Apply (F5)"));
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("Click to view numerical results"));
    SavePng(m_Bar->grab(), "gui_app_parameter_grid.png");

    // FindParam counts parameters from 0 and the grid's rows start at 1, so a parameter at index 2
    // sits in row 3. The same offset is taken off again where Parameters() is indexed with bin -
    // 1.
    const int bin = grid->FindParam("Bin (sec)") + 1;
    QLineEdit* edit = EditCell(bin);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "0.5");
    // Enter ends the edit; the block still waits for F5.
    QTest::keyClick(edit, Qt::Key_Return);
    // The values typed in this test, 0.5, 0.125 and 0.25, are exact in binary, so they can be
    // compared without a tolerance.
    EXPECT_EQ(grid->Core().Parameters()[static_cast<size_t>(bin - 1)]->GetDouble(), 0.5);
    EXPECT_NE(block.Param("Bin (sec)"), 0.5);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F5);
    EXPECT_EQ(block.Param("Bin (sec)"), 0.5);
    EXPECT_EQ(block.m_Applied, 1);
    // A lower bound, since one apply may redraw the view more than once.
    EXPECT_GE(view->m_Invalidated, 1);

    // F5 in the cell being edited commits the text first.
    edit = EditCell(bin);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "0.125");
    QTest::keyClick(edit, Qt::Key_F5);
    EXPECT_EQ(block.Param("Bin (sec)"), 0.125);

    // An F5 pressed elsewhere and released here does nothing.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(grid, &release);
    // Two applies so far: one from F5 on the grid, one from F5 inside the edited cell. The lone
    // release must not make it three.
    EXPECT_EQ(block.m_Applied, 2);

    // The header button applies too, and its neighbour opens the results.
    grid->Core().SetCellText(bin, "0.25");
    // The click lands 10 pixels inside the second header section, wherever the first one ends. The
    // click on its neighbour can use a plain x of 10, as the first section starts at the left
    // edge.
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid->horizontalHeader()->sectionViewportPosition(1) + 10, 5));
    EXPECT_EQ(block.Param("Bin (sec)"), 0.25);
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(view->m_NumResults, 1);
    EXPECT_TRUE(m_Shown.empty());
}

TEST_F(ControlPanelTest, LettersInANumberCellAreRefused)
{
    FakePanelView* view = AddView();
    FakeGridBlock block(0, m_Doc.get(), view);
    m_App->ShowParameters(&block, view, m_Doc.get(), 2);
    CControlGrid* grid = Grid();
    const int bin = grid->FindParam("Bin (sec)") + 1;
    QLineEdit* edit = EditCell(bin);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "abc");
    QTest::keyClick(edit, Qt::Key_Return);
    // An ASSERT, because the next line reads the first entry and would run past the end of an
    // empty list.
    ASSERT_EQ(m_Shown.size(), 1u);
    EXPECT_EQ(m_Shown[0], "Please enter number");
    // Still editing the same cell.
    EXPECT_EQ(grid->viewport()->findChild<QLineEdit*>(), edit);
    EXPECT_TRUE(grid->IsEditing());
    // Escape has to throw the refused text away. F5 then applies the earlier value, and the count
    // of messages stays at one.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_NE(grid->Core().Row(bin).m_Value.m_Text, "abc");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F5);
    EXPECT_EQ(block.m_Applied, 1);
    EXPECT_EQ(m_Shown.size(), 1u);
}

// Uses a real text object on a page instead of a fake block, so the click can be followed into the
// object's own font settings.
TEST_F(ControlPanelTest, CheckBoxOfATextAppliesAtOnce)
{
    FakePanelView* view = AddView();
    CPage page(DRect(0, 0, 8.5, 11), nullptr);
    auto* text = new CText(DRect(1, 1, 3, 1.5), &page, "Title text", 0, 12.0);
    page.AddChild(text, 0);
    m_App->ShowParameters(text, view, m_Doc.get(), 2);
    CControlGrid* grid = Grid();
    const int bold = grid->FindParam("Bold") + 1;
    // Column 2 holds the value and column 1 the name, which is why the copy at the end takes
    // "Text" from column 1.
    const QRect cell = grid->visualRect(grid->CellIndex(bold, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(text->m_FontSpec.bold, 1);
    EXPECT_EQ(grid->Core().Row(bold).m_Value.m_Text, "1");
    // The second click shows that the cell toggles, 0 to 1 and back to 0, and does not merely
    // switch on. Neither click needs F5.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(text->m_FontSpec.bold, 0);

    // Ctrl+C copies the current cell.
    grid->setCurrentIndex(grid->CellIndex(grid->FindParam("Text") + 1, 1));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Text"));
}

TEST_F(ControlPanelTest, ChoiceCellsApplyFromTheirList)
{
    FakePanelView* view = AddView();
    FakeGridBlock block(3, m_Doc.get(), view);
    m_App->ShowParameters(&block, view, m_Doc.get(), 2);
    CControlGrid* grid = Grid();
    // Making a choice cell current is enough to bring up its combo box, which is then found as a
    // child of the viewport.
    grid->setCurrentIndex(grid->CellIndex(2, 2));
    auto* combo = grid->viewport()->findChild<CMyComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Fixed"));
    combo->setCurrentIndex(1);
    combo->hidePopup(); // the list closes with "Table (row)"
    QCoreApplication::processEvents();
    // The choice made in row 2 decides what kind of cell row 3 is: with the second entry chosen it
    // becomes a button.
    EXPECT_EQ(grid->Core().Row(3).m_Value.m_Kind, GridCellKind::ListButton);
    // The button cell opens the reference list's dialog.
    QString title;
    // Queued before the click, because the modal dialog keeps the click from returning until it is
    // closed. The timer fires in the dialog's own event loop, notes the title and rejects it. If
    // no dialog came up, the title would stay empty and the check below would fail.
    QTimer::singleShot(0, [&title] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            title = modal->windowTitle();
            modal->reject();
        }
    });
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->CellIndex(3, 2)).center());
    EXPECT_EQ(title, QStringLiteral("Reference Events List"));
    // The mark for an open dialog has to be back at 0 once the dialog is rejected.
    EXPECT_EQ(m_App->m_GridDialogOpen, 0);
}

TEST_F(ControlPanelTest, AnalysesTreeStartsTheDoubleClickedType)
{
    m_Bar->SelectPane(1);
    CMyTreeCtrlAn* tree = m_Bar->AnalysesTree();
    QStandardItem* root = tree->RootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(), QStringLiteral("All Analyses"));
    // One row per type with a tree name, in type order: types 0 to 24.
    int named = 0;
    // The expected number of rows comes from the type table itself, so types without a tree name
    // are left out here as they are in the tree.
    for (int type = 0; type < kAnalysisTypeCount; ++type)
        named += GetAnalysisTypeInfo(type)->m_TreeName != nullptr;
    ASSERT_EQ(root->rowCount(), named);
    EXPECT_EQ(root->child(0)->text(), QStringLiteral("Rate Histograms"));
    EXPECT_EQ(root->child(24)->text(), QStringLiteral("Spectrograms"));
    EXPECT_TRUE(tree->isExpanded(root->index()));
    // A row scrolled out of view has its rectangle outside the viewport, and a click there would
    // miss it.
    tree->scrollTo(root->child(24)->index());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(root->child(24)->index()).center());
    EXPECT_EQ(m_App->m_Analyses, std::vector<int>{24});
    tree->scrollTo(root->index());
    // The root is a heading and not an analysis, so the list must still hold nothing but 24.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(root->index()).center());
    EXPECT_EQ(m_App->m_Analyses, std::vector<int>{24});
    // By default Qt folds an open tree item on a double click, so the root is opened again before
    // its first child is used.
    tree->expand(root->index());
    tree->setCurrentIndex(root->child(0)->index());
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(m_App->m_Analyses, (std::vector<int>{24, 0}));
}

TEST_F(ControlPanelTest, ScriptsAndTemplatesTrees)
{
    const fs::path scripts = GetCoreOptions().m_ScriptDir;
    const fs::path templates = GetCoreOptions().m_TemplateDir;
    // Each file tries one rule: other extensions are left out, upper-case ones count, and a name
    // that merely contains ".qtp" does not.
    WriteFile(scripts / "run.qsc", {1});
    WriteFile(scripts / "notes.txt", {1});
    WriteFile(scripts / "Lib" / "inner.QSC", {1});
    WriteFile(scripts / "hidden" / ".secret.qsc", {1});
    WriteFile(templates / "x.qtp", {1});
    WriteFile(templates / "x.qtp.bak", {1});
    WriteFile(templates / "g.3dt", {1});
    WriteFile(templates / "default" / "d.qtp", {1});
    WriteFile(templates / "Default" / "Rate.qtp", {1});

    CScriptTreeCtrl* scriptTree = m_Bar->ScriptTree();
    scriptTree->DisplayFolder(scripts.string(), true);
    QStandardItem* root = scriptTree->RootItem();
    EXPECT_EQ(root->text(), QStringLiteral("Scripts"));
    // Folders come before files and case is ignored: in byte order "Lib" would stand before
    // "hidden". The text file is missing from the list.
    EXPECT_EQ(ChildLabels(root), (QStringList{"hidden", "Lib", "run.qsc"}));
    EXPECT_EQ(root->child(0)->rowCount(), 0); // only hidden files: no expand button
    EXPECT_EQ(root->child(1)->rowCount(), 1);
    // The folder's hidden script appears only once the folder is expanded; until then the row has
    // no children.
    scriptTree->expand(root->child(0)->index());
    EXPECT_EQ(ChildLabels(root->child(0)), QStringList{".secret.qsc"});

    CTemplateTreeCtrl* templateTree = m_Bar->TemplateTree();
    templateTree->DisplayFolder(templates.string(), true);
    QStandardItem* troot = templateTree->RootItem();
    EXPECT_EQ(ChildLabels(troot), (QStringList{"3D Templates", "default", "g.3dt", "x.qtp"}));

    m_Bar->SelectPane(4);
    m_Bar->resize(300, 500);
    // Room for three panes side by side, each 300 pixels wide like the resized panel, drawn at x =
    // 0, 300 and 600.
    QPixmap trees(900, 500);
    trees.fill(Qt::white);
    {
        // The inner block ends the painter before the pixmap is saved, since it must not be active
        // any longer by then.
        QPainter p(&trees);
        m_Bar->SelectPane(1);
        p.drawPixmap(0, 0, m_Bar->grab());
        m_Bar->SelectPane(4);
        p.drawPixmap(300, 0, m_Bar->grab());
        m_Bar->SelectPane(5);
        p.drawPixmap(600, 0, m_Bar->grab());
    }
    SavePng(trees, "gui_app_trees.png");

    // A template without a data file of its own and no window to take it:
    // nothing opens and nothing is asked.
    const size_t shownBefore = m_Shown.size();
    templateTree->setCurrentIndex(troot->child(3)->index());
    QTest::mouseDClick(templateTree->viewport(), Qt::LeftButton, {},
                       templateTree->visualRect(troot->child(3)->index()).center());
    EXPECT_EQ(m_Shown.size(), shownBefore);

    // Delete asks first; No keeps the file, Yes removes it and reads the folder again.
    scriptTree->setCurrentIndex(root->child(2)->index());
    m_Answer = kAnswerNo;
    scriptTree->DeleteScript();
    EXPECT_TRUE(fs::exists(scripts / "run.qsc"));
    EXPECT_EQ(m_Shown.back(), "Are you sure you want to delete the script '" + (scripts / "run.qsc").string() + "'?");
    m_Answer = kAnswerYes;
    // The root is asked for again instead of using the earlier pointer, because a tree that reads
    // its folder anew may replace its items. The last check does the same.
    scriptTree->setCurrentIndex(scriptTree->RootItem()->child(2)->index());
    scriptTree->DeleteScript();
    EXPECT_FALSE(fs::exists(scripts / "run.qsc"));
    EXPECT_EQ(ChildLabels(scriptTree->RootItem()), (QStringList{"hidden", "Lib"}));
}

// The Files pane and the Templates pane follow their folders: a file
// copied into an open folder shows without collapse or Refresh, one removed
// goes, and the rest of the tree stays as it was (open folders, the current
// item).
TEST_F(ControlPanelTest, FilesAndTemplatesPanesFollowTheirFolders)
{
    const fs::path data = fs::path(GuiTestRoot()) / "data" / "Followed";
    PlxFixture plx;
    plx.m_TsCounts[{1, 1}] = 3;
    WriteFile(data / "b.plx", plx.Bytes());
    WriteFile(data / "inner" / "x.plx", plx.Bytes());
    // Initialize opens the folder named here, so the option has to be set before the call.
    m_App->m_Options.m_LastDataDir = data.string() + "/";
    m_Bar->SelectPane(CShortcutListDockBar::kFilesPane);
    CDirTreeCtrl* tree = m_Bar->DirTree();
    tree->Initialize();
    QStandardItem* folder = tree->CurrentItem();
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(ChildLabels(folder), (QStringList{"inner", "b.plx"}));
    tree->expand(folder->child(0)->index());
    // The current item is "b.plx" in row 1. When "a.plx" arrives it moves to row 2, and the check
    // below expects the very same item to be current there.
    tree->setCurrentIndex(folder->child(1)->index());
    // News of a changed folder arrives through the event loop, so the labels are polled up to a
    // time limit. The item pointer is used for the whole wait, so the folder's item must survive
    // the update.
    const auto waitForLabels = [](const QStandardItem* item, const QStringList& labels, const char* what) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return ChildLabels(item) == labels; }, kEventWaitMs))
            << "waited for " << what << "; the tree shows " << ChildLabels(item).join(", ").toStdString();
    };

    WriteFile(data / "a.plx", plx.Bytes());
    waitForLabels(folder, {"inner", "a.plx", "b.plx"}, "the recording copied into the open folder");
    EXPECT_EQ(tree->CurrentItem(), folder->child(2)) << "the current item stays";
    EXPECT_TRUE(tree->isExpanded(folder->child(0)->index())) << "the open folder below stays open";
    WriteFile(data / "inner" / "y.plx", plx.Bytes());
    waitForLabels(folder->child(0), {"x.plx", "y.plx"}, "the recording copied into the open folder below");
    fs::remove(data / "a.plx");
    waitForLabels(folder, {"inner", "b.plx"}, "the removed recording to go");
    SavePng(m_Bar->grab(), "gui_app_files_pane_followed.png");

    const fs::path templates = GetCoreOptions().m_TemplateDir;
    WriteFile(templates / "first.qtp", {1});
    m_Bar->SelectPane(CShortcutListDockBar::kTemplatesPane);
    CTemplateTreeCtrl* templateTree = m_Bar->TemplateTree();
    templateTree->DisplayFolder(templates.string(), true);
    ASSERT_TRUE(templateTree->isVisible());
    QStandardItem* root = templateTree->RootItem();
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(ChildLabels(root).contains("first.qtp"));
    // Makes sure that the name is not there yet; otherwise the wait below would succeed at once
    // and prove nothing.
    ASSERT_FALSE(ChildLabels(root).contains("copied.qtp"));
    WriteFile(templates / "copied.qtp", {1});
    EXPECT_TRUE(QTest::qWaitFor([&] { return ChildLabels(templateTree->RootItem()).contains("copied.qtp"); }, kEventWaitMs))
        << "waited for the template copied into the templates folder";
    fs::remove_all(data);
}

// Opening a FIFO for reading normally blocks until something opens it for writing, so a pane that
// read it like a file would freeze the window.
TEST_F(ControlPanelTest, AClickOnAFifoInTheFilesPaneShowsNothingAndNeverWaits)
{
    const fs::path data = fs::path(GuiTestRoot()) / "data" / "Pipes";
    fs::create_directories(data);
    PlxFixture plx;
    plx.m_TsCounts[{1, 1}] = 3;
    WriteFile(data / "rec.plx", plx.Bytes());
    CFifoGuard fifo((data / "f.plx").string());
    ASSERT_TRUE(fifo.Made());
    m_App->m_Options.m_LastDataDir = data.string() + "/";
    CDirTreeCtrl* tree = m_Bar->DirTree();
    tree->Initialize();
    QStandardItem* folder = tree->CurrentItem();
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(ChildLabels(folder), (QStringList{"f.plx", "rec.plx"}));
    CDirGrid* grid = m_App->m_pDirGrid;
    ASSERT_NE(grid, nullptr);

    // The recording is clicked first to fill the grid. The empty cells after the click on the FIFO
    // then show that the old information was cleared, not that none was ever shown.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(folder->child(1)->index()).center());
    EXPECT_EQ(grid->CellText(1, 2), QStringLiteral("rec.plx"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(folder->child(0)->index()).center());
    EXPECT_FALSE(fifo.Fired()) << "the Files pane waited for a writer of the FIFO";
    EXPECT_EQ(grid->CellText(1, 2), QString());
    EXPECT_EQ(grid->CellText(2, 2), QString());
    EXPECT_EQ(grid->CurrentPath(), "");
    // Nor does the grid itself read it when asked directly.
    grid->ShowFileInfo(fifo.Path(), "f.plx");
    EXPECT_FALSE(fifo.Fired());
    EXPECT_EQ(grid->CellText(1, 2), QString());
    tree->Refresh();
    fs::remove_all(data);
}

TEST_F(ControlPanelTest, FilesPaneShowsAPlxAndOpensIt)
{
    const fs::path data = fs::path(GuiTestRoot()) / "data" / "Recordings";
    PlxFixture plx;
    plx.m_SpikeChannels = 2;
    // 40000 ticks a second times 75 seconds; the grid shows this length as "0:01:15".
    plx.m_LastTimestamp = 40000.0 * 75;
    plx.m_ChannelHeaders = {{"sig001", 1}, {"sig002", 2}};
    plx.m_TsCounts[{1, 1}] = 1500;
    plx.m_WfCounts[{1, 1}] = 1500;
    plx.m_TsCounts[{2, 0}] = 42;
    plx.m_EventCounts = {{258, 1}, {259, 1}, {3, 20}};
    WriteFile(data / "rec.plx", plx.Bytes());
    WriteFile(data / "Beta.doc", {1, 2});
    WriteFile(data / "alpha", {1});
    fs::create_directories(data / "gamma");
    std::vector<std::string> opened;
    // Takes the place of the real opening and only notes the path; returning true reports success.
    // The list is a local variable held by reference, so the callback is good only while this test
    // body runs.
    m_App->m_OpenDocument = [&opened](const std::string& path) {
        opened.push_back(path);
        return true;
    };

    m_App->m_Options.m_LastDataDir = data.string() + "/";
    CDirTreeCtrl* tree = m_Bar->DirTree();
    tree->Initialize();
    QStandardItem* folder = tree->CurrentItem();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(tree->GetFullPath(folder), data.string());
    // The folder comes first, then the files without regard to case: by byte order "Beta.doc"
    // would precede "alpha".
    EXPECT_EQ(ChildLabels(folder), (QStringList{"gamma", "alpha", "Beta.doc", "rec.plx"}));

    // With the filter on, only registered extensions.
    m_App->m_Options.m_ShowOnlyRegisteredExtensions = 1;
    m_App->RefreshFileFilter();
    // The filter applies to files only: the folder "gamma" stays while "alpha" and "Beta.doc" go.
    // The current item is fetched again after each refresh.
    EXPECT_EQ(ChildLabels(tree->CurrentItem()), (QStringList{"gamma", "rec.plx"}));
    m_App->m_Options.m_ShowOnlyRegisteredExtensions = 0;
    m_App->RefreshFileFilter();

    // A click shows the file's information.
    folder = tree->CurrentItem();
    QStandardItem* file = folder->child(3);
    const QRect at = tree->visualRect(file->index());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at.center());
    CDirGrid* grid = m_App->m_pDirGrid;
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->CellText(1, 2), QStringLiteral("rec.plx"));
    EXPECT_EQ(grid->CellText(2, 2), QStringLiteral("9KB"));
    EXPECT_EQ(grid->CellText(2, 6), QStringLiteral("40000"));
    EXPECT_EQ(grid->CellText(3, 6), QStringLiteral("0:01:15"));
    EXPECT_EQ(grid->CellText(8, 1), QStringLiteral("sig001"));
    EXPECT_EQ(grid->CellText(8, 4), QStringLiteral("1500"));
    EXPECT_EQ(grid->CellText(9, 2), QStringLiteral("42"));
    EXPECT_EQ(grid->CellText(12, 1), QStringLiteral("3"));
    EXPECT_EQ(grid->CellText(13, 1), QStringLiteral("Start"));
    EXPECT_EQ(grid->CurrentPath(), (data / "rec.plx").string());
    grid->resize(1000, 420);
    SavePng(grid->grab(), "gui_app_file_info.png");

    // The program selecting the same file again does not read it again.
    plx.m_TsCounts[{2, 0}] = 7;
    WriteFile(data / "rec.plx", plx.Bytes());
    EXPECT_EQ(tree->SetSelPath((data / "rec.plx").string(), false), 1);
    // 42 is the count read before; the file on disk already says 7.
    EXPECT_EQ(grid->CellText(9, 2), QStringLiteral("42"));
    // A folder clears it, and so does a refresh, which selects the file's folder.
    QStandardItem* gamma = tree->CurrentItem()->parent()->child(0);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(gamma->index()).center());
    EXPECT_EQ(grid->CellText(1, 2), QString());
    EXPECT_EQ(grid->CellText(8, 1), QString());
    // The folder click has emptied the grid, so choosing the recording now reads it again and
    // brings up the new count, 7.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(gamma->parent()->child(3)->index()).center());
    EXPECT_EQ(grid->CellText(9, 2), QStringLiteral("7"));
    tree->Refresh();
    EXPECT_EQ(tree->GetFullPath(tree->CurrentItem()), data.string());
    EXPECT_EQ(grid->CellText(1, 2), QString());

    // A double click opens the file; so do Enter and the grid's button.
    file = tree->CurrentItem()->child(3);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(file->index()).center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (data / "rec.plx").string());
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(opened.size(), 2u);
    // Works from the file the grid shows. The refresh had emptied the grid, and the double click
    // above has selected the recording again.
    grid->OpenCurrentFile();
    EXPECT_EQ(opened.size(), 3u);
}
