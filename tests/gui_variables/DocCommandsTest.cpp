/*
 * Checks which document commands the data window enables, that they open their dialogs, and where
 * copied variables go. Commands are sent by identifier through the tab window, while copying is
 * called on the application. Most dialogs are answered by a hook that gets the dialog and returns
 * its result; the delete dialog runs its own modal loop and is closed by a timer.
 */
#include "VariableDialogsFixture.h"

#include "document/DocCommands.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

namespace {

using DocCommandsTest = VariableDialogsTest;

TEST_F(DocCommandsTest, TheDataWindowEnablesTheDocumentsCommands) {
  CDataTabWnd* tabs = m_Frame->TabWindow();
  EXPECT_EQ(m_App->MainFrame()->ActiveView(), tabs);
  for (int id : {ID_ADD_INTERVAL_VARIABLE, ID_ADD_POP_VECTOR, ID_SET_NEURON_POSITIONS, ID_DELETE_VARIABLES,
                 ID_COPY_VARS_TO_FILE, ID_OPERATIONS_ON_VARIABLES, ID_SELECT_VARIABLES})
    EXPECT_TRUE(tabs->IsCommandEnabled(id)) << id;
  // Marker commands need markers.
  for (int id : {ID_MARKERS_SPLIT, ID_MARKERS_EXTRACT_EVENTS, ID_MARKERS_EXTRACT_POSITIONS})
    EXPECT_FALSE(tabs->IsCommandEnabled(id)) << id;
  // Deleting is off while a server feeds the file.
  m_Doc->m_PlexonOnline = 1;
  EXPECT_FALSE(tabs->IsCommandEnabled(ID_DELETE_VARIABLES));
  // Each flag is cleared before the other is set, so either one alone is shown to turn deleting
  // off.
  m_Doc->m_PlexonOnline = 0;
  m_Doc->m_NeuralynxOnline = 1;
  EXPECT_FALSE(tabs->IsCommandEnabled(ID_DELETE_VARIABLES));
  m_Doc->m_NeuralynxOnline = 0;
  // Any sheet in front passes them on.
  tabs->setCurrentIndex(1);
  EXPECT_TRUE(tabs->IsCommandEnabled(ID_OPERATIONS_ON_VARIABLES));
  EXPECT_FALSE(tabs->IsCommandEnabled(12345));
}

TEST_F(DocCommandsTest, MenuAndSheetButtonReachTheOperationsDialog) {
  int shown = 0;
  SetOpDlgHook([&](COpDlg& d) {
    ++shown;
    EXPECT_EQ(d.Model().m_pDoc, m_Doc);
    return int(QDialog::Rejected);
  });
  m_Frame->TabWindow()->OnCommand(ID_OPERATIONS_ON_VARIABLES);
  EXPECT_EQ(shown, 1);
  auto* summary = qobject_cast<CFileSumView*>(m_Frame->Sheet(0));
  ASSERT_NE(summary, nullptr);
  CVariablesSheet* sheet = summary->VarSheet();
  // The row of the button is worked out from the sheet's own filter row and offset, so the click
  // does not depend on a fixed row number.
  sheet->HandleCellClick(sheet->m_nFilterRow - sheet->m_nNewButtonsOffset, 1);
  EXPECT_EQ(shown, 2);
}

TEST_F(DocCommandsTest, DeleteVariablesOpensItsDialog) {
  m_Shown.clear();
  QString opened;
  // OnCommand does not return while the modal dialog is open, so the timer is queued first and
  // fires inside the dialog's event loop. If no dialog appears, opened stays empty and the name
  // check fails.
  QTimer::singleShot(0, [&opened] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      opened = dialog->objectName();
      dialog->close();
    }
  });
  const size_t before = m_Doc->m_AllVars.size();
  m_Frame->TabWindow()->OnCommand(ID_DELETE_VARIABLES);
  EXPECT_EQ(opened, QStringLiteral("CDelVarsDlg"));
  EXPECT_TRUE(m_Shown.empty());
  EXPECT_EQ(m_Doc->m_AllVars.size(), before);
}

TEST_F(DocCommandsTest, CopyGoesToTheOnlyOtherFileOrTheChosenOne) {
  // Leaves ev1 as the only selected variable, whatever the selection was before.
  for (CPar* var : m_Doc->m_AllVars)
    var->m_Selected = var->m_Name == "ev1" ? 1 : 0;
  CQelDoc* first = m_App->CreateNewDocument(1000.0);
  ASSERT_NE(first, nullptr);
  int asked = 0;
  SetCopyVarsDlgHook([&](CCopyVarsDlg&) {
    ++asked;
    return int(QDialog::Rejected);
  });
  m_App->CopyVariablesToFile(m_Doc);
  // With one other file open there is nothing to choose, so the copy goes there without a
  // question.
  EXPECT_EQ(asked, 0);
  EXPECT_NE(first->FindVariable("ev1"), nullptr);

  CQelDoc* second = m_App->CreateNewDocument(2000.0);
  ASSERT_NE(second, nullptr);
  SetCopyVarsDlgHook([&](CCopyVarsDlg& d) {
    ++asked;
    d.show();
    EXPECT_EQ(d.Files()->count(), 2);
    SavePicture(&d, "CopyVarsDlg.png");
    d.Files()->setCurrentIndex(1);
    d.accept();
    return d.result();
  });
  m_Shown.clear();
  m_App->CopyVariablesToFile(m_Doc);
  EXPECT_EQ(asked, 1);
  CPar* copied = second->FindVariable("ev1");
  ASSERT_NE(copied, nullptr);
  // Times are converted to the target's frequency: ev1 has ticks 30 and 130 at 1000 Hz, which
  // become 60 and 260 at 2000 Hz.
  EXPECT_EQ(copied->m_Timestamps, (std::vector<int32_t>{60, 260}));
  // The frequencies differ: the warning came first.
  ASSERT_FALSE(m_Shown.empty());
  EXPECT_EQ(m_Shown[0].text.rfind("Warning:\n\nThe files have different timestamp frequencies.", 0), 0u);

  // Cancel copies nothing.
  SetCopyVarsDlgHook([&](CCopyVarsDlg& d) {
    d.reject();
    return d.result();
  });
  const size_t events = first->m_Events.size();
  m_App->CopyVariablesToFile(m_Doc);
  EXPECT_EQ(first->m_Events.size(), events);
  m_Answer = kAnswerNo;
}

} // namespace
