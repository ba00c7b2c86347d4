// The "Analysis Properties" sheets without a display: the page tables, the
// fields read by name with their fallbacks, the rules, the checks of typed
// text and what OK and Cancel leave in the block.
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "analyses/AnalysisTypes.h"
#include "analyses/DefaultParameters.h"
#include "analyses/DocAnalyses.h"
#include "analyses/ParameterNames.h"
#include "block/AnalysisPages.h"
#include "block/AnalysisSheet.h"
#include "graphics/Graph.h"
#include "platform/DataExchange.h"
#include "tests/block/BlockFixture.h"
#include "tests/support/FakeBlockHost.h"
#include "tests/support/cache/TestCache.h"

namespace {

// Frees the parameters when the test leaves its scope, which also covers the early return of a
// failed ASSERT.
struct ListOwner {
    ~ListOwner() { DeleteParameters(list); }
    ParList list;
};

// Captions in tab order, one row per type in the order of their numbers;
// the Excel page is left out until it exists.
const std::vector<std::string> kCaptions[] = {
    {"Rate Histogram", "Data Selection", "Post-Processing", "Matlab", "Excel", "Graph"},
    {"Interspike Int. Hist.", "Data Selection", "Post-Processing", "Matlab", "Excel", "Graph"},
    {"Autocorrelogram", "Data Selection", "Post-Processing", "Matlab", "Excel", "Graph"},
    {"Analysis", "Data Selection", "Post-Processing", "Matlab", "Excel", "Graph"},
    {"Analysis", "Data Selection and Shift-Predictor", "Post-Processing", "Matlab", "Excel", "Graph"},
    {"Raster", "Data Selection"},
    {"Perievent Raster", "Data Selection", "Post-Processing", "Graph"},
    {"Joint PSTH", "Data Selection", "Post-Processing", "Matlab", "Excel"},
    {"Analysis Parameters"},
    {"Instantaneous Frequency"},
    {"Interspike Intervals vs. Time"},
    {"Poincare Plot", "Data Selection"},
    {"Distance to the nearest spike in reference"},
    {"Trial bin counts", "Data Selection", "Matlab", "Excel"},
    {"Spectrum", "Data Selection", "Post-Processing", "Matlab", "Excel"},
    {"Burst Analysis", "Data Selection", "Excel", "Graph"},
    {"PCA Parameters", "Data Selection", "Matlab", "Excel", "Graph"},
    {"PSTH vs. Time", "Post-Processing", "Matlab", "Excel"},
    {"Corr. with Continuous Var.", "Data Selection", "Post-Processing", "Matlab", "Excel", "Graph"},
    {"Regularity Analysis", "Data Selection"},
    {"Place Cell Analysis", "Data Selection", "Post-Processing", "Matlab", "Excel"},
    {"Reverse Correlation", "Matlab", "Excel"},
    {"Analysis", "Data Selection", "Post-Processing", "Matlab", "Excel", "Graph"},
    {"Property Page", "Data Selection", "Post-Processing", "Matlab", "Excel", "Graph"},
    {"Spectrogram", "Post-Processing", "Matlab", "Excel"},
    {"Spectrogram", "Post-Processing", "Matlab", "Excel"},
};
// The array takes its size from its rows and is indexed by type number, so a missing row would be
// read past the end instead of failing a comparison.
static_assert(std::size(kCaptions) == kAnalysisSheetCount,
              "kCaptions has one row per analysis type: add the new type's page captions");

// Builds sheets over the document of BlockTest and reaches their fields by parameter name, so that
// the tests do not depend on page or field indexes. A test either makes a sheet directly with
// Sheet, or lets a block open one and plays the user through the onSheet callback of
// FakeBlockHost.
class AnalysisSheetTest : public BlockTest {
protected:
    // The default list of a type over the fixture's document.
    void DefaultList(int type, ParList& list) { CreateDefaultParameters(*m_Doc, type, list); }
    // Tests that change the list after this call build another sheet to see the change.
    std::unique_ptr<CAnalysisSheet> Sheet(int type, const ParList& list, bool alwaysSave = false)
    {
        return std::make_unique<CAnalysisSheet>(type, list, m_Doc.get(), nullptr, alwaysSave, true);
    }
    // The first field of the name on the first page that has it.
    static int Page(const CAnalysisSheet& sheet, const char* name)
    {
        for (int p = 0; p < sheet.PageCount(); ++p)
            if (sheet.FindField(p, ParameterName::FromText(name)) >= 0)
                return p;
        // No page has the field; callers that need it must check for -1.
        return -1;
    }
    // Gives the live value, so a test can type into the field by assigning to it. An assignment
    // alone does not run the sheet's rules; Change does that. The check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    static SheetFieldValue& Val(CAnalysisSheet& sheet, const char* name)
    {
        const int p = Page(sheet, name);
        EXPECT_GE(p, 0) << name;
        return sheet.Value(p, sheet.FindField(p, ParameterName::FromText(name)));
    }
    // Acts as the user picking an entry: the value is set first, then the sheet is told, because
    // the rules that enable, fill or convert other fields start from the new value.
    static void Change(CAnalysisSheet& sheet, const char* name, int value)
    {
        const int p = Page(sheet, name);
        sheet.Value(p, sheet.FindField(p, ParameterName::FromText(name))).i = value;
        sheet.OnFieldChanged(p, sheet.FindField(p, ParameterName::FromText(name)));
    }
    // The end of the document in seconds, the fallback of several range fields.
    double EndTime() { return m_Doc->TicksToSeconds(m_Doc->GetEndTick()); }
};

} // namespace

