// A variable renamed in the data window's sheet, typed as a person types:
// the graph windows that show other variables stay, and one that shows the
// renamed variable closes with the status bar saying why.
#include "tests/gui_app/GraphViewFixture.h"
#include "tests/support/EventWait.h"

#include "dialogs/OpDlg.h"
#include "document/DocCommands.h"
#include "models/OpModel.h"
#include "views/data/DataChildFrame.h"
#include "views/data/FileSumView.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QWindow>

namespace {

class RenameInTheDataSheetTest : public GraphViewTest {
protected:
  // A new graph window of rate histograms that shows only `name`.
  CQelView* OpenGraphOf(CQelDoc* doc, const char* name) {
    for (CPar* var : doc->m_AllVars)
      var->m_Selected = var->m_Name == name ? 1 : 0;
    doc->RebuildSelectedList();
    m_App->OnNewGraphWindow();
    m_App->SelectAnalysis(doc, 0);
    Settle();
    CQelView* view = ActiveGraph();
    if (view)
      AssumeRoomForSnapshots(*view->Block());
    return view;
  }
  // The recording in a 1366x768 main window with a graph window of
  // "steady" and one of "early".
  void OpenWithTwoGraphs() {
    ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
    m_Doc = m_App->GetActiveDoc();
    ASSERT_NE(m_Doc, nullptr);
    Frame()->resize(1366, 768);
    Frame()->show();
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame(), kEventWaitMs));
    m_OfSteady = OpenGraphOf(m_Doc, "steady");
    m_OfEarly = OpenGraphOf(m_Doc, "early");
    ASSERT_TRUE(m_OfSteady && m_OfEarly && m_OfSteady != m_OfEarly)
        << (m_OfSteady ? "" : "no steady ") << (m_OfEarly ? "" : "no early ") << Windows().size();
    ASSERT_EQ(m_OfSteady->Variables(), std::vector<CPar*>{m_Doc->FindVariable("steady")});
    ASSERT_EQ(m_OfEarly->Variables(), std::vector<CPar*>{m_Doc->FindVariable("early")});
  }
  CFileSumView* Sheet() const {
    for (QMdiSubWindow* sub : Windows())
      if (auto* sheet = sub->findChild<CFileSumView*>()) {
        Frame()->MdiArea()->setActiveSubWindow(sub);
        return sheet;
      }
    return nullptr;
  }
  // Double-clicks the name cell, selects its text and types the new name
  // and Enter, all through the main window.
  void TypeNewName(CFileSumView* sheet, const std::string& name, const char* newName) {
    QTableView* table = sheet->Table();
    const QAbstractItemModel* model = table->model();
    QModelIndex cell;
    for (int r = 0; r < model->rowCount() && !cell.isValid(); ++r)
      for (int c = 0; c < model->columnCount() && !cell.isValid(); ++c)
        if ((model->flags(model->index(r, c)) & Qt::ItemIsEditable) &&
            model->index(r, c).data(Qt::EditRole).toString().toStdString() == name)
          cell = model->index(r, c);
    ASSERT_TRUE(cell.isValid()) << "the sheet shows no name " << name;
    table->scrollTo(cell);
    QWindow* window = Frame()->windowHandle();
    const QPoint at = table->viewport()->mapTo(Frame(), table->visualRect(cell).center());
    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->viewport()->findChild<QLineEdit*>() != nullptr; }, kEventWaitMs))
        << "no editor opened on the name";
    QTest::keyClick(window, Qt::Key_End);
    QTest::keyClick(window, Qt::Key_Home, Qt::ShiftModifier);
    for (const char* c = newName; *c; ++c)
      QTest::keyClick(window, *c);
    QTest::keyClick(window, Qt::Key_Return);
    Settle();
  }

  CQelDoc* m_Doc = nullptr;
  QPointer<CQelView> m_OfSteady;
  QPointer<CQelView> m_OfEarly;
};

