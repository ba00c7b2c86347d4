// The "Analysis Properties" sheets and the dialogs of their pages, driven
// offscreen on a laptop's screen: every type's sheet (a picture of each),
// each inside the screen with its buttons and fields in reach, typed values refused
// with the standard message, the reference type switch, Esc, and the table,
// block and colour-scale dialogs.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "analyses/ParameterList.h"
#include "block/AnalysisSheet.h"
#include "block/Block.h"
#include "block/BlockHost.h"
#include "widgets/AnalysisPageWidget.h"
#include "dialogs/AnalysisSheetDlg.h"
#include "dialogs/BlockPropertiesDlg.h"
#include "dialogs/ChooserLists.h"
#include "dialogs/ColorScaleDlg.h"
#include "dialogs/ExcelPage.h"
#include "dialogs/HistPeakDlg.h"
#include "dialogs/PeriRasterBackgroundDlg.h"
#include "dialogs/RowParDlg.h"
#include "widgets/grids/RowParGrid.h"
#include "widgets/grids/StringAndColorGrid.h"
#include "dialogs/TableChooserDlg.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/Graph.h"
#include "platform/Options.h"
#include "qtplatform/MessageBox.h"
#include "tests/support/gui/GuiAppEnv.h"

namespace {

// The sheets open on a laptop's screen, 1366 x 768.
const bool g_LaptopScreen = UseOffscreenScreens(std::string(QEL_TEST_DATA_DIR) + "/screens/laptop-1366x768.json");

// The application's host without the application: sheets run through the
// dialogs' hooks.
class SheetHost : public IBlockHost {
public:
  // Registers itself as the global host for as long as it lives. Tests declare it before their
  // block, so it is still registered while the block is edited and destroyed.
  SheetHost() { SetBlockHost(this); }
  // The host sits on the stack of a test, so the global pointer must be cleared before it dangles.
  ~SheetHost() override { SetBlockHost(nullptr); }
  // Destroying a copy would unregister the host while the original is still in use.
  SheetHost(const SheetHost&) = delete;
  SheetHost& operator=(const SheetHost&) = delete;
  bool EditBlockProperties(CBlockPropData& data) override { return CBlockPropertiesDlg::Run(data, nullptr) != 0; }
  // Declines the request. The colour-scale dialog is driven directly in its own test.
  bool EditColorScale(CColorScaleData&) override { return false; }
  int RunAnalysisSheet(CAnalysisSheet& sheet) override { return CAnalysisSheetDlg::Run(sheet, {}, nullptr); }
  std::string GetPageFooterRight() const override { return footer; }
  void SetPageFooterRight(const std::string& text) override { footer = text; }
  // Stands for the page footer. It starts with a text that differs from the one the block
  // properties write, so that a change can be seen.
  std::string footer = "Page 1/1";
};

// Gives each test a small document in memory, known options and a recorder for message boxes, and
// puts the global state back afterwards.
class AnalysisSheetDlgTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    GuiTestRoot();
    // Taken before the options are changed, since TearDown copies it back for the tests that
    // follow.
    m_Saved = GetCoreOptions();
    GetCoreOptions().m_TemplateDir = GuiTestRoot() + "/sheet-templates/";
    GetCoreOptions().m_AlwaysSaveDefPars = 0;
    // A real message box would wait for a user and hang the test. The hook notes the text and
    // answers OK.
    SetMessageBoxHook([this](int, const std::string& text) {
      m_Shown.push_back(text);
      return kAnswerOk;
    });
    m_Doc = std::make_unique<CQelDoc>();
    CQelDoc& doc = *m_Doc;
    // 1000 ticks a second and an end at tick 10000 make a recording of 10 seconds.
    doc.m_TimestampFrequency = 1000.0;
    doc.m_EndTick = 10000;
    // Places a timestamp at each multiple of step before the end of the recording. Step 97 gives
    // 103 of them, the last at 9991, and step 1000 gives nine, because tick 10000 itself is left
    // out.
    auto timestamps = [&](const char* name, int step) {
      auto* var = new CPar(name, doc.m_TimestampFrequency, 0);
      for (int t = step; t < doc.m_EndTick; t += step)
        var->m_Timestamps.push_back(t);
      return var;
    };
    doc.m_Neurons = {timestamps("Neuron01a", 97), timestamps("Neuron02a", 151)};
    doc.m_Events = {timestamps("Event1", 1000)};
    auto* trials = new CPar("Trials", PAR_INTERVALS);
    trials->m_Value = doc.m_TimestampFrequency;
    // Starts and ends are parallel lists: the intervals run from 1 to 2 and from 5 to 6 seconds.
    trials->m_Timestamps = {1000, 5000};
    trials->m_Ends = {2000, 6000};
    doc.m_Intervals = {trials};
    auto* ad = new CPar("AD01", PAR_CONTINUOUS);
    ad->m_Value = 1000.0;
    ad->m_Timestamps = {0};
    ad->m_Y = 1000.0;
    // A single stretch of 1000 equal samples beginning at tick 0, hence one entry each in
    // m_Timestamps and m_Ends.
    ad->m_Samples.assign(1000, 5);
    ad->m_Ends = {0};
    doc.m_Continuous = {ad};
    // Comes last, when all the variables it has to list are in the document.
    doc.UpdateVariableLists(SELECT_NEURONS);
  }
  // The hooks are global and hold references to the fixture or to locals of the test. Left in
  // place, they would be called with dead objects by a later test.
  void TearDown() override
  {
    CAnalysisSheetDlg::SetRunHook({});
    CBlockPropertiesDlg::SetRunHook({});
    SetMessageBoxHook({});
    GetCoreOptions() = m_Saved;
  }
  // Sets the type first, which gives the block its parameters, and then resolves those that name
  // variables against the fixture's document.
  std::unique_ptr<CBlock> MakeBlock(int type)
  {
    auto block = std::make_unique<CBlock>(DRect(1.0, 1.0, 7.0, 7.0), type);
    block->SetFunction(type, m_Doc.get());
    block->ResolveVariableParameters(m_Doc.get(), 1, 1);
    return block;
  }
  // Searches the pages in order and returns the first widget bound to the parameter, or null if no
  // page has one. Callers must check or be sure that the type has the field.
  static QWidget* Field(CAnalysisSheetDlg& dlg, const char* name)
  {
    for (int i = 0; i < dlg.GetPageCount(); ++i)
      if (CAnalysisPageWidget* page = dlg.Page(i))
        if (QWidget* w = page->FieldWidget(ParameterName::FromText(name)))
          return w;
    return nullptr;
  }

  CCoreOptions m_Saved;
  // Blocks and sheets keep to this document. As a member of the fixture it outlives the locals of
  // a test.
  std::unique_ptr<CQelDoc> m_Doc;
  // Texts of the message boxes, in the order in which they appeared.
  std::vector<std::string> m_Shown;
};