TEST_F(AnalysisSheetTest, EveryTypeHasItsPagesAndReadsWritesItsFirstPage)
{
    for (int type = 0; type < kAnalysisSheetCount; ++type) {
        SCOPED_TRACE(type);
        ListOwner defaults;
        DefaultList(type, defaults.list);
        auto sheet = Sheet(type, defaults.list);
        ASSERT_TRUE(sheet->Refusal().empty());
        EXPECT_EQ(sheet->Captions(), kCaptions[static_cast<size_t>(type)]);

        // Every first-page parameter the defaults hold is shown as stored.
        const CAnalysisSheet::Page& first = sheet->GetPage(0);
        // The descriptions and the values of a page are parallel, so one index serves both.
        for (size_t f = 0; f < first.desc->fields.size(); ++f) {
            const PageField& field = first.desc->fields[f];
            // A field may have no name, and a named one may be absent from the defaults; neither
            // has a stored value to compare with.
            const CPar* par = field.name ? FindParameter(defaults.list, field.name) : nullptr;
            if (!par || field.kind == ValueKind::None)
                continue;
            SCOPED_TRACE(field.name);
            const SheetFieldValue& v = first.values[f];
            switch (field.kind) {
            case ValueKind::I:
                // The trial bin counts show a stored choice above 1 differently: a Normalization
                // of 2 appears as 1, see StoredValuesAreShownAndStoredByKind.
                if (!(type == 13 && par->m_IntValue > 1)) {
                    EXPECT_EQ(v.i, par->m_IntValue);
                }
                break;
            case ValueKind::D:
                // Types 0 and 18 have rules that fill in numbers themselves, the X range of the
                // rate histogram and the automatic bin of the continuous correlation, so what they
                // show may differ from what is stored.
                if (type != 0 && type != 18) {
                    EXPECT_EQ(v.d, par->m_Value);
                }
                break;
            case ValueKind::S: EXPECT_EQ(v.s, par->m_Text); break;
            // This kind is stored as a double but edited as an integer; the fraction is cut off
            // for the comparison.
            case ValueKind::N: EXPECT_EQ(v.i, static_cast<int>(par->m_Value)); break;
            default: break;
            }
        }

        // An empty list shows fallbacks and gains nothing on OK.
        ListOwner empty;
        auto fromEmpty = Sheet(type, empty.list);
        // The spectrum sheet checks its list before it opens and refuses an empty one, so there is
        // nothing to write back for it.
        if (type == 14) {
            EXPECT_FALSE(fromEmpty->Refusal().empty());
            continue;
        }
        int save = 0, newWindow = 0;
        // OK updates the parameters it finds in the list and creates none, so an empty list has to
        // stay empty.
        fromEmpty->WriteBack(empty.list, nullptr, save, newWindow);
        EXPECT_TRUE(empty.list.empty());

        // OK without a change writes the values it was given.
        ListOwner copy;
        // A second list of the same defaults receives the values. Writing into the first one would
        // leave nothing independent to compare with.
        DefaultList(type, copy.list);
        sheet->WriteBack(copy.list, nullptr, save, newWindow);
        ASSERT_EQ(copy.list.size(), defaults.list.size());
        for (size_t i = 0; i < copy.list.size(); ++i) {
            SCOPED_TRACE(copy.list[i]->m_Name);
            EXPECT_EQ(copy.list[i]->m_Type, defaults.list[i]->m_Type);
            EXPECT_EQ(copy.list[i]->m_Text, defaults.list[i]->m_Text);
            // The numbers their rules filled in are written too, so these two types may differ
            // here as they do on the page.
            if (type != 0 && type != 18) {
                EXPECT_EQ(copy.list[i]->m_Value, defaults.list[i]->m_Value);
            }
        }
    }
}

// A type's sheet starts with a page of its own, which carries the "Show
// analysis in a new window" and "Save these parameter values as default"
// boxes (kRuleStandardBoxes); a sheet that started with a shared page would
// have neither.
TEST(AnalysisPagesTable, EveryFirstPageCarriesTheStandardBoxes)
{
    for (int type = 0; type < kAnalysisSheetCount; ++type) {
        const AnalysisSheetDesc* sheet = GetAnalysisSheetDesc(type);
        ASSERT_NE(sheet, nullptr) << type;
        // Both checks stop the test because the lines below them call front() and follow the page
        // pointer.
        ASSERT_FALSE(sheet->pages.empty())
            << sheet->name << " (type " << type << "): give it its case in SheetPages (block/AnalysisPages.cpp)";
        const char* first = sheet->pages.front();
        const AnalysisPageDesc* page = FindAnalysisPage(first);
        ASSERT_NE(page, nullptr) << sheet->name << " (type " << type << "): its first page " << first
                                 << " has no description in MakePages (block/AnalysisPages.cpp)";
        // The rules are bits of one number, so the page may carry others beside this one.
        EXPECT_TRUE(page->rules & kRuleStandardBoxes)
            << sheet->name << " (type " << type << "): its sheet starts with " << first << " (\"" << page->caption
            << "\"), which has no \"Show analysis in a new window\" and \"Save these parameter values as "
               "default\" boxes. Start its case in SheetPages (block/AnalysisPages.cpp) with a page of its own, "
               "described in MakePages with the rule kFirst (kRuleStandardBoxes), before the shared pages";
    }
}

