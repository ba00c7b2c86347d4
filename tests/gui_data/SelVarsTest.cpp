/*
 * Simulated clicks and keys drive the variable selection bar and the modal selection dialog, and
 * the results are read back from the document and its views. The fixture opens a document whose
 * summary sheet is the bar's first target; a fake graph view adds a second target with its own
 * variable list. Moves between the Available and Selected lists stay pending until Apply or
 * accept, which writes either to the active view or to the document plus a hint to the views.
 * Dialog tests install a hook before they run the dialog, and TearDown removes it.
 */
#include "DataWindowTestUtil.h"

#include "app/DocumentWindows.h"
#include "dialogs/SelVarsDlg.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolBox>

namespace {

// A graph window's stand-in: its own list of variables.
class FakeGraphView : public QWidget, public IDocView, public IVarListView {
public:
  // Registering with the document is what makes its hints arrive in OnDocumentUpdate; the
  // destructor undoes it.
  explicit FakeGraphView(CQelDoc* doc) : m_Doc(doc) { doc->AddView(this); }
  // The application is told first, so that the bar lets go of the view before the view gives up
  // its document. The application pointer is tested because it may be null when the view dies.
  ~FakeGraphView() override {
    if (CQelApp* app = CQelApp::Get())
      app->OnViewClosed(this);
    ReleaseDocumentView(m_Doc, this);
  }
  DocViewKind GetViewKind() const override { return DocViewKind::Graph; }
  IDocFrame* GetFrame() override { return nullptr; }
  // Kept in order, so a test can tell an apply to this view alone (no hint) from one to all views.
  void OnDocumentUpdate(int hint) override { m_Hints.push_back(hint); }
  const std::vector<CPar*>& GetVariableList() const override { return m_Vars; }
  // The counter tells one apply from two or none, which the list alone can't show. OpenGraphView
  // fills m_Vars directly, so the count starts at 0.
  void SetVariableList(const std::vector<CPar*>& vars) override {
    m_Vars = vars;
    ++m_Changes;
  }

  CQelDoc* m_Doc;
  std::vector<CPar*> m_Vars;
  std::vector<int> m_Hints;
  std::vector<int> m_Keys;
  int m_Changes = 0;

protected:
  void keyPressEvent(QKeyEvent* e) override {
    // An exact match: Ctrl together with Shift is not recorded.
    if (e->modifiers() == Qt::ControlModifier)
      m_Keys.push_back(e->key());
  }
};

// Row texts from top to bottom, with the bracketed part, so comparisons check the order as well.
std::vector<std::string> Texts(const QListWidget* list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list->count(); ++i)
    texts.push_back(list->item(i)->text().toStdString());
  return texts;
}

// Sets the state of each row, so a row not named in texts loses its highlight. The order of texts
// doesn't matter, and a text without a row is passed over silently.
void Highlight(QListWidget* list, const std::vector<std::string>& texts) {
  for (int i = 0; i < list->count(); ++i)
    list->item(i)->setSelected(std::find(texts.begin(), texts.end(), list->item(i)->text().toStdString()) !=
                               texts.end());
}

class SelVarsTest : public DataWindowTest {
protected:
  // A fatal failure here keeps the test body from running, so the bodies use m_Frame and m_Bar
  // without checking them.
  void SetUp() override {
    DataWindowTest::SetUp();
    m_Frame = OpenFixture();
    ASSERT_NE(m_Frame, nullptr);
    m_Sheet = qobject_cast<CFileSumView*>(m_Frame->ActiveSheet());
    m_Doc = m_Sheet->GetDocument();
    m_Bar = m_App->VarSelBar();
    ASSERT_NE(m_Bar, nullptr);
  }
  void TearDown() override {
    // The hooks capture locals of the test by reference, so none may stay installed once its test
    // has returned.
    SetSelVarsDlgHook({});
    StartedAppTest::TearDown();
  }
  // The view starts with sig002a alone while the document has sig001a and sig002a selected, so a
  // test can see whose list the bar or dialog shows. The new window also becomes the active one.
  FakeGraphView* OpenGraphView() {
    auto* view = new FakeGraphView(m_Doc);
    view->m_Vars = {m_Doc->FindVariable("sig002a")};
    m_App->MainFrame()->AddChildFrame(m_App->m_GraphTemplate->CreateFrame(view, m_Doc));
    return view;
  }
  // Names in the order of the document's selection, which the tests compare too.
  std::vector<std::string> SelectedNames() const {
    std::vector<std::string> names;
    for (const CPar* var : m_Doc->m_SelectedVars)
      names.push_back(var->m_Name);
    return names;
  }