TEST_F(RenameInTheDataSheetTest, KeepsTheWindowsOfOtherVariablesAndSaysWhyOneCloses) {
  OpenWithTwoGraphs();
  if (HasFatalFailure())
    return;
  CQelDoc* doc = m_Doc;
  const std::string earlyCaption = m_OfEarly->windowTitle().toStdString();

  const struct {
    const char* name;
    const char* newName;
    bool steadyStays, earlyStays;
    std::string status; // empty: no word about a rename
  } cases[] = {
      // No window shows the interval: nothing closes.
      {"AllFile", "WholeSession", true, true, ""},
      // The window of the other neuron stays; the one of this neuron goes,
      // and the status says which and why.
      {"early", "late_unit", true, false,
       "Rename closed \"" + earlyCaption + "\", which showed early (now late_unit)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPar* var = doc->FindVariable(c.name);
    ASSERT_NE(var, nullptr);
    CFileSumView* sheet = Sheet();
    ASSERT_NE(sheet, nullptr);
    Settle();
    TypeNewName(sheet, c.name, c.newName);
    EXPECT_EQ(var->m_Name, c.newName);
    EXPECT_EQ(!m_OfSteady.isNull(), c.steadyStays);
    EXPECT_EQ(!m_OfEarly.isNull(), c.earlyStays);
    const std::string status = Frame()->statusBar()->currentMessage().toStdString();
    if (c.status.empty())
      EXPECT_EQ(status.find("Rename"), std::string::npos) << status;
    else
      EXPECT_EQ(status, c.status);
  }
  // The window that stayed still shows its variable.
  ASSERT_TRUE(m_OfSteady);
  EXPECT_EQ(m_OfSteady->Variables(), std::vector<CPar*>{doc->FindVariable("steady")});
  m_OfSteady->Activate();
  EXPECT_TRUE(Frame()->grab().save(QString::fromStdString(GuiTestOutputDir() + "/rename_keeps_other_windows.png")));
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

// The same rename made with Edit > Operations on Data Variables: Rename.
TEST_F(RenameInTheDataSheetTest, TheOperationsRenameKeepsTheOtherWindowsAndSaysWhyOneCloses) {
  OpenWithTwoGraphs();
  if (HasFatalFailure())
    return;
  CQelDoc* doc = m_Doc;
  const std::string earlyCaption = m_OfEarly->windowTitle().toStdString();
  int runs = 0;
  SetOpDlgHook([&](COpDlg& d) {
    d.show();
    d.OperationBox()->setCurrentIndex(OP_RENAME);
    emit d.OperationBox()->activated(OP_RENAME);
    const int at = d.FirstBox()->findText(QStringLiteral("early"), Qt::MatchStartsWith);
    EXPECT_GE(at, 0);
    d.FirstBox()->setCurrentIndex(at);
    d.ResultEdit()->selectAll();
    QTest::keyClick(d.ResultEdit(), Qt::Key_Backspace);
    QTest::keyClicks(d.ResultEdit(), QStringLiteral("late_unit"));
    QTest::mouseClick(d.RunButton(), Qt::LeftButton);
    ++runs;
    QTest::keyClick(d.ResultEdit(), Qt::Key_Return);
    return d.result();
  });
  // From the data window, whose document command it is.
  ASSERT_NE(Sheet(), nullptr);
  Settle();
  EXPECT_TRUE(Frame()->RunCommand(ID_OPERATIONS_ON_VARIABLES));
  SetOpDlgHook(nullptr);
  Settle();
  EXPECT_EQ(runs, 1);
  ASSERT_NE(doc->FindVariable("late_unit"), nullptr);
  EXPECT_TRUE(m_OfSteady);
  EXPECT_FALSE(m_OfEarly);
  EXPECT_EQ(Frame()->statusBar()->currentMessage().toStdString(),
            "Rename closed \"" + earlyCaption + "\", which showed early (now late_unit).");
  ASSERT_TRUE(m_OfSteady);
  EXPECT_EQ(m_OfSteady->Variables(), std::vector<CPar*>{doc->FindVariable("steady")});
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front();
}

} // namespace