// Copies what an edit could change in a block, so that the state before and after can be compared.
// Of a parameter with entries only their number is kept, not their contents.
struct Snapshot {
  std::vector<int> ints;
  std::vector<double> values;
  std::vector<std::string> texts;
  std::vector<size_t> entries;
  int graphStyle = 0;
  explicit Snapshot(const CBlock& block)
  {
    for (const CPar* par : const_cast<CBlock&>(block).GetParameters()) {
      // Packs type and integer value into one number: type 1 with value 2 gives 1000005. A change
      // of type therefore shows up even when the value stays the same.
      ints.push_back(par->m_Type * 1000003 + par->m_IntValue);
      values.push_back(par->m_Value);
      texts.push_back(par->m_Text);
      entries.push_back(par->m_SubValues.size());
    }
    // A block without a model graph counts as style -1.
    graphStyle = block.GetModelGraph() ? block.GetModelGraph()->m_GraphStyle : -1;
  }
};

// Compares parameter by parameter, by position. The parameter named skip is left out, and its name
// is looked up in block, so skip has no effect without a block.
void ExpectSame(const Snapshot& a, const Snapshot& b, const char* skip = nullptr, const CBlock* block = nullptr)
{
  // The loop indexes both snapshots with one counter, so a different length must end the
  // comparison here.
  ASSERT_EQ(a.ints.size(), b.ints.size());
  for (size_t i = 0; i < a.ints.size(); ++i) {
    if (skip && block && const_cast<CBlock*>(block)->GetParameters()[i]->m_Name == skip)
      continue;
    EXPECT_EQ(a.ints[i], b.ints[i]) << i;
    // Numbers that passed through a text field may differ in the last digits, so a relative error
    // of 1e-12 is allowed. For 0 the tolerance is 0 too, and only the equality can pass.
    EXPECT_TRUE(a.values[i] == b.values[i] || std::fabs(a.values[i] - b.values[i]) <= 1e-12 * std::fabs(a.values[i]))
        << i;
    EXPECT_EQ(a.texts[i], b.texts[i]) << i;
    EXPECT_EQ(a.entries[i], b.entries[i]) << i;
  }
  EXPECT_EQ(a.graphStyle, b.graphStyle);
}

} // namespace

