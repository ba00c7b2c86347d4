/*
 * Fills in the marker extraction dialog as a user would and checks the new event, the recorded
 * script line and the saved file. Setup adds one marker with two text fields to the open document,
 * so the matching rows are known. The dialog steps run inside a hook, while the call that opened
 * the dialog has not yet returned; the checks after that call see what is left once it is closed.
 */
#include "VariableDialogsFixture.h"

#include "document/DocCommands.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

class MkExtrDlgTest : public VariableDialogsTest {
protected:
  void SetUp() override {
    VariableDialogsTest::SetUp();
    auto* marker = new CPar("Strobed", 1000.0, 0);
    // The lists run in parallel: the value at an index belongs to the timestamp at the same index.
    // Tick 30 has Code 131 and Word abc, tick 40 has 131 and x.
    marker->m_Timestamps = {10, 20, 30, 40};
    for (const auto& [name, values] :
         std::vector<std::pair<const char*, std::vector<std::string>>>{{"Code", {"5", "7", "131", "131"}},
                                                                       {"Word", {"abc", "abc", "abc", "x"}}}) {
      auto* field = new CPar(name, 0, 0.0, 1.0, 0);
      field->m_Strings = values;
      marker->m_SubValues.push_back(field);
    }
    m_Doc->m_Markers.push_back(marker);
    m_Doc->UpdateVariableLists(SELECT_KEEP);
  }
  // Types into a cell as the user does: the cell's editor, then Enter.
  static void TypeCell(CMkExtrDlg& d, int row, int col, const QString& text) {
    CMkExtrGrid* grid = d.Grid();
    // Rows and columns are counted from 1 here, as in the dialog's messages, and from 0 in the
    // model: cell (1, 3) is model row 0, column 2.
    const QModelIndex index = grid->model()->index(row - 1, col - 1);
    // Deletes editors left from an earlier cell at once, as deleteLater would otherwise wait for
    // the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    grid->setCurrentIndex(index);
    grid->edit(index);
    // A closed editor may linger hidden until it is deleted.
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible())
        editor = e;
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

TEST_F(MkExtrDlgTest, ExtractAddsTheEventAtOnceAndRecordsTheLine) {
  SetMkExtrDlgHook([&](CMkExtrDlg& d) {
    d.show();
    EXPECT_EQ(d.MarkerBox()->count(), 1);
    // Two fields take three columns: Code is column 1 and Word is column 3, with one column
    // between them.
    EXPECT_EQ(d.Grid()->model()->columnCount(), 3);
    EXPECT_EQ(d.Grid()->model()->rowCount(), 63);
    EXPECT_EQ(d.Grid()->model()->headerData(0, Qt::Horizontal).toString().toStdString(), "Code\nSelection");
    EXPECT_EQ(d.Grid()->horizontalHeader()->height(), 54);
    EXPECT_EQ(d.ResultLabel()->text().toStdString(), "Result");
    TypeCell(d, 1, 1, "=131");
    TypeCell(d, 1, 3, "='abc'");
    d.NameEdit()->selectAll();
    QTest::keyClicks(d.NameEdit(), "Ev");
    QTest::mouseClick(d.ExtractButton(), Qt::LeftButton);
    EXPECT_EQ(d.ResultLabel()->text().toStdString(), "Created new event Ev with 1 timestamps");
    // Added at once, while the dialog is open.
    CPar* ev = m_Doc->FindVariable("Ev");
    // The hook returns a value, and ASSERT macros work only in functions returning void. Hence an
    // EXPECT followed by a check of the pointer.
    EXPECT_NE(ev, nullptr);
    if (ev) {
      // Ticks 30 and 40 both have Code 131, but only 30 also has Word abc.
      EXPECT_EQ(ev->m_Timestamps, (std::vector<int32_t>{30}));
    }
    // The criteria of each field end with EOF and the whole list with END. A quoted text is
    // written with a leading $, so ='abc' becomes =$abc.
    EXPECT_EQ(d.ScriptBox()->toPlainText().toStdString(),
              "doc = GetActiveDocument()\ndoc.Ev = MarkerExtract(doc, \"Strobed\", \"=131,EOF,AND,=$abc,EOF,END\")\n");
    SavePicture(&d, "MkExtrDlg.png");
    // A bad cell: the message, "Error", nothing added.
    TypeCell(d, 3, 1, "5");
    // The 5 just typed has no comparison sign. Earlier messages are dropped so that the count
    // below covers this click alone.
    m_Shown.clear();
    const size_t events = m_Doc->m_Events.size();
    QTest::mouseClick(d.ExtractButton(), Qt::LeftButton);
    EXPECT_EQ(d.ResultLabel()->text().toStdString(), "Error");
    EXPECT_EQ(m_Shown.size(), 1u);
    if (!m_Shown.empty()) {
      EXPECT_EQ(m_Shown[0].text,
                "Invalid selection criterion:\ncolumn 'Code',row 3\nthe first symbol should be '='  '>'  or  '<'");
    }
    EXPECT_EQ(m_Doc->m_Events.size(), events);
    QTest::mouseClick(d.CloseButton(), Qt::LeftButton);
    return d.result();
  });
  ASSERT_TRUE(m_Frame->TabWindow()->IsCommandEnabled(ID_MARKERS_EXTRACT_EVENTS));
  m_Frame->TabWindow()->OnCommand(ID_MARKERS_EXTRACT_EVENTS);
  EXPECT_NE(m_Doc->FindVariable("Ev"), nullptr);
}

TEST_F(MkExtrDlgTest, SavedCommandsAreTheBoxText) {
  const std::string path = GuiTestRoot() + "/markers.qsc";
  SetScriptSavePathHook([&] { return QString::fromStdString(path); });
  SetMkExtrDlgHook([&](CMkExtrDlg& d) {
    d.show();
    TypeCell(d, 1, 1, "<10");
    QTest::mouseClick(d.ExtractButton(), Qt::LeftButton);
    QTest::mouseClick(d.SaveButton(), Qt::LeftButton);
    d.accept();
    return d.result();
  });
  m_Doc->OnExtractMarkerEvents();
  // The file has CR LF line ends where the box has LF. Word was left empty, so only its EOF
  // follows AND, and NewEvent is the name used when none is typed.
  EXPECT_EQ(FileText(path), "doc = GetActiveDocument()\r\ndoc.NewEvent = MarkerExtract(doc, \"Strobed\", "
                            "\"<10,EOF,AND,EOF,END\")\r\n");
}

} // namespace
