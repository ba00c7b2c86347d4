// The first change typed into a window just made, on every road that makes
// one: a change its own checks refuse (an invalid Bin and F5) leaves no
// undo snapshot and no undo step there, as a later change does.
#include "tests/gui_app/GraphViewFixture.h"
#include "tests/support/gui/EditGridCell.h"

#include "analyses/ParameterNames.h"
#include "app/ControlGrid.h"
#include "app/MainFrame.h"
#include "block/Block.h"
#include "views/data/DataChildFrame.h"
#include "views/data/FileSumView.h"
#include "widgets/sheets/SheetModel.h"

#include <QLineEdit>
#include <QTest>

#include <ostream>
#include <string>

namespace {

enum class Road {
  NewWindow,       // the Analysis menu's new window
  Template,        // a template loaded through the window's own loader
  DataWindowButton, // the data window's "Rate Histograms..." button
  Script,          // a script's ApplyTemplate
};

struct RoadRow {
  const char* name;
  Road road;
};

std::ostream& operator<<(std::ostream& os, const RoadRow& row) { return os << row.name; }

class FirstChangeTest : public GraphViewTest, public ::testing::WithParamInterface<RoadRow> {
protected:
  CControlGrid* Grid() const { return m_App->m_pParGrid.data(); }
  // The snapshot files of the run.
  static int SnapshotFiles() {
    int files = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(CBlock::GetSnapshotFolder(), ec))
      files += entry.path().extension() == ".tmp" ? 1 : 0;
    return files;
  }
  // A window of the recording's rate histograms, made by `road`.
  CQelView* MakeWindow(Road road) {
    if (!m_App->OpenDocumentFile(m_Path))
      return nullptr;
    CQelDoc* doc = m_App->GetActiveDoc();
    switch (road) {
    case Road::NewWindow:
      m_App->SelectAnalysis(doc, 0);
      break;
    case Road::Template: {
      // A template of its own title, its columns fixed and its block
      // placed where the page's units do not land on the grid's digits.
      m_App->SelectAnalysis(doc, 0);
      CQelView* first = ActiveGraph();
      if (!first)
        return nullptr;
      CBlock* block = first->Block();
      block->m_TitleText = "Rates of <FileName>";
      block->m_NumColumns = 2;
      block->m_Anchor.right = block->m_Anchor.left + 6.123456789;
      const std::string path = (m_Dir / "rates.qtp").string();
      if (block->SaveTemplate(path.c_str(), 0, 1) != 1)
        return nullptr;
      first->viewport()->grab();
      if (!first->LoadTemplateFile(path))
        return nullptr;
      break;
    }
    case Road::DataWindowButton: {
      auto* frame = qobject_cast<CDataChildFrame*>(Frame()->MdiArea()->activeSubWindow());
      auto* sheet = frame ? qobject_cast<CFileSumView*>(frame->ActiveSheet()) : nullptr;
      if (!sheet)
        return nullptr;
      const QModelIndex button = sheet->Model()->index(sheet->Model()->ModelRow(2), 5);
      if (button.data().toString() != QStringLiteral("Rate Histograms..."))
        return nullptr;
      QTest::mouseClick(sheet->Table()->viewport(), Qt::LeftButton, {},
                        sheet->Table()->visualRect(button).center());
      break;
    }
    case Road::Script:
      m_App->RunScriptText("doc = GetActiveDocument()\n"
                           "ApplyTemplate(doc, \"Default/Rate\")\n");
      break;
    }
    Settle();
    CQelView* view = ActiveGraph();
    if (!view)
      return nullptr;
    view->OnActivateView();
    AssumeRoomForSnapshots(*view->Block());
    // Drawn once, the window takes undo snapshots.
    view->viewport()->grab();
    return view;
  }
  // `bin` typed into the grid's Bin row and applied with F5.
  void ApplyBin(const char* bin) {
    const int row = Grid()->FindParam("Bin (sec)") + 1;
    ASSERT_GT(row, 0);
    QLineEdit* edit = EditGridCell(Grid(), row);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, bin);
    QTest::keyClick(edit, Qt::Key_Return);
    Grid()->setFocus();
    QTest::keyClick(Grid(), Qt::Key_F5);
    Settle();
  }
};

TEST_P(FirstChangeTest, AnInvalidBinAsTheFirstChangeLeavesNoSnapshotAndNoStep) {
  CQelView* view = MakeWindow(GetParam().road);
  ASSERT_NE(view, nullptr) << (m_Shown.empty() ? "" : m_Shown.back());
  ASSERT_TRUE(m_Shown.empty()) << m_Shown.front();
  CBlock* block = view->Block();
  ASSERT_EQ(Grid()->Core().Element(), block);
  ASSERT_EQ(block->m_SnapshotsEnabled, 1);
  ASSERT_FALSE(block->m_Results.empty());
  const std::vector<CPar*> pageA = block->m_Results;
  const double binA = GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0);
  const std::string titleA = block->m_TitleText;
  const size_t stepsA = block->m_UndoFiles.size();
  const int filesA = SnapshotFiles();

  ApplyBin("0.00002");
  ASSERT_EQ(m_Shown.size(), 1u);
  EXPECT_EQ(m_Shown.front().rfind("Invalid Bin", 0), 0u) << m_Shown.front();
  EXPECT_EQ(view->Block(), block);
  EXPECT_EQ(block->m_Results, pageA);
  EXPECT_EQ(GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0), binA);
  EXPECT_EQ(block->m_TitleText, titleA);
  EXPECT_EQ(block->m_UndoFiles.size(), stepsA) << "no undo step";
  EXPECT_EQ(SnapshotFiles(), filesA) << "no snapshot";

  // A valid change then takes its step, and Undo brings the page back.
  ApplyBin("0.5");
  ASSERT_EQ(m_Shown.size(), 1u) << m_Shown.back();
  ASSERT_EQ(GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0), 0.5);
  EXPECT_EQ(block->m_UndoFiles.size(), stepsA + 1);
  EXPECT_EQ(SnapshotFiles(), filesA + 1);
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  Settle();
  block = view->Block();
  EXPECT_EQ(GetParameterDouble(block->m_Params, ParamName::kBinSec, 0.0), binA);
  EXPECT_EQ(block->m_UndoFiles.size(), stepsA);
}

INSTANTIATE_TEST_SUITE_P(Roads, FirstChangeTest,
                         ::testing::Values(RoadRow{"NewWindow", Road::NewWindow},
                                           RoadRow{"Template", Road::Template},
                                           RoadRow{"DataWindowButton", Road::DataWindowButton},
                                           RoadRow{"Script", Road::Script}),
                         [](const ::testing::TestParamInfo<RoadRow>& info) { return std::string(info.param.name); });

} // namespace