// Opens the sheet of each type and presses OK without touching a field. The parameters must come
// back as they were, with no message shown, which proves that each default passes its own field's
// check.
TEST_F(AnalysisSheetDlgTest, EveryTypeOpensItsSheetAndOkChangesNothingUnasked)
{
  SheetHost host;
  for (int type = 0; type < kAnalysisSheetCount; ++type) {
    SCOPED_TRACE(type);
    auto block = MakeBlock(type);
    const Snapshot before(*block);
    std::vector<std::string> tabs;
    // The hook takes the place of the modal loop: it receives the finished dialog, acts as the
    // user and returns what the run would have returned.
    CAnalysisSheetDlg::SetRunHook([&](CAnalysisSheetDlg& dlg) {
      EXPECT_EQ(dlg.windowTitle(), "Analysis Properties");
      for (int i = 0; i < dlg.Tabs()->count(); ++i)
        tabs.push_back(dlg.Tabs()->tabText(i).toStdString());
      dlg.resize(720, 560);
      dlg.show();
      QApplication::processEvents();
      dlg.grab().save(QString::fromStdString(GuiTestOutputDir() + "/analysis_sheet_" + std::to_string(type) + ".png"));
      dlg.accept();
      // Asks for the result instead of assuming success, because accept leaves the sheet open when
      // a field refuses its value.
      return dlg.result() == QDialog::Accepted ? 1 : 0;
    });
    ASSERT_EQ(block->EditAnalysisProperties(), 1);
    // A second sheet model, built from the same parameters without a dialog, supplies the captions
    // that the tabs must show.
    CAnalysisSheet model(type, block->m_Params, m_Doc.get(), nullptr, false, true);
    EXPECT_EQ(tabs, model.Captions());
    EXPECT_TRUE(m_Shown.empty()) << (m_Shown.empty() ? "" : m_Shown[0]);
    // Keeps a message from one type from being reported again for all the types after it.
    m_Shown.clear();
    // The automatic bin of the continuous correlation follows its variable.
    ExpectSame(before, Snapshot(*block), type == 18 ? "Bin (sec)" : nullptr, block.get());
  }
}