TEST_F(AnalysisSheetTest, FallbacksOfAnEmptyList)
{
    ListOwner empty;
    const double tick = m_Doc->TicksToSeconds(1);
    // One of the bins expected below is 0.0005 s; with a coarser clock it would be shorter than a
    // single tick of the document.
    ASSERT_LT(tick, 0.0005);
    // The fallback belongs to the type and not to the name alone: "XMax (sec)" is the end of the
    // document for type 0 and 0.2 for type 7, and "Bin (sec)" differs among types 7, 16 and 19.
    // Those taken from the document are computed rather than written as numbers.
    const struct {
        int type;
        const char* name;
        double value;
    } doubles[] = {
        {0, "XMax (sec)", EndTime()},           {7, "XMax (sec)", 0.2},
        {7, "Bin (sec)", 0.01},                 {7, "Diag", 0.03},
        {15, "Rate Hist. Bin.", EndTime() * 0.01}, {19, "Bin (sec)", 0.0005},
        {3, "Right shoulder (more than)", 0.05}, {5, "Vert. size (%)", 60},
        {3, "Select Data To (sec)", EndTime()}, {16, "Bin (sec)", 1},
    };
    for (const auto& c : doubles) {
        SCOPED_TRACE(c.name);
        auto sheet = Sheet(c.type, empty.list);
        EXPECT_DOUBLE_EQ(Val(*sheet, c.name).d, c.value);
    }
    // Some of these are counts and others indexes into a choice list. The default reference and
    // the bottom neuron depend on the variables of the document, so the document is asked for
    // them.
    const struct {
        int type;
        const char* name;
        int value;
    } ints[] = {
        {17, "Number of shifts", 10}, {3, "Reference", m_Doc->GetDefaultReferenceIndex()},
        {7, "Bottom Neuron", m_Doc->GetDefaultTimestampVarIndex()}, {7, "Normalization", 2},
        {4, "Shift times", 5},        {4, "Predictor line style", 4},
        {20, "Number of Bins (X)", 32}, {21, "Rows in Image", 16},
        {3, "Peak width (bins)", 2},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(c.name);
        auto sheet = Sheet(c.type, empty.list);
        EXPECT_EQ(Val(*sheet, c.name).i, c.value);
    }
    auto matlab = Sheet(0, empty.list);
    EXPECT_EQ(Val(*matlab, "Matrix Name").s, "qel");
    auto pca = Sheet(16, empty.list);
    EXPECT_EQ(Val(*pca, "Vectors Prefix").s, "pca1");
}

TEST_F(AnalysisSheetTest, StoredValuesAreShownAndStoredByKind)
{
    auto burst = MakeBlock(15);
    SetParameterDouble(burst->m_Params, ParameterName::FromText("Min Num. Spikes"), 4.7);
    auto place = MakeBlock(20);
    SetParameterDouble(place->m_Params, ParameterName::FromText("Number of Bins (X)"), 31.5);
    auto trial = MakeBlock(13);
    SetParameterInt(trial->m_Params, ParameterName::FromText("Normalization"), 2);
    auto raster = MakeBlock(6);
    SetParameterInt(raster->m_Params, ParameterName::FromText("Smooth histogram"), 2);
    // OK stores what the field shows, even when the user touched nothing: 4.7 is cut to 4 and
    // stored as 4.0, while 31.5 bins become 32. A stored value of -1 marks a choice, which is kept
    // in m_IntValue and is compared there.
    const struct {
        CBlock* block;
        const char* name;
        int shown;
        double stored;
    } cases[] = {
        {burst.get(), "Min Num. Spikes", 4, 4.0},
        {place.get(), "Number of Bins (X)", 32, 32.0},
        {trial.get(), "Normalization", 1, -1},
        {raster.get(), "Smooth histogram", 2, -1},
    };
    FakeBlockHost host;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No field here shows -99, so the comparison fails if the sheet was not opened.
        int shown = -99;
        host.onSheet = [&](CAnalysisSheet& sheet) { shown = Val(sheet, c.name).i; };
        ASSERT_EQ(c.block->EditAnalysisProperties(), 1);
        EXPECT_EQ(shown, c.shown);
        const CPar* par = c.block->FindParameter(ParameterName::FromText(c.name));
        if (c.stored >= 0)
            EXPECT_EQ(par->m_Value, c.stored);
        else
            EXPECT_EQ(par->m_IntValue, c.shown);
    }
    // The Gaussian choice is on the post-processing page of the raster sheet.
    CAnalysisSheet sheet(6, raster->m_Params, m_Doc.get(), nullptr, false, true);
    const int post = sheet.FindPage("CPostProcPage");
    const int smooth = sheet.FindField(post, ParameterName::FromText("Smooth histogram"));
    ASSERT_GE(smooth, 0);
    // Index 2 is used to look up the entry, which ties the stored number to the words the user
    // sees.
    EXPECT_EQ(sheet.Choices(post, smooth)[static_cast<size_t>(sheet.Value(post, smooth).i)],
              "Smooth with Gaussian filter");
}