  CDataChildFrame* m_Frame = nullptr;
  CFileSumView* m_Sheet = nullptr;
  CQelDoc* m_Doc = nullptr;
  CSelVarsBar* m_Bar = nullptr;
};

TEST_F(SelVarsTest, TheBarServesTheVariablesSheet) {
  EXPECT_EQ(m_Bar->Document(), m_Doc);
  EXPECT_EQ(m_Bar->View(), m_Sheet);
  // An unnamed parent turns into an empty string and fails the comparison; the name itself is not
  // checked.
  EXPECT_EQ(m_Bar->parentWidget()->objectName().isEmpty() ? std::string() : std::string("placed"), "placed");
  EXPECT_EQ(Texts(m_Bar->Lists()->Selected()), (std::vector<std::string>{"sig001a [5]", "sig002a [3]"}));
  EXPECT_EQ(Texts(m_Bar->Lists()->Available()), (std::vector<std::string>{"AllFile [1x2]", "ev1 [2]", "ev2 [1]"}));
  EXPECT_EQ(m_Bar->TargetBox()->currentIndex(), 0);
  EXPECT_TRUE(m_Bar->TargetBox()->isEnabled());
  EXPECT_FALSE(m_Bar->Lists()->AddButton()->isEnabled());
  EXPECT_FALSE(m_Bar->Lists()->RemoveButton()->isEnabled());
  EXPECT_EQ(m_Bar->Lists()->AddAllButton()->toolTip().toStdString(), "Add all variables");

  // The highlight in Selected marks the place of insertion: the two events land right after
  // sig001a, before sig002a. They keep the order of the Available list, although they are
  // highlighted here in reverse.
  Highlight(m_Bar->Lists()->Selected(), {"sig001a [5]"});
  Highlight(m_Bar->Lists()->Available(), {"ev2 [1]", "ev1 [2]"});
  EXPECT_TRUE(m_Bar->Lists()->AddButton()->isEnabled());
  QTest::mouseClick(m_Bar->Lists()->AddButton(), Qt::LeftButton);
  EXPECT_EQ(Texts(m_Bar->Lists()->Selected()),
            (std::vector<std::string>{"sig001a [5]", "ev1 [2]", "ev2 [1]", "sig002a [3]"}));
  // The moved rows leave no highlight behind in Available, so there is nothing more to add.
  EXPECT_FALSE(m_Bar->Lists()->AddButton()->isEnabled());

  // Applied to the sheet: the document's selection, no hint to other views.
  FakeGraphView* graph = OpenGraphView();
  // Opening the graph window can move the bar to it, so the bar is put back on the sheet. This
  // also reloads the lists: the unapplied move of ev1 and ev2 is gone, as the order expected below
  // shows.
  m_Bar->SetDocument(m_Doc, m_Sheet);
  QTest::mouseClick(m_Bar->Lists()->AddAllButton(), Qt::LeftButton);
  QTest::mouseClick(m_Bar->ApplyButton(), Qt::LeftButton);
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"sig001a", "sig002a", "AllFile", "ev1", "ev2"}));
  EXPECT_EQ(m_Doc->FindVariable("ev1")->m_Selected, 1);
  // Row 11 of the summary sheet belongs to ev1; NewSelectionModeIsAskedOnlyWhenTheOptionsSaySo
  // clicks the same cell to toggle it.
  EXPECT_EQ(m_Sheet->Model()->index(11, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_TRUE(graph->m_Hints.empty());

  m_App->MainFrame()->resize(1100, 760);
  m_App->MainFrame()->PanelBar()->setCurrentWidget(m_Bar);
  QCoreApplication::processEvents();
  EXPECT_TRUE(m_Bar->grab().save(QString::fromStdString(ArtifactPath("selection_bar.png"))));
}

TEST_F(SelVarsTest, WithoutADocumentTheBarIsEmpty) {
  m_Bar->SetDocument(nullptr, nullptr);
  EXPECT_EQ(m_Bar->Lists()->Available()->count(), 0);
  EXPECT_EQ(m_Bar->Lists()->Selected()->count(), 0);
  EXPECT_FALSE(m_Bar->KindBox()->isEnabled());
  EXPECT_FALSE(m_Bar->TargetBox()->isEnabled());
  const std::vector<std::string> before = SelectedNames();
  // Called directly because it must also do nothing when there is no document to write to.
  m_Bar->Apply();
  EXPECT_EQ(SelectedNames(), before);
  // The 3D viewer and the results sheets detach it the same way.
  m_App->SetVarSelBarTarget(nullptr, nullptr);
  EXPECT_EQ(m_Bar->Document(), nullptr);
}

TEST_F(SelVarsTest, RemoveAllUnderEventsReturnsOnlyTheEvents) {
  // Two steps down from the first entry reach filter 2, the events.
  QTest::keyClick(m_Bar->KindBox(), Qt::Key_Down);
  QTest::keyClick(m_Bar->KindBox(), Qt::Key_Down);
  ASSERT_EQ(m_Bar->KindFilter(), 2);
  EXPECT_EQ(Texts(m_Bar->Lists()->Available()), (std::vector<std::string>{"ev1 [2]", "ev2 [1]"}));
  QTest::mouseClick(m_Bar->Lists()->AddAllButton(), Qt::LeftButton);
  // The two neurons selected from the start plus the two events just added.
  EXPECT_EQ(m_Bar->Lists()->Selected()->count(), 4);
  // Remove All empties the whole Selected list, neurons included, though the filter shows events.
  // The neurons don't appear in Available because the filter hides them there.
  QTest::mouseClick(m_Bar->Lists()->RemoveAllButton(), Qt::LeftButton);
  EXPECT_EQ(m_Bar->Lists()->Selected()->count(), 0);
  EXPECT_EQ(Texts(m_Bar->Lists()->Available()), (std::vector<std::string>{"ev1 [2]", "ev2 [1]"}));
  // A change of the kind box before Apply restores the view's selection.
  QTest::keyClick(m_Bar->KindBox(), Qt::Key_Up);
  EXPECT_EQ(Texts(m_Bar->Lists()->Selected()), (std::vector<std::string>{"sig001a [5]", "sig002a [3]"}));
  QTest::keyClick(m_Bar->KindBox(), Qt::Key_Down);
  // This time the removal is applied while the filter is still on events, so the hidden neurons
  // must be deselected as well.
  QTest::mouseClick(m_Bar->Lists()->RemoveAllButton(), Qt::LeftButton);
  QTest::mouseClick(m_Bar->ApplyButton(), Qt::LeftButton);
  EXPECT_TRUE(m_Doc->m_SelectedVars.empty());
  EXPECT_EQ(m_Doc->FindVariable("sig001a")->m_Selected, 0);
}

TEST_F(SelVarsTest, TheBarMovesVariablesIntoAGraphWindow) {
  FakeGraphView* graph = OpenGraphView();
  // Lets the activation of the new subwindow finish before the active view is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(m_App->GetActiveView(), graph);
  m_App->SetVarSelBarTarget(m_Doc, graph);
  EXPECT_EQ(Texts(m_Bar->Lists()->Selected()), std::vector<std::string>{"sig002a [3]"});
  EXPECT_EQ(m_Bar->TargetBox()->currentIndex(), 0);
  // Nothing is highlighted in Selected, so ev1 goes to the end of the list.
  Highlight(m_Bar->Lists()->Available(), {"ev1 [2]"});
  QTest::mouseClick(m_Bar->Lists()->AddButton(), Qt::LeftButton);
  EXPECT_EQ(m_Bar->View(), graph);
  EXPECT_EQ(Texts(m_Bar->Lists()->Selected()), (std::vector<std::string>{"sig002a [3]", "ev1 [2]"}));
  QTest::mouseClick(m_Bar->ApplyButton(), Qt::LeftButton);
  // One press of Apply hands the list over once.
  EXPECT_EQ(graph->m_Changes, 1);
  ASSERT_EQ(graph->m_Vars.size(), 2u);
  EXPECT_EQ(graph->m_Vars[1]->m_Name, "ev1");
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"sig001a", "sig002a"})); // the document keeps its own

  // To all views: the document's selection and hint 8.
  m_Bar->TargetBox()->setCurrentIndex(1);
  QTest::mouseClick(m_Bar->ApplyButton(), Qt::LeftButton);
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"sig002a", "ev1"}));
  // A single hint after two applies: the first, to the graph alone, sent none.
  EXPECT_EQ(graph->m_Hints, std::vector<int>{HINT_SELECTION_CHANGED});
  // The sheet's check boxes follow the document's new selection.
  EXPECT_EQ(m_Sheet->Model()->index(9, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

  // Ctrl+Z goes to the view; other Ctrl keys are dropped.
  m_Bar->Lists()->Available()->setFocus();
  QTest::keyClick(m_Bar->Lists()->Available(), Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(m_Bar->Lists()->Available(), Qt::Key_A, Qt::ControlModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(graph->m_Keys, std::vector<int>{Qt::Key_Z});
  // Ctrl+A would highlight rows if the list handled it, so an empty highlight shows that the key
  // was dropped there too.
  EXPECT_TRUE(m_Bar->Lists()->Available()->selectedItems().isEmpty());

  // Closing the view empties the bar; the window that comes to the front
  // then takes it.
  m_App->OnViewClosed(graph);
  EXPECT_EQ(m_Bar->Document(), nullptr);
  EXPECT_EQ(m_Bar->Lists()->Selected()->count(), 0);
  // The graph still exists after the call above, so the bar can be attached again to try the real
  // closing of its window.
  m_App->SetVarSelBarTarget(m_Doc, graph);
  // The view sits inside its frame, so the search climbs to the MDI subwindow. Deleting that one
  // destroys the view with it and runs its destructor.
  QWidget* frame = graph->parentWidget();
  while (frame && !qobject_cast<QMdiSubWindow*>(frame))
    frame = frame->parentWidget();
  ASSERT_NE(frame, nullptr);
  delete frame;
  QCoreApplication::processEvents();
  EXPECT_EQ(m_Bar->View(), m_Sheet);
  // The sheet shows the document's selection, which the earlier apply to all views set to these
  // two.
  EXPECT_EQ(Texts(m_Bar->Lists()->Selected()), (std::vector<std::string>{"sig002a [3]", "ev1 [2]"}));
}

TEST_F(SelVarsTest, DialogAsksAboutHighlightedAvailableVariables) {
  // Answers the question that accept raises about variables left highlighted in Available.
  m_Answer = kAnswerYes;
  // Shows that the hook ran; without it, expectations inside a hook that is never called would
  // pass unnoticed.
  bool checked = false;
  SetSelVarsDlgHook([&](CSelVarsDlg& dlg) {
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Select Variables For Analysis");
    EXPECT_EQ(dlg.KindBox()->count(), 7); // no markers here
    EXPECT_EQ(dlg.KindBox()->itemText(6).toStdString(), "Continuous Variables");
    EXPECT_TRUE(dlg.TargetBox()->isEnabled());
    EXPECT_EQ(Texts(dlg.Lists()->Selected()), (std::vector<std::string>{"sig001a [5]", "sig002a [3]"}));
    Highlight(dlg.Lists()->Available(), {"ev2 [1]"});
    QTest::mouseClick(dlg.Lists()->AddButton(), Qt::LeftButton);
    // Highlighted but not added: this is the one variable the question counts.
    Highlight(dlg.Lists()->Available(), {"AllFile [1x2]"});
    dlg.resize(560, 380);
    EXPECT_TRUE(dlg.grab().save(QString::fromStdString(ArtifactPath("select_variables_dialog.png"))));
    dlg.accept();
    checked = true;
    return dlg.result();
  });
  EXPECT_EQ(RunSelectVariablesDialog(m_Doc, m_Sheet, &m_App->Shell()), QDialog::Accepted);
  EXPECT_TRUE(checked);
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown[0].text,
            "You have selected 1 variable(s) in the 'Available' list.\nDo you want to analyze those variable(s)?");
  // Active view only, the summary: the document's selection in the dialog's order.
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"sig001a", "sig002a", "ev2", "AllFile"}));
  EXPECT_EQ(m_Sheet->Model()->index(12, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

// A graph window is open, but the dialog is given no active view, so the target is fixed on all
// views.
TEST_F(SelVarsTest, DialogWithoutAnActiveViewOfTheDocumentAppliesToAllViews) {
  FakeGraphView* graph = OpenGraphView();
  SetSelVarsDlgHook([&](CSelVarsDlg& dlg) {
    EXPECT_FALSE(dlg.TargetBox()->isEnabled());
    EXPECT_EQ(dlg.TargetBox()->currentIndex(), 1);
    // Moves then a kind change: the lists come back from the target list.
    QTest::mouseClick(dlg.Lists()->RemoveAllButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.Lists()->Selected()->count(), 0);
    QTest::keyClick(dlg.KindBox(), Qt::Key_Down);
    EXPECT_EQ(Texts(dlg.Lists()->Selected()), (std::vector<std::string>{"sig001a [5]", "sig002a [3]"}));
    // Under the second kind both neurons are already selected, which leaves nothing to offer.
    EXPECT_EQ(Texts(dlg.Lists()->Available()), std::vector<std::string>{});
    QTest::mouseClick(dlg.Lists()->RemoveButton(), Qt::LeftButton); // nothing highlighted: nothing moves
    Highlight(dlg.Lists()->Selected(), {"sig001a [5]"});
    QTest::mouseClick(dlg.Lists()->RemoveButton(), Qt::LeftButton);
    dlg.accept();
    return dlg.result();
  });
  EXPECT_EQ(RunSelectVariablesDialog(m_Doc, nullptr, &m_App->Shell()), QDialog::Accepted);
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"sig002a"});
  EXPECT_EQ(graph->m_Hints, std::vector<int>{HINT_SELECTION_CHANGED});

  // With the graph view active, its own list is edited; Cancel changes nothing.
  SetSelVarsDlgHook([&](CSelVarsDlg& dlg) {
    EXPECT_TRUE(dlg.TargetBox()->isEnabled());
    QTest::mouseClick(dlg.Lists()->AddAllButton(), Qt::LeftButton);
    dlg.reject();
    return dlg.result();
  });
  EXPECT_EQ(RunSelectVariablesDialog(m_Doc, graph, &m_App->Shell()), QDialog::Rejected);
  // Add All was pressed before Cancel, yet the graph keeps its single variable.
  EXPECT_EQ(graph->m_Vars.size(), 1u);
  SetSelVarsDlgHook([&](CSelVarsDlg& dlg) {
    QTest::mouseClick(dlg.Lists()->AddAllButton(), Qt::LeftButton);
    dlg.accept();
    return dlg.result();
  });
  EXPECT_EQ(RunSelectVariablesDialog(m_Doc, graph, &m_App->Shell()), QDialog::Accepted);
  // The graph's own sig002a plus the four others of the document.
  EXPECT_EQ(graph->m_Vars.size(), 5u);
  // Still one change after two runs: the cancelled one never reached SetVariableList.
  EXPECT_EQ(graph->m_Changes, 1);
}

} // namespace