TEST_F(AnalysisSheetDlgTest, ExcelPageOffersTheDiagonalsToTheJointAnalysisOnly)
{
  SheetHost host;
  for (int type : {0, 7}) {
    SCOPED_TRACE(type);
    auto block = MakeBlock(type);
    CAnalysisSheetDlg::SetRunHook([&](CAnalysisSheetDlg& dlg) {
      auto* page = dlg.findChild<CExcelPage*>();
      EXPECT_NE(page, nullptr);
      // An ASSERT cannot be used in a lambda that returns a value, so the check is an EXPECT
      // followed by a return.
      if (!page)
        return 0;
      dlg.show();
      // Asks whether the button would be visible if its page were. A plain visibility test would
      // fail while another tab is in front.
      EXPECT_EQ(page->SendButton(3)->isVisibleTo(page), type == 7);
      EXPECT_TRUE(page->SendButton(0)->isChecked());
      EXPECT_EQ(page->TopLeftField()->text(), QStringLiteral("A1"));
      // Picks a choice that exists for the type: 4 is one of the diagonals. The position of the
      // button is the number stored in the parameter.
      page->SendButton(type == 7 ? 4 : 2)->setChecked(true);
      page->SheetField()->setText(QStringLiteral("Rates"));
      page->TopLeftField()->setText(QStringLiteral("C3"));
      dlg.accept();
      return dlg.result() == QDialog::Accepted ? 1 : 0;
    });
    ASSERT_EQ(block->EditAnalysisProperties(), 1);
    EXPECT_EQ(GetParameterInt(block->m_Params, ParameterName::FromText("Send to Excel"), -1), type == 7 ? 4 : 2);
    EXPECT_EQ(std::string(GetParameterString(block->m_Params, ParameterName::FromText("Sheet Name"), "")), "Rates");
    EXPECT_EQ(std::string(GetParameterString(block->m_Params, ParameterName::FromText("TopLeft"), "")), "C3");
  }
}

TEST_F(AnalysisSheetDlgTest, BadValueAndEnterKeepTheSheetOpen)
{
  SheetHost host;
  auto block = MakeBlock(15);
  bool openAfterBad = false;
  CAnalysisSheetDlg::SetRunHook([&](CAnalysisSheetDlg& dlg) {
    dlg.show();
    auto* edit = qobject_cast<QLineEdit*>(Field(dlg, "Min Num. Spikes"));
    EXPECT_NE(edit, nullptr);
    if (!edit)
      return 0;
    edit->setFocus();
    // Without the selection the typed digit would be added to the number already in the field.
    edit->selectAll();
    QTest::keyClicks(edit, "1");
    // Enter acts as OK. The value 1 lies below the minimum of 2, so the message appears and the
    // sheet must stay open for the second try.
    QTest::keyClick(edit, Qt::Key_Return);
    // Has to be noted at this moment, since the second Enter closes the sheet.
    openAfterBad = dlg.isVisible() && dlg.result() != QDialog::Accepted;
    edit->selectAll();
    QTest::keyClicks(edit, "7");
    QTest::keyClick(edit, Qt::Key_Return);
    return dlg.result() == QDialog::Accepted ? 1 : 0;
  });
  ASSERT_EQ(block->EditAnalysisProperties(), 1);
  EXPECT_TRUE(openAfterBad);
  ASSERT_FALSE(m_Shown.empty());
  EXPECT_EQ(m_Shown[0], "Please enter an integer between 2 and 1000.");
  EXPECT_EQ(GetParameterDouble(block->m_Params, ParameterName::FromText("Min Num. Spikes"), 0), 7.0);
}