TEST_F(AnalysisSheetTest, AbsentParameterShowsFallbackAndStaysAbsent)
{
    auto block = MakeBlock(7);
    auto& params = block->m_Params;
    for (auto it = params.begin(); it != params.end(); ++it)
        if ((*it)->m_Name == "XMax (sec)") {
            // The list holds plain pointers, so the parameter is deleted before its entry is
            // erased. The loop has to end here, as erasing invalidates the iterator.
            delete *it;
            params.erase(it);
            break;
        }
    FakeBlockHost host;
    double shown = 0;
    host.onSheet = [&](CAnalysisSheet& sheet) {
        shown = Val(sheet, "XMax (sec)").d;
        // The user can type into a field whose parameter is missing, but the 0.7 has nowhere to
        // go: OK succeeds and the parameter is still absent.
        Val(sheet, "XMax (sec)").d = 0.7;
    };
    ASSERT_EQ(block->EditAnalysisProperties(), 1);
    EXPECT_EQ(shown, 0.2);
    EXPECT_EQ(block->FindParameter(ParameterName::FromText("XMax (sec)")), nullptr);
}

TEST_F(AnalysisSheetTest, CancelLeavesTheBlockAndTheUndoList)
{
    const auto dir = TestDiskFolder("sheet-undo");
    CBlock::SetSnapshotFolder(dir.string() + "/", 5);
    auto block = MakeBlock(3);
    block->m_SnapshotsEnabled = 1;
    // One step exists before the sheet opens, so the test can tell an unchanged undo list from one
    // that was emptied.
    block->SaveUndoSnapshot(0);
    const size_t undo = block->m_UndoFiles.size();
    const int style = block->GetModelGraph()->m_GraphStyle;
    const double xmin = GetParameterDouble(block->m_Params, ParameterName::FromText("XMin (sec)"), 0);
    FakeBlockHost host;
    host.accept = false;
    // Touches each kind of state the sheet edits: a number, two parameters that turn into lists,
    // the graph and the box for the defaults. The same edits run twice, first cancelled and then
    // accepted.
    host.onSheet = [](CAnalysisSheet& sheet) {
        Val(sheet, "XMin (sec)").d = -5;
        Change(sheet, "Ref. type", 1); // turns the copied reference into a list
        Change(sheet, "Int. filter type", 2);
        sheet.m_Graph.graphStyle = 0;
        sheet.m_SaveDefault = 1;
    };
    EXPECT_EQ(block->EditAnalysisProperties(), 0);
    EXPECT_EQ(block->m_UndoFiles.size(), undo);
    EXPECT_EQ(GetParameterDouble(block->m_Params, ParameterName::FromText("XMin (sec)"), 0), xmin);
    // The sheet converted a copy of its own; the block's parameter must still be a single choice
    // without entries.
    EXPECT_EQ(block->FindParameter(ParameterName::FromText("Reference"))->m_Type, PAR_CHOICE);
    EXPECT_TRUE(block->FindParameter(ParameterName::FromText("Reference"))->m_SubValues.empty());
    EXPECT_EQ(block->FindParameter(ParameterName::FromText("Interval filter"))->m_Type, PAR_CHOICE);
    EXPECT_EQ(block->GetModelGraph()->m_GraphStyle, style);
    EXPECT_EQ(block->m_SaveDefaultTemplate, 0);

    host.accept = true;
    EXPECT_EQ(block->EditAnalysisProperties(), 1);
    // All the edits of one OK make a single undo step.
    EXPECT_EQ(block->m_UndoFiles.size(), undo + 1);
    EXPECT_EQ(GetParameterDouble(block->m_Params, ParameterName::FromText("XMin (sec)"), 0), -5);
    ASSERT_EQ(block->FindParameter(ParameterName::FromText("Reference"))->m_Type, PAR_LIST);
    // The new list is not empty: it starts with one entry, named "ref 0".
    ASSERT_EQ(block->FindParameter(ParameterName::FromText("Reference"))->m_SubValues.size(), 1u);
    EXPECT_EQ(block->FindParameter(ParameterName::FromText("Reference"))->m_SubValues[0]->m_Name, "ref 0");
    EXPECT_EQ(block->GetModelGraph()->m_GraphStyle, 0);
    EXPECT_EQ(block->m_SaveDefaultTemplate, 1);
    // The block drops its step files first, then the folder of this test goes.
    block->DeleteUndoFiles();
    std::filesystem::remove_all(dir);
}

TEST_F(AnalysisSheetTest, OutdatedSpectrumListIsRefused)
{
    auto block = MakeBlock(14);
    FakeBlockHost host;
    // The sheet recognises the list by the order of its parameters, so exchanging the first two is
    // enough to make it look outdated. The refusal comes before the host shows anything, hence no
    // sheet and one message.
    std::swap(block->m_Params[0], block->m_Params[1]);
    EXPECT_EQ(block->EditAnalysisProperties(), 0);
    EXPECT_EQ(host.sheets, 0);
    ASSERT_EQ(Messages().size(), 1u);
    // Only the first sentence is compared; it is 58 characters long.
    EXPECT_EQ(Messages()[0].substr(0, 58), "This is a version 1 template which is no longer supported.");
    std::swap(block->m_Params[0], block->m_Params[1]);
    EXPECT_EQ(block->EditAnalysisProperties(), 1);
    // This is the first number past the known types. The block refuses it without opening a sheet,
    // so the count stays at the one sheet accepted above.
    block->m_Type = kAnalysisTypeCount;
    EXPECT_EQ(block->EditAnalysisProperties(), 0);
    EXPECT_EQ(host.sheets, 1);
}

