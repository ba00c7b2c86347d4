// The two Matlab dialogs offscreen, over a fake engine; pictures go to the
// test output folder.
#include "dialogs/GetFromMLDlg.h"
#include "dialogs/ImportMatlabVarDlg.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/matlab/MatlabEngine.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/gui/GuiAppEnv.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include <map>

namespace {

// Runs the two dialogs modally and checks what they hand back, with a table of matrix sizes in
// place of Matlab. Each test queues a zero-delay timer before exec(), so the lambda works the
// controls once the dialog's own event loop runs, and its last accept() lets exec() return.
// TableEngine answers GetMatrix with the size stored under the name, and the import test compares
// the variables created in the document with that size.
class TableEngine : public IMatlabEngine {
public:
  int GetState() const override { return 1; }
  void Execute(const std::string&) override {}
  void PutMatrix(int, int, const double*, const std::string&) override {}
  // An unknown name gives 0 and a text in error, leaving rows, columns and values untouched. A
  // known one gives 1 and rows * columns values of 0.5, so "tall" yields 50 * 2 = 100.
  int GetMatrix(int& rows, int& columns, std::vector<double>& values, const std::string& name,
                std::string* error) override {
    ++m_Gets;
    auto found = m_Table.find(name);
    if (found == m_Table.end()) {
      *error = "Matlab variable " + name + " does not exist or variable is not a matrix.";
      return 0;
    }
    rows = found->second.first;
    columns = found->second.second;
    values.assign(std::size_t(rows * columns), 0.5);
    return 1;
  }
  std::map<std::string, std::pair<int, int>> m_Table = {{"wide", {1, 4}}, {"tall", {50, 2}}};
  int m_Gets = 0;
};

void Save(QWidget& w, const char* name) {
  w.adjustSize();
  EXPECT_TRUE(w.grab().save(QString::fromStdString(GuiTestOutputDir() + "/" + name)));
}

TEST(GetFromMLTest, ChosenNamesInListOrder) {
  GuiTestRoot();
  CGetFromML dlg({"zeta", "alpha", "mid"});
  dlg.m_Target = 1;
  QTimer::singleShot(0, &dlg, [&] {
    EXPECT_EQ(dlg.TargetBox()->currentIndex(), 1);
    ASSERT_EQ(dlg.NameList()->count(), 3);
    EXPECT_EQ(dlg.NameList()->item(0)->text(), QStringLiteral("alpha")); // sorted
    // The last row is selected first, yet the result must be alpha, zeta: the names follow the
    // list, not the order of selection.
    dlg.NameList()->item(2)->setSelected(true);
    dlg.NameList()->item(0)->setSelected(true);
    Save(dlg, "get_from_matlab.png");
    dlg.accept();
  });
  ASSERT_EQ(dlg.exec(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_NamesChosen, (std::vector<std::string>{"alpha", "zeta"}));
  EXPECT_EQ(dlg.m_Target, 1);
}

TEST(ImportMatlabVarTest, RangesQuestionAndImport) {
  GuiTestRoot();
  FakeAppServices app;
  CQelDoc doc;
  doc.SetTimestampFrequency(1000.0);
  TableEngine engine;
  CImportMatlabVarDlg dlg({"tall", "wide"}, &doc, &engine);
  dlg.m_Step = 0.001;
  int stayedOpen = 0;
  QTimer::singleShot(0, &dlg, [&] {
    Save(dlg, "import_matlab_var.png");
    dlg.StepField()->setText(QStringLiteral("0"));
    dlg.accept(); // out of range: stays open
    stayedOpen += dlg.isVisible();
    dlg.StepField()->setText(QStringLiteral("0.01"));
    dlg.NameList()->setCurrentRow(1); // "wide", one row
    app.m_Answer = kAnswerNo;
    dlg.accept(); // No: stays open
    stayedOpen += dlg.isVisible();
    // The answer is still No, but a matrix of 50 rows raises no question, so this accept() closes
    // the dialog.
    dlg.NameList()->setCurrentRow(0); // "tall"
    dlg.accept();
  });
  ASSERT_EQ(dlg.exec(), QDialog::Accepted);
  EXPECT_EQ(stayedOpen, 2);
  ASSERT_EQ(app.m_Messages.size(), 1u);
  EXPECT_EQ(app.m_Messages[0].text, "Please enter a number between 1e-06 and 100000.");
  ASSERT_EQ(app.m_Questions.size(), 1u);
  EXPECT_EQ(app.m_Questions[0], "Selected matrix contains only one row.\n\nDo you want to import 4 matrix columns as "
                                "new variables?");
  ASSERT_EQ(doc.GetKindList(3).size(), 2u);
  EXPECT_EQ(doc.GetKindList(3)[0]->m_Name, "tall_01");
  EXPECT_EQ(doc.GetKindList(3)[0]->m_Samples.size(), 50u);
  // The typed step of 0.01 becomes a rate of 1 / 0.01 = 100, replacing the 0.001 set before
  // exec().
  EXPECT_DOUBLE_EQ(doc.GetKindList(3)[0]->m_Y, 100.0);
}

} // namespace