// Runs the same switch twice. Escape must throw it away, including the change of the parameter
// from a choice to a list, and OK must store it.
TEST_F(AnalysisSheetDlgTest, ReferenceTypeSwitchAndEscape)
{
  SheetHost host;
  auto block = MakeBlock(3);
  const Snapshot before(*block);
  bool comboOff = false, buttonOn = false;
  // Shared by both runs. Selecting the second radio button should disable the list of variables
  // and enable the button for the per-row references.
  auto switchToRows = [&](CAnalysisSheetDlg& dlg) {
    dlg.show();
    // The field of this parameter is a group box, and its choices are the radio buttons inside.
    auto* box = qobject_cast<QGroupBox*>(Field(dlg, "Ref. type"));
    auto buttons = box->findChildren<QRadioButton*>();
    QTest::mouseClick(buttons.at(1), Qt::LeftButton);
    comboOff = !Field(dlg, "Reference")->isEnabled();
    // The button belongs to no parameter, so Field cannot find it and it is searched by its text.
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
      if (b->text() == "Ref. Events...")
        buttonOn = b->isEnabled();
  };
  CAnalysisSheetDlg::SetRunHook([&](CAnalysisSheetDlg& dlg) {
    switchToRows(dlg);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    return dlg.result() == QDialog::Accepted ? 1 : 0;
  });
  EXPECT_EQ(block->EditAnalysisProperties(), 0);
  EXPECT_TRUE(comboOff);
  EXPECT_TRUE(buttonOn);
  ExpectSame(before, Snapshot(*block));
  // Checked apart from the snapshot: the reference must still be a single choice after Escape.
  EXPECT_EQ(block->FindParameter(ParameterName::FromText("Reference"))->m_Type, PAR_CHOICE);

  CAnalysisSheetDlg::SetRunHook([&](CAnalysisSheetDlg& dlg) {
    switchToRows(dlg);
    dlg.accept();
    return dlg.result() == QDialog::Accepted ? 1 : 0;
  });
  EXPECT_EQ(block->EditAnalysisProperties(), 1);
  // Looked up again after OK. The parameter is now a list, with one entry made for the first row.
  const CPar* ref = block->FindParameter(ParameterName::FromText("Reference"));
  ASSERT_EQ(ref->m_Type, PAR_LIST);
  ASSERT_EQ(ref->m_SubValues.size(), 1u);
  EXPECT_EQ(ref->m_SubValues[0]->m_Name, "ref 0");
  EXPECT_EQ(GetParameterInt(block->m_Params, ParameterName::FromText("Ref. type"), -1), 1);
}

TEST_F(AnalysisSheetDlgTest, AlwaysSaveDefaultsChecksAndDisablesTheBox)
{
  SheetHost host;
  // Must be set before the sheet opens, because the box takes its state from the option. TearDown
  // restores it.
  GetCoreOptions().m_AlwaysSaveDefPars = 1;
  auto block = MakeBlock(1);
  // Both start as the opposite of what is expected, so a hook that did not run cannot pass the
  // test.
  bool checked = false, enabled = true;
  CAnalysisSheetDlg::SetRunHook([&](CAnalysisSheetDlg& dlg) {
    QCheckBox* box = dlg.Page(0)->SaveDefaultBox();
    checked = box->isChecked();
    enabled = box->isEnabled();
    dlg.accept();
    return 1;
  });
  ASSERT_EQ(block->EditAnalysisProperties(), 1);
  EXPECT_TRUE(checked);
  EXPECT_FALSE(enabled);
  // The forced box still counts as checked: the block is told to save its template.
  EXPECT_EQ(block->m_SaveDefaultTemplate, 1);
}

// Only the number of rows is typed, so the ranges come from the formulas the dialog starts with.
// The first row, 0 to 100, is moved on by its own width each time, which gives 100 to 200 and then
// 200 to 300.
TEST_F(AnalysisSheetDlgTest, RowParameterFormulas)
{
  CPar range("XMin (sec)", PAR_LIST);
  range.m_SubValues.push_back(new CPar("xmin/xmax 0", "0 100"));
  CRowParDlg dlg(range);
  dlg.show();
  dlg.RowsEdit()->setText("3");
  QTest::mouseClick(dlg.ApplyButton(), Qt::LeftButton);
  // The grid shows the applied rows at once, while the parameter itself is written only on accept.
  ASSERT_EQ(dlg.Grid()->model()->rowCount(), 3);
  dlg.RowsEdit()->setText("5"); // not applied: three rows are stored
  dlg.accept();
  ASSERT_EQ(range.m_SubValues.size(), 3u);
  EXPECT_EQ(range.m_SubValues[0]->m_Text, "0.0 100.0");
  EXPECT_EQ(range.m_SubValues[1]->m_Text, "100.0 200.0");
  EXPECT_EQ(range.m_SubValues[2]->m_Text, "200.0 300.0");
  // The entries are written anew under their own name; the one the list began with was called
  // xmin/xmax 0.
  EXPECT_EQ(range.m_SubValues[2]->m_Name, "rowpar");
}