TEST_F(AnalysisSheetTest, StandardBoxes)
{
    auto block = MakeBlock(1);
    FakeBlockHost host;
    host.newWindowAllowed = false;
    for (bool always : {false, true}) {
        GetCoreOptions().m_AlwaysSaveDefPars = always ? 1 : 0;
        // Both start as true, so a false can only come from the callback.
        bool enabled = true, newWindow = true;
        host.onSheet = [&](CAnalysisSheet& sheet) {
            enabled = sheet.m_SaveDefaultEnabled;
            newWindow = sheet.m_NewWindowEnabled;
            // The new window box is disabled here, yet the flag set in the sheet still reaches the
            // block on OK.
            sheet.m_ShowInNewWindow = 1;
        };
        // Starting from 0, a 1 after the edit comes from this round: with the option on, the box
        // is disabled and the defaults are saved although nobody ticked it.
        block->m_SaveDefaultTemplate = 0;
        ASSERT_EQ(block->EditAnalysisProperties(), 1);
        EXPECT_EQ(enabled, !always);
        EXPECT_FALSE(newWindow);
        EXPECT_EQ(block->m_SaveDefaultTemplate, always ? 1 : 0);
        EXPECT_EQ(block->m_ShowInNewWindow, 1);
    }
    ListOwner list;
    // Type 7 is the joint PSTH, the one sheet with the choice about diagonals on its Excel page.
    for (int type = 0; type < kAnalysisSheetCount; ++type)
        EXPECT_EQ(Sheet(type, list.list)->m_ExcelDiagonals, type == 7) << type;
}

