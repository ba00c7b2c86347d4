// The titled groups of the analysis pages: a field inside a group reads in
// the group's context ("Bin (sec):" of the burst rate histogram).
#include "block/AnalysisSheet.h"
#include "block/Block.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "tests/support/gui/GuiAppEnv.h"
#include "widgets/AnalysisPageWidget.h"

#include <QApplication>
#include <QGroupBox>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The title of the group box around a field, empty when it stands alone.
QString GroupOf(const QWidget* field) {
  // The walk starts at the field itself and stops at the nearest group box, so for nested boxes
  // the innermost title is returned.
  for (const QWidget* w = field; w; w = w->parentWidget())
    if (auto* box = qobject_cast<const QGroupBox*>(w))
      return box->title();
  return QString();
}

TEST(AnalysisPageGroups, FieldsSitInTheirTitledGroups) {
  GuiTestRoot();
  CQelDoc doc;
  doc.m_TimestampFrequency = 1000.0;
  // At 1000 ticks per second the recording is 10 s long, and the neuron's timestamps fall at 0.1,
  // 0.2 and 0.3 s.
  doc.m_EndTick = 10000;
  auto* neuron = new CPar("Neuron01a", 1000.0, 0);
  neuron->m_Timestamps = {100, 200, 300};
  doc.m_Neurons = {neuron};
  doc.UpdateVariableLists(SELECT_NEURONS);
  struct Case {
    int type;
    const char* field;
    QString group;
  } cases[] = {
      {15, "Rate Hist. Bin.", "Burst Rate Histogram"},
      {15, "Min Surprise", "Surprise Algorithm Parameters"},
      {15, "Max Int. (sec)", ""},
      {14, "Show Freq. From", "Display only the frequencies within the following range"},
      {14, "Show Freq. To", "Display only the frequencies within the following range"},
      {14, "Normalization", ""},
      {23, "Show Freq. From", "Display only the frequencies in this range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Block, sheet and page are made anew for each case. The page is built on the sheet and the
    // sheet on the block's parameters, so this order also destroys the page first.
    CBlock block(DRect(1.0, 1.0, 7.0, 7.0), c.type);
    block.SetFunction(c.type, &doc);
    CAnalysisSheet sheet(c.type, block.m_Params, &doc, nullptr, false, true);
    CAnalysisPageWidget page(sheet, 0, {});
    page.OnInitDialog();
    page.UpdateData(false);
    const QWidget* field = page.FieldWidget(ParameterName::FromText(c.field));
    // A missing field has to stop the test here: GroupOf(nullptr) returns an empty string, which
    // would pass for the cases that expect no group.
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(GroupOf(field), c.group);
    page.resize(520, 420);
    page.show();
    QApplication::processEvents();
    // The name holds only the type, so cases of one type write the same picture and the last one
    // stays.
    page.grab().save(QString::fromStdString(GuiTestOutputDir() + "/analysis_page_groups_" +
                                            std::to_string(c.type) + ".png"));
  }
}

} // namespace