TEST_F(AnalysisSheetDlgTest, HistPeakCancelAndShoulderEnabling)
{
  // Background 0 selects the method that uses the width list, so the shoulder edges start out
  // disabled.
  CHistPeakData data{0, 2, -0.05, 0.05};
  CHistPeakDlg dlg(data);
  EXPECT_FALSE(dlg.LeftEdit()->isEnabled());
  EXPECT_TRUE(dlg.WidthList()->isEnabled());
  EXPECT_EQ(dlg.WidthList()->currentText(), "5");
  // The second method turns the enabling round. Exactly one of the two kinds of field is usable at
  // a time.
  QTest::mouseClick(dlg.Method()->button(1), Qt::LeftButton);
  EXPECT_TRUE(dlg.LeftEdit()->isEnabled());
  EXPECT_FALSE(dlg.WidthList()->isEnabled());
  dlg.reject();
  // The dialog was given the caller's data, and rejecting it must leave that data alone although
  // the method was switched.
  EXPECT_EQ(data.background, 0);
}

TEST_F(AnalysisSheetDlgTest, ReferenceListAndBackgroundDialogs)
{
  CPar refs("Reference", PAR_LIST);
  CPar* event = m_Doc->m_Events[0];
  // The event is passed as the selection, so the button has something to add without a click in
  // the list.
  CRefSelDlg ref(refs, m_Doc.get(), {event});
  QTest::mouseClick(ref.AddSelectionButton(), Qt::LeftButton);
  ASSERT_EQ(ref.Lists()->Selected()->count(), 1);
  ref.accept();
  ASSERT_EQ(refs.m_SubValues.size(), 1u);
  // The entry carries a fixed name, and the chosen variable is stored in its text.
  EXPECT_EQ(refs.m_SubValues[0]->m_Name, "ref");
  EXPECT_EQ(refs.m_SubValues[0]->m_Text, "Event1");

  CPar background("Background Intervals", PAR_LIST);
  CPeriRasterBackgroundDlg bg(background, m_Doc.get());
  bg.show();
  // Replaces the prompt for an interval and its colour. Index 0 is Trials, the only interval
  // variable of the document, and true means that the user confirmed.
  bg.m_AskInterval = [](int& index, std::uint32_t& color) {
    index = 0;
    color = 0x00FF00;
    return true;
  };
  QTest::mouseClick(bg.AddButton(), Qt::LeftButton);
  QTest::mouseClick(bg.AddButton(), Qt::LeftButton); // the same interval: one row
  ASSERT_EQ(bg.Grid()->m_Names.size(), 1u);
  // After adding there is no current row yet, and deleting needs one.
  EXPECT_FALSE(bg.DeleteButton()->isEnabled());
  bg.Grid()->setCurrentIndex(bg.Grid()->model()->index(0, 0));
  EXPECT_TRUE(bg.DeleteButton()->isEnabled());
  bg.grab().save(QString::fromStdString(GuiTestOutputDir() + "/perievent_raster_background.png"));
  bg.accept();
  ASSERT_EQ(background.m_SubValues.size(), 1u);
  EXPECT_EQ(background.m_SubValues[0]->m_Text, "Trials");
  // The colour travels in the integer value of the entry, next to the variable's name in its text.
  EXPECT_EQ(background.m_SubValues[0]->m_IntValue, 0x00FF00);
}

// The number of columns per page can be set only after the second printing choice is taken.
// Accepting that choice also writes a footer with page tokens through the host.
TEST_F(AnalysisSheetDlgTest, BlockPropertiesFooterRuleAndColorScale)
{
  SheetHost host;
  auto block = MakeBlock(0);
  bool perPageOff = false, perPageOn = false;
  CBlockPropertiesDlg::SetRunHook([&](CBlockPropertiesDlg& sheet) {
    sheet.show();
    // Read before the click, so that the two flags show the change and not just the final state.
    perPageOff = !sheet.m_BlockPage->m_ColumnsPerPage->isEnabled();
    sheet.m_BlockPage->m_Printing->button(1)->click();
    perPageOn = sheet.m_BlockPage->m_ColumnsPerPage->isEnabled();
    sheet.grab().save(QString::fromStdString(GuiTestOutputDir() + "/block_properties.png"));
    sheet.accept();
    return sheet.result() == QDialog::Accepted;
  });
  ASSERT_EQ(block->EditProperties(), 1);
  EXPECT_TRUE(perPageOff);
  EXPECT_TRUE(perPageOn);
  EXPECT_EQ(block->m_MultiPage, 1);
  EXPECT_EQ(host.footer, "Page <PageNum> of <NumPages>");

  CColorScaleData data;
  CColorScaleDlg scale(data);
  // The fixed minimum is read back together with the type that uses it. The dialog returns both
  // through Data after accept.
  scale.MinType()->setCurrentIndex(2);
  scale.FixedMin()->setText("-2.5");
  scale.accept();
  EXPECT_EQ(scale.Data().minType, 2);
  EXPECT_EQ(scale.Data().fixedMin, -2.5);
}