TEST_F(AnalysisSheetTest, TypedTextIsCheckedWithTheStandardMessages)
{
    ListOwner list;
    auto burst = Sheet(15, list.list);
    auto autocorr = Sheet(2, list.list);
    auto place = Sheet(20, list.list);
    auto post = Sheet(0, list.list);
    // An empty message means the text was accepted. The limits themselves are allowed, so 2 passes
    // where 1 does not; 2.5 in an integer field is refused rather than rounded; spaces around a
    // number are ignored.
    const struct {
        CAnalysisSheet* sheet;
        const char* name;
        const char* text;
        const char* message;
    } cases[] = {
        {burst.get(), "Min Num. Spikes", "1", "Please enter an integer between 2 and 1000."},
        {burst.get(), "Min Num. Spikes", "2", ""},
        {burst.get(), "Min Num. Spikes", "2.5", "Please enter an integer."},
        {burst.get(), "Max Int. (sec)", "1000.5", "Please enter a number between 0 and 1000."},
        {burst.get(), "Max Int. (sec)", "abc", "Please enter a number."},
        {autocorr.get(), "Confidence (%)", "100", "Please enter a number between 1e-05 and 99.999999."},
        {place.get(), "Number of Bins (Y)", "3", "Please enter an integer between 4 and 2048."},
        {post.get(), "Sm. width", "0.05", "Please enter a number between 0.1 and 10000."},
        {post.get(), "Sm. width", " 3.5 ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.text);
        const int p = Page(*c.sheet, c.name);
        const int f = c.sheet->FindField(p, ParameterName::FromText(c.name));
        const double before = c.sheet->Value(p, f).d;
        EXPECT_EQ(c.sheet->SetText(p, f, c.text), c.message);
        // Refused text must leave the value as it was before the call.
        if (*c.message) {
            EXPECT_EQ(c.sheet->Value(p, f).d, before);
        }
    }
    // The last case was accepted, so the field now shows its number without the spaces typed
    // around it.
    const int p = Page(*post, "Sm. width");
    EXPECT_EQ(post->Text(p, post->FindField(p, ParameterName::FromText("Sm. width"))), "3.5");
    // Limits are printed with up to 15 significant digits: the long fraction is rounded at its
    // end, and 1e6 is written out in full.
    EXPECT_EQ(DdxNumberRangeMessage(0.123456789012345678, 1e6),
              "Please enter a number between 0.123456789012346 and 1000000.");
}

TEST_F(AnalysisSheetTest, ChoiceListsOfThePages)
{
    ListOwner list;
    auto spectrum = Sheet(14, list.list);
    EXPECT_FALSE(spectrum->Refusal().empty());
    ListOwner defaults;
    DefaultList(14, defaults.list);
    spectrum = Sheet(14, defaults.list);
    auto spectrogram = Sheet(24, list.list);
    // Returns the words of the entry that is selected, so a wrong index or a wrong list both show
    // up.
    auto at = [](CAnalysisSheet& sheet, const char* name) {
        const int p = Page(sheet, name);
        const int f = sheet.FindField(p, ParameterName::FromText(name));
        return sheet.Choices(p, f)[static_cast<size_t>(sheet.Value(p, f).i)];
    };
    // The same parameter has a list of its own in each sheet. Index 3 means 50 Hz for the
    // spectrum, while the spectrogram, made from an empty list, shows its fallback of 10 Hz.
    SetParameterInt(defaults.list, ParameterName::FromText("Max. Freq. (Hz)"), 3);
    spectrum = Sheet(14, defaults.list);
    EXPECT_EQ(at(*spectrum, "Max. Freq. (Hz)"), "50 Hz");
    EXPECT_EQ(at(*spectrogram, "Max. Freq. (Hz)"), "10 Hz");

    auto reg = Sheet(19, list.list);
    const int p = Page(*reg, "CV Graph");
    EXPECT_EQ(reg->Choices(p, reg->FindField(p, ParameterName::FromText("CV Graph"))).size(), 12u);
    EXPECT_EQ(reg->Choices(p, reg->FindField(p, ParameterName::FromText("CV Graph")))[0], "None");
    auto autocorr = Sheet(2, list.list);
    const int a = Page(*autocorr, "Conf. line style");
    EXPECT_EQ(autocorr->Choices(a, autocorr->FindField(a, ParameterName::FromText("Conf. line style"))).size(), 13u);

    // Only the perievent spectrogram shows its reference list.
    EXPECT_FALSE(Val(*spectrogram, "Reference").visible);
    EXPECT_TRUE(Val(*Sheet(25, list.list), "Reference").visible);

    // The interval list starts with "None"; the coherence reference counts
    // timestamp variables first.
    auto rate = Sheet(0, list.list);
    const int d = Page(*rate, "Interval filter");
    const auto filters = rate->Choices(d, rate->FindField(d, ParameterName::FromText("Interval filter")));
    // "None" takes index 0, so interval variable n of the document is entry n + 1 and the list is
    // one longer than their count.
    ASSERT_EQ(filters.size(), static_cast<size_t>(m_Doc->GetIntervalCount() + 1));
    EXPECT_EQ(filters[0], "None");
    auto coherence = Sheet(23, list.list);
    const int c = Page(*coherence, "Reference");
    EXPECT_EQ(coherence->Choices(c, coherence->FindField(c, ParameterName::FromText("Reference"))).size(),
              static_cast<size_t>(m_Doc->GetTimestampVarCount() + 1));
}

TEST_F(AnalysisSheetTest, FixedOrListRules)
{
    ListOwner list;
    DefaultList(4, list.list);
    CPar* filter = FindParameter(list.list, ParameterName::FromText("Interval filter"));
    ASSERT_NE(filter, nullptr);
    // The single filter starts without entries, so an entry found later must have been made by the
    // sheet.
    ASSERT_TRUE(filter->m_SubValues.empty());
    auto sheet = Sheet(4, list.list);
    // Single filter "None": no shift predictor.
    SetParameterInt(list.list, ParameterName::FromText("Shift-predictor"), 1);
    // The list asks for a shift predictor, but without a filter there are no intervals to shift:
    // the sheet shows 0 and disables the field, whatever was stored.
    sheet = Sheet(4, list.list);
    EXPECT_EQ(Val(*sheet, "Shift-predictor").i, 0);
    EXPECT_FALSE(Val(*sheet, "Shift-predictor").enabled);
    EXPECT_FALSE(Val(*sheet, "Count bins in filter").enabled);
    Change(*sheet, "Interval filter", 1);
    EXPECT_TRUE(Val(*sheet, "Shift-predictor").enabled);
    EXPECT_TRUE(Val(*sheet, "Count bins in filter").enabled);
    // Type 1 means a table of filters. The single choice is disabled, and the shift predictor goes
    // with it although a filter is still selected.
    Change(*sheet, "Int. filter type", 1);
    EXPECT_FALSE(Val(*sheet, "Shift-predictor").enabled);
    EXPECT_FALSE(Val(*sheet, "Interval filter").enabled);
    // This is the parameter the sheet works on. Its new table starts with the filter that was the
    // single choice, entry 1 of the list, which is "Trials".
    CPar* copy = sheet->GetObject(ParameterName::FromText("Interval filter"));
    ASSERT_EQ(copy->m_Type, PAR_LIST);
    ASSERT_EQ(copy->m_SubValues.size(), 1u);
    EXPECT_EQ(copy->m_SubValues[0]->m_Name, "int 0");
    EXPECT_EQ(copy->m_SubValues[0]->m_Text, "Trials");
    EXPECT_TRUE(filter->m_SubValues.empty()); // the block's own is untouched
    // Going back to the single filter changes only the type; the entries stay, so the table is
    // still there if the user switches again.
    Change(*sheet, "Int. filter type", 0);
    EXPECT_EQ(copy->m_Type, PAR_CHOICE);
    EXPECT_EQ(copy->m_SubValues.size(), 1u);

    // The rate histogram's X range types.
    ListOwner rate;
    DefaultList(0, rate.list);
    auto r = Sheet(0, rate.list);
    // Type 0 is the automatic range: the sheet fills in 0 and the end of the document and locks
    // the fields.
    Change(*r, "XMin/XMax type", 0);
    EXPECT_EQ(Val(*r, "XMin (sec)").d, 0.0);
    EXPECT_EQ(Val(*r, "XMax (sec)").d, EndTime());
    EXPECT_FALSE(Val(*r, "XMin (sec)").enabled);
    // Type 2 takes the ranges from a table. The table hangs on "XMin (sec)" and holds both ends of
    // a range in one text, and it gets a first row of 0 to 100 so that it is not empty.
    Change(*r, "XMin/XMax type", 2);
    EXPECT_EQ(Val(*r, "XMax (sec)").d, 1.0);
    CPar* range = r->GetObject(ParameterName::FromText("XMin (sec)"));
    ASSERT_EQ(range->m_SubValues.size(), 1u);
    EXPECT_EQ(range->m_SubValues[0]->m_Name, "xmin/xmax 0");
    EXPECT_EQ(range->m_SubValues[0]->m_Text, "0 100");

    // Data selection edits follow "Select Data".
    EXPECT_FALSE(Val(*r, "Select Data From (sec)").enabled);
    Change(*r, "Select Data", 1);
    EXPECT_TRUE(Val(*r, "Select Data To (sec)").enabled);
}

TEST_F(AnalysisSheetTest, AutomaticBinOfTheContinuousCorrelation)
{
    // The value of a continuous variable is its sampling rate, and the automatic bin is one sample
    // long: 1 / 1000 = 0.001 s. It is set before the sheet is made, which computes the bin as it
    // opens.
    m_Continuous->m_Value = 1000.0;
    ListOwner list;
    DefaultList(18, list.list);
    SetParameterInt(list.list, ParameterName::FromText("Bin Type"), 0);
    auto sheet = Sheet(18, list.list);
    EXPECT_DOUBLE_EQ(Val(*sheet, "Bin (sec)").d, 0.001);
    EXPECT_FALSE(Val(*sheet, "Bin (sec)").enabled);
    // Type 1 hands the bin to the user, so the field opens for typing.
    Change(*sheet, "Bin Type", 1);
    EXPECT_TRUE(Val(*sheet, "Bin (sec)").enabled);
}

TEST_F(AnalysisSheetTest, BadListsShowFallbacksWithoutCrashing)
{
    for (int type = 0; type < kAnalysisSheetCount; ++type) {
        SCOPED_TRACE(type);
        ListOwner list;
        DefaultList(type, list.list);
        // Wrong types and indexes past the document's variables.
        for (CPar* par : list.list) {
            // 999 lies past the end of the choice lists, and NaN fails every comparison, so a
            // range check written the wrong way round would let it through.
            par->m_IntValue = 999;
            par->m_Value = std::numeric_limits<double>::quiet_NaN();
            if (par->m_Type == PAR_LIST)
                par->m_Type = PAR_TEXT;
        }
        // A list may hold an empty entry as well; reading the fields and writing them back both
        // have to step over it.
        list.list.push_back(nullptr);
        auto sheet = Sheet(type, list.list);
        for (int p = 0; p < sheet->PageCount(); ++p)
            for (size_t f = 0; f < sheet->GetPage(p).values.size(); ++f) {
                // The results do not matter. Each field is asked for its choices and its text
                // because these use the stored index and number.
                const auto choices = sheet->Choices(p, static_cast<int>(f));
                (void)sheet->Text(p, static_cast<int>(f));
                (void)choices;
            }
        int save = 0, window = 0;
        sheet->WriteBack(list.list, nullptr, save, window);
        // The empty entry is taken out again before the owner frees the list.
        list.list.pop_back();
    }
}

// The road of "Analysis Parameters...": the step taken before the sheet goes
// with a change that is refused or stopped, as the grid's does, the page
// as it was; it stays with a change that computes, and with one that
// changed the model graph too, which the give-back does not restore.
TEST_F(AnalysisSheetTest, TheSheetsStepGoesWithARefusedOrStoppedChange)
{
    UseFakeAnalysis(3);
    FakeGraphs(2);
    auto block = MakeBlock(3);
    ASSERT_EQ(block->Recalculate(), 1);
    // Steps are switched on only after the first computation, which is just the starting page.
    block->m_SnapshotsEnabled = 1;
    const double xmin = GetParameterDouble(block->m_Params, ParameterName::FromText("XMin (sec)"), 0);
    FakeBlockHost host;
    // Each row says how the computation ends, whether the graph was changed too, how many undo
    // steps may remain and which status the application reports. The two stopped rows differ in
    // status because with the graph changed the page is kept but the other change is not taken
    // back.
    const struct {
        const char* name;
        bool stop;
        bool fail;
        bool graph; // the graph page changed too
        size_t steps;
        int status;
    } rows[] = {
        {"refused", false, true, false, 0, 0},
        {"stopped", true, false, false, 0, kStoppedPageKept},
        {"refused, the graph changed", false, true, true, 1, 0},
        {"stopped, the graph changed", true, false, true, 1, kStoppedOtherChangesKept},
        {"computed", false, false, false, 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        block->DeleteUndoFiles();
        m_App.m_Messages.clear();
        // None of the expected results is -1, so the status must have been set by this row.
        m_App.m_LastStopped = -1;
        // The pointers are kept, not copies of the results: the page has to be the same objects
        // and not an equal page computed again.
        const std::vector<CPar*> page = block->m_Results;
        const int style = block->GetModelGraph()->m_GraphStyle;
        host.onSheet = [&](CAnalysisSheet& sheet) {
            // The new value has to differ from the old one, or the refusal would have nothing to
            // give back.
            Val(sheet, "XMin (sec)").d = xmin - 0.1;
            if (row.graph)
                sheet.m_Graph.graphStyle = style == 0 ? 1 : 0;
        };
        // Carries the edit to RecalculateChange: the step it saved, and whether something beside
        // the parameters changed. From these the block knows what to take back if the computation
        // fails.
        CChangeStep change;
        ASSERT_EQ(block->EditAnalysisProperties(&change), 1);
        EXPECT_EQ(change.step, 1u);
        EXPECT_EQ(change.moreThanParameters, row.graph);
        EXPECT_FALSE(change.refusedByChecks);
        // Runs from inside the fake computation, so the stop or the failure arrives after the edit
        // was accepted and the work has begun.
        s_Fake.during = [&] {
            s_Fake.during = nullptr;
            if (row.stop)
                m_App.SetCancelFlag(1);
            s_Fake.fail = row.fail;
            s_Fake.error = row.fail ? "Invalid Bin" : "";
        };
        EXPECT_EQ(block->RecalculateChange(change), row.fail || row.stop ? 0 : 1);
        // With only parameters changed the step is removed, as nothing is left to undo. With the
        // graph changed it stays, because it is then the only way back to the old graph.
        EXPECT_EQ(block->m_UndoFiles.size(), row.steps);
        EXPECT_EQ(m_App.m_LastStopped, row.status);
        if (row.fail || row.stop) {
            EXPECT_EQ(block->m_Results, page) << "the page as it was";
            // The parameters are restored in the rows with a changed graph too.
            EXPECT_EQ(GetParameterDouble(block->m_Params, ParameterName::FromText("XMin (sec)"), 0), xmin);
        }
        // A stop or a failure left set would also end the next computation.
        m_App.SetCancelFlag(0);
        s_Fake.fail = false;
        // Back to the page of the row before, for the next row.
        SetParameterDouble(block->m_Params, ParameterName::FromText("XMin (sec)"), xmin);
        block->GetModelGraph()->m_GraphStyle = style;
        // After a refusal or a stop the old page is still there. Only the computed row replaced
        // it, so only that one has to be computed again for the old XMin.
        if (!row.fail && !row.stop) {
            ASSERT_EQ(block->Recalculate(), 1);
        }
    }
    block->DeleteUndoFiles();
}

namespace {

// Each parameter as its name and the text of its value, in order.
std::vector<std::string> ParameterTexts(const CParList& params)
{
    // An empty entry gets a text of its own, so it keeps its place and shows up in the comparison.
    std::vector<std::string> texts;
    for (CPar* par : params)
        texts.push_back(par ? par->m_Name + "=" + par->GetValueText() : std::string("(none)"));
    return texts;
}

} // namespace

// A title the user typed on the page since it was computed (its own change,
// which computes nothing) is part of the page as it was: a change of the
// sheet that is refused by its checks, stopped or refused for memory gives
// the parameters back as they were, that title among them, and leaves no
// step.
TEST_F(AnalysisSheetTest, ARefusedOrStoppedSheetChangeKeepsTheTitleTheUserTyped)
{
    UseFakeAnalysis(0);
    FakeGraphs(2);
    auto block = MakeBlock(0);
    ASSERT_EQ(block->Recalculate(), 1);
    block->m_SnapshotsEnabled = 1;
    FakeBlockHost host;
    // The first row neither stops nor fails the fake: its bin alone makes the analysis's checks
    // refuse it. Running out of memory counts as a refusal, status 0, and not as a stop.
    const struct {
        const char* name;
        double bin;
        bool stop;
        bool fail;
        int status;
    } rows[] = {
        {"refused by its checks", 0.00002, false, false, 0},
        {"stopped", 0.05, true, false, kStoppedPageKept},
        {"refused for memory", 0.05, false, true, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        block->DeleteUndoFiles();
        m_App.m_LastStopped = -1;
        // As the title's own dialog leaves it.
        const std::string typed = std::string("My own title, ") + row.name;
        block->SetTitleText(typed);
        // The title lives in two places, the text on the page and the parameter it is made from.
        // Both are set here, and both are checked at the end.
        block->UpdateTitleTemplate(typed);
        ASSERT_EQ(block->FindParameter(ParamName::kTitle)->m_Text, typed);
        // Taken after the title was typed, so a give-back to the parameters of the last
        // computation, with the older title, would fail the comparison.
        const std::vector<std::string> params = ParameterTexts(block->m_Params);
        const std::vector<CPar*> page = block->m_Results;
        host.onSheet = [&](CAnalysisSheet& sheet) { Val(sheet, "Bin (sec)").d = row.bin; };
        // The analysis's own checks, which the fake leaves out, see the
        // change.
        const AnalysisCompute fake = SetAnalysisCompute(0, GetAnalysisTypeInfo(0)->m_Compute);
        CChangeStep change;
        const int edited = block->EditAnalysisProperties(&change);
        SetAnalysisCompute(0, fake);
        ASSERT_EQ(edited, 1);
        // The bins lie on either side of 0.00005 s: 0.00002 is refused by the checks, 0.05 passes
        // them.
        EXPECT_EQ(change.refusedByChecks, row.bin < 0.00005);
        s_Fake.during = [&] {
            s_Fake.during = nullptr;
            if (row.stop)
                m_App.SetCancelFlag(1);
            s_Fake.fail = row.fail;
            s_Fake.error = row.fail ? "The analysis stopped: Not enough memory." : "";
        };
        EXPECT_EQ(block->RecalculateChange(change), 0);
        m_App.SetCancelFlag(0);
        s_Fake.fail = false;
        // Cleared here as well, since a change refused by its checks may end before the hook has
        // run, and it would then act in the next row.
        s_Fake.during = nullptr;
        EXPECT_TRUE(block->m_UndoFiles.empty()) << "no step";
        EXPECT_EQ(m_App.m_LastStopped, row.status);
        // Compares the pointers, so the old results must have been kept and not computed again.
        EXPECT_EQ(block->m_Results, page) << "the page as it was";
        EXPECT_EQ(ParameterTexts(block->m_Params), params) << "the parameters as they were, the title typed among them";
        EXPECT_EQ(block->m_TitleText, typed);
    }
    block->DeleteUndoFiles();
}