namespace {

TEST_F(SelVarsTest, NewSelectionModeIsAskedOnlyWhenTheOptionsSaySo) {
  FakeGraphView* graph = OpenGraphView();
  std::vector<std::pair<int, int>> asked;
  // Stands in for the mode dialog: it records the values it is offered, then answers through the
  // references.
  m_App->m_RunNewSelDlg = [&](int& scope, int& dontShow) {
    asked.push_back({scope, dontShow});
    scope = 0; // this view only
    dontShow = 1;
  };
  // The check box cell of ev1, clicked twice below: the first click selects the variable, the
  // second deselects it.
  const QRect box = m_Sheet->Table()->visualRect(m_Sheet->Model()->index(11, 0));
  // The defaults: never asked, every change to all views.
  QTest::mouseClick(m_Sheet->Table()->viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(graph->m_Hints, std::vector<int>{HINT_SELECTION_CHANGED});

  m_App->m_Options.m_DontShowVarSelWarning = 0;
  QTest::mouseClick(m_Sheet->Table()->viewport(), Qt::LeftButton, {}, box.center());
  // Asked once, with all views (1) offered as the scope.
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 0}}));
  // The answer is stored in the options.
  EXPECT_EQ(m_App->m_Options.m_ApplySelToAll, 0);
  EXPECT_EQ(graph->m_Hints.size(), 1u); // this view only: no hint
  EXPECT_EQ(m_Doc->FindVariable("ev1")->m_Selected, 0);
}

} // namespace