// The correlogram and perievent pages keep each field beside its neighbours
// and each line style with the curve it styles.
TEST_F(AnalysisSheetDlgTest, CorrelogramPagesGroupTheirFieldsWithoutGaps)
{
  SheetHost host;
  for (int type : {2, 3, 4}) {
    SCOPED_TRACE(type);
    auto block = MakeBlock(type);
    // Becomes true only at the end of the hook, so a hook that did not run or left early fails the
    // test.
    bool checked = false;
    CAnalysisSheetDlg::SetRunHook([&](CAnalysisSheetDlg& dlg) {
      dlg.show();
      // Lets the layouts settle, as the positions compared below are not final before that.
      QApplication::processEvents();
      dlg.grab().save(
          QString::fromStdString(GuiTestOutputDir() + "/analysis_first_page_" + std::to_string(type) + ".png"));
      QWidget* xMin = Field(dlg, "XMin (sec)");
      QWidget* xMax = Field(dlg, "XMax (sec)");
      QWidget* confidence = Field(dlg, "Confidence (%)");
      QWidget* drawConfidence = Field(dlg, "Draw confidence limits");
      QWidget* confStyle = Field(dlg, "Conf. line style");
      QWidget* drawMean = Field(dlg, "Draw mean freq.");
      QWidget* meanStyle = Field(dlg, "Mean line style");
      // The checks below use all seven pointers, so a missing field ends the hook here instead of
      // crashing it.
      for (QWidget* w : {xMin, xMax, confidence, drawConfidence, confStyle, drawMean, meanStyle})
        if (!w) {
          ADD_FAILURE() << "a field is missing";
          dlg.reject();
          return 0;
        }
      // Measures from the top of the window. The fields sit in different frames, and their own y
      // values would not be comparable.
      const auto top = [](QWidget* w) { return w->mapTo(w->window(), QPoint(0, 0)).y(); };
      // The height of one field serves as the unit. Two of them allow for the field and the
      // spacing to the next row, whatever the font: with fields 24 pixels high the rows may be 48
      // apart.
      const int line = xMin->height();
      // Consecutive rows sit one row apart, not spread by the other column.
      EXPECT_LE(top(xMax) - top(xMin), 2 * line) << "X Maximum lies far below X Minimum";
      EXPECT_GT(top(xMax), top(xMin));
      // The confidence value directly under its check box, in one frame with
      // its line style; the mean's style in the frame of the mean's check box.
      EXPECT_GT(top(confidence), top(drawConfidence));
      EXPECT_LE(top(confidence) - top(drawConfidence), 2 * line);
      EXPECT_EQ(confidence->parentWidget(), drawConfidence->parentWidget());
      EXPECT_EQ(confStyle->parentWidget(), drawConfidence->parentWidget());
      EXPECT_EQ(meanStyle->parentWidget(), drawMean->parentWidget());
      // Guards against one large frame around everything, which would satisfy the checks before
      // it.
      EXPECT_NE(confStyle->parentWidget(), meanStyle->parentWidget());
      checked = true;
      dlg.reject();
      return 0;
    });
    block->EditAnalysisProperties();
    EXPECT_TRUE(checked);
  }
}

