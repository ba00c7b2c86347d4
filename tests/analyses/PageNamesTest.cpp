// The pages of the "Analysis Properties" sheets against the default lists: a
// name a page binds that the type's list lacks shows its fallback and is
// never stored, so an analysis silently runs with its own default. The names
// are constants on both sides; this catches a page that binds the wrong one.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analyses/AnalysisTypes.h"
#include "analyses/DocAnalyses.h"
#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "block/AnalysisPages.h"
#include "tests/analyses/AnalysisDocFixture.h"

namespace {

using Binding = std::pair<AnalysisType, std::string>;

// Fields the pages show for every type they serve, though some types' lists
// have no such entry: the sheet shows the fallback and writes nothing back.
const std::set<Binding>& PageOnly()
{
    using T = AnalysisType;
    using namespace ParamName;
    static const std::set<Binding> names{
        // The post-processing page's bin columns: these types add none.
        {T::PerieventRaster, kAddToResults.Text()},
        {T::JointPsth, kAddToResults.Text()},
        {T::PsthVsTime, kAddToResults.Text()},
        {T::PlaceCells, kAddToResults.Text()},
        // The place cells smooth their matrix ("Smooth Matrix"), not a histogram.
        {T::PlaceCells, kSmooth.Text()},
        {T::PlaceCells, kSmWidth.Text()},
        // Epoch counts are not smoothed.
        {T::EpochCounts, kSmooth.Text()},
        {T::EpochCounts, kSmWidth.Text()},
        // The spectrogram page's reference is shown in perievent mode only.
        {T::Spectrogram, kReference.Text()},
    };
    return names;
}

// Every parameter name the type's pages bind: fields (the smoothing field under
// the sheet's own name), the fields they are enabled by or multiplied with, and
// the objects edited as a whole.
std::set<std::string> BoundNames(int type)
{
    std::set<std::string> names;
    const AnalysisSheetDesc* sheet = GetAnalysisSheetDesc(type);
    if (!sheet)
        return names;
    for (const char* className : sheet->pages) {
        const AnalysisPageDesc* page = FindAnalysisPage(className);
        EXPECT_NE(page, nullptr) << className;
        if (!page)
            continue;
        for (const PageField& field : page->fields) {
            if (field.name) {
                const bool smoothing =
                    (page->rules & kRuleSmoothing) && std::string(field.name) == ParamName::kSmooth;
                names.insert((smoothing ? sheet->smoothName : field.name).Text());
            }
            if (field.enableWhen)
                names.insert(field.enableWhen.Text());
            if (field.base)
                names.insert(field.base.Text());
        }
        for (ParameterName object : page->objects)
            names.insert(object.Text());
    }
    return names;
}

class PageNamesTest : public AnalysisDocTest {};

} // namespace

TEST_F(PageNamesTest, EveryNameAPageBindsIsInTheTypesDefaultList)
{
    auto doc = MakeDoc(40000.0, 400.0);
    std::set<Binding> pageOnlySeen;
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        const AnalysisType analysis = *AnalysisTypeFromNumber(type);
        ParList list;
        CreateDefaultParameters(*doc, type, list);
        const std::set<std::string> names = BoundNames(type);
        EXPECT_FALSE(names.empty()) << type;
        for (const std::string& name : names) {
            const bool known = PageOnly().count({analysis, name}) != 0;
            const bool listed = FindParameter(list, ParameterName::FromText(name.c_str())) != nullptr;
            EXPECT_TRUE(listed || known) << "type " << type << " binds \"" << name << "\", its list has none";
            EXPECT_FALSE(listed && known) << "type " << type << " now lists \"" << name
                                          << "\": it is no longer page-only";
            if (known)
                pageOnlySeen.insert({analysis, name});
        }
        DeleteParameters(list);
    }
    // Each page-only entry is still bound by its type's pages.
    EXPECT_EQ(pageOnlySeen, PageOnly());
}

// Each type has its sheet, named by the type's line of the block's "Function"
// choice (the perievent spectrogram, which has none, by its short name).
TEST(PageNames, EachSheetIsNamedByItsFunctionLine)
{
    const std::vector<std::string> lines = SplitChoiceLines(GetAnalysisFunctionList().c_str());
    size_t withLine = 0;
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        const AnalysisSheetDesc* sheet = GetAnalysisSheetDesc(type);
        ASSERT_NE(sheet, nullptr) << type;
        EXPECT_EQ(AnalysisTypeNumber(sheet->type), type);
        EXPECT_FALSE(sheet->pages.empty()) << type;
        const int line = GetAnalysisFunctionLine(type);
        EXPECT_EQ(line >= 0, GetAnalysisTypeInfo(type)->m_FunctionName != nullptr) << type;
        const std::string expected = line >= 0 ? lines.at(static_cast<size_t>(line)) : GetAnalysisShortName(type);
        EXPECT_EQ(sheet->name, expected) << type;
        withLine += line >= 0;
    }
    EXPECT_EQ(lines.size(), withLine);
    EXPECT_EQ(GetAnalysisFunctionLine(25), -1); // the perievent spectrogram has no line
    EXPECT_EQ(GetAnalysisSheetDesc(kAnalysisTypeCount), nullptr);
}