// Every sheet opens inside a 1366 x 768 screen: its frame, OK and Cancel lie
// in the screen's free area, and every field of every page can be scrolled
// into view there.
TEST_F(AnalysisSheetDlgTest, EverySheetFitsALaptopScreen)
{
  // The flag is set while the globals are initialised, before any test runs. Without the laptop
  // screen the measurements below would say nothing about it.
  ASSERT_TRUE(g_LaptopScreen);
  SheetHost host;
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(room.size(), QSize(1366, 768));
  const auto describe = [](const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
  };
  // Gives the rectangle of a widget in screen coordinates, the system in which the free area is
  // given.
  const auto onScreen = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
  // Names a widget in a failure text: by its caption if it is a button with one, otherwise by its
  // class.
  const auto name = [](const QWidget* w) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty())
      return button->text().toStdString();
    return std::string(w->metaObject()->className());
  };
  for (int type = 0; type < kAnalysisSheetCount; ++type) {
    SCOPED_TRACE(type);
    auto block = MakeBlock(type);
    bool shown = false;
    CAnalysisSheetDlg::SetRunHook([&](CAnalysisSheetDlg& dlg) {
      // As the modal run shows it.
      dlg.show();
      QApplication::processEvents();
      shown = true;
      dlg.grab().save(QString::fromStdString(GuiTestOutputDir() + "/analysis_sheet_laptop_" + std::to_string(type) +
                                             ".png"));
      // The frame includes the title bar, if there is one, which has to fit on the screen as well.
      const QRect frame = dlg.frameGeometry();
      EXPECT_TRUE(room.contains(frame)) << "the sheet " << describe(frame) << " leaves the screen " << describe(room);
      for (const auto which : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel}) {
        const QPushButton* button = dlg.Buttons()->button(which);
        // The pointer is tested first, so a missing button fails the check without being used. The
        // failure text makes the same distinction.
        EXPECT_TRUE(button && button->isVisible() && room.contains(onScreen(button)))
            << "a button of the sheet lies at " << (button ? describe(onScreen(button)) : std::string("nowhere"));
      }
      for (int i = 0; i < dlg.Tabs()->count(); ++i) {
        // A page gets its final layout only when it is in front, so each tab is opened before its
        // fields are measured.
        dlg.Tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        QWidget* tab = dlg.Tabs()->widget(i);
        for (QWidget* field : tab->findChildren<QWidget*>()) {
          // Skips labels and frames, which need no access, and fields hidden for this type, such
          // as the diagonals on the Excel page.
          if (!field->isVisibleTo(tab) ||
              !(qobject_cast<QLineEdit*>(field) || qobject_cast<QAbstractButton*>(field) ||
                qobject_cast<QComboBox*>(field) || qobject_cast<QListWidget*>(field)))
            continue;
          // Starts with the whole screen and is cut down to the viewport of each scroll area
          // around the field. The climb ends at the dialog, so nested scroll areas are all taken
          // into account.
          QRect visible = room;
          for (QWidget* w = field->parentWidget(); w && w != &dlg; w = w->parentWidget())
            if (auto* scroller = qobject_cast<QScrollArea*>(w)) {
              // Scrolls as a user would. The events must be processed before the field's position
              // is read, or the old one would be used.
              scroller->ensureWidgetVisible(field, 0, 0);
              QApplication::processEvents();
              visible = visible.intersected(onScreen(scroller->viewport()));
            }
          const QRect at = onScreen(field);
          // The whole field must lie inside, not just a part: one that starts at y = 740 and is 30
          // high ends at 770 and fails on a screen 768 high.
          EXPECT_TRUE(visible.contains(at)) << "page " << dlg.Tabs()->tabText(i).toStdString() << ": \""
                                             << name(field) << "\" at " << describe(at)
                                             << " out of reach in " << describe(visible);
        }
      }
      dlg.reject();
      return 0;
    });
    block->EditAnalysisProperties();
    // All the checks are in the hook, so a sheet that did not open would otherwise pass unnoticed.
    EXPECT_TRUE(shown);
  }
}
