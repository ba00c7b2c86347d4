/*
 * Pins the analysis type table and the lookups built on it: type to names and command, command to
 * type, and the two-way mapping between types and "Function" lines or sheet buttons. The expected
 * rows are written out by hand, while the later tests walk the table itself and count the rows
 * that have a line or button. Type 25 runs through all of them as the row with no line, command or
 * button. The tests share no state and can run in any order.
 */
#include "analyses/AnalysisTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "document/Par.h"

TEST(AnalysisTypes, TableOfTypes)
{
    // The numbers and texts are literals, so a renumbered command or a reworded list line fails
    // here instead of passing unnoticed.
    const struct {
        int type;
        const char* function; // line of the "Function" list
        const char* shortName;
        const char* menu;
        int command;
    } cases[] = {
        {0, "Rate Hist.", "Rate", "Rate Histograms...", 32845},
        {1, "Interval Hist", "IIH", "Interspike Interval Histograms...", 32846},
        {2, "Autocorr.", "Auto", "Autocorrelograms...", 32847},
        {3, "Perievent Hist", "Peri", "Perievent Histograms...", 32850},
        {4, "Crosscorr.", "Cross", "Crosscorrelograms...", 32851},
        {5, "Raster", "Raster", "Rasters...", 32852},
        {6, "Perievent Raster", "PeriRaster", "Perievent Rasters...", 32853},
        {7, "Joint PSTH", "JPSTH", "Joint PSTH", 32854},
        {8, "Cumulative Graph", "CumGraph", "Cumulative Activity...", 32855},
        {9, "Instant Freq.", "InstFreq", "Instant Frequency...", 32856},
        {10, "Intervals vs. Time", "IntVsTime", "Interspike Intervals vs.Time...", 32857},
        {11, "Poincare Maps", "Poincare", "Poincare Plots...", 32858},
        {12, "Spike Dist. vs. Time", "DistVsTime", "Synchrony vs.Time...", 32859},
        {13, "Trial Bin Counts", "TrialCounts", "Bin Counts for Each Trial...", 32860},
        {14, "Power Spectra", "Spectrum", "Power Spectral Densities..", 32861},
        {15, "Burst Analysis", "Burst", "Burst Analysis...", 32880},
        {16, "Princ. Comp. An.", "PCA", "Principal Component Analysis...", 32896},
        {17, "PSTHvsTime", "PeriTime", "Perievent Hist. vs. Time...", 32899},
        {18, "Corr. with Cont.", "CorrCont", "Correlations with Continuous Var...", 32924},
        {19, "Regularity An.", "RegAnalysis", "Regularity Analysis...", 32928},
        {20, "Place Cell An", "PlaceCellAnalysis", "Place Cell Analysis...", 32938},
        {21, "Rev. Corr.", "MCor", "Reverse Correlation...", 32946},
        {22, "Epoch Counts", "Epochs", "Epoch Counts Analysis...", 32971},
        {23, "Coherence Analysis", "Coherence", "Coherence Analysis...", 32972},
        {24, "Spectrograms", "Spectrogram", "Spectrograms...", 32983},
    };
    std::string functions;
    // Collects the types covered by cases, so that the loop after it can spot a table row with a
    // "Function" line that nobody added here.
    std::set<int> listed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        listed.insert(c.type);
        const AnalysisTypeInfo* info = GetAnalysisTypeInfo(c.type);
        // ASSERT rather than EXPECT, because the lines below dereference info and a null would
        // crash the run.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(AnalysisTypeNumber(info->m_Type), c.type);
        EXPECT_STREQ(info->m_FunctionName, c.function);
        EXPECT_STREQ(GetAnalysisShortName(c.type), c.shortName);
        EXPECT_STREQ(info->m_MenuText, c.menu);
        EXPECT_EQ(info->m_CommandId, c.command);
        EXPECT_EQ(GetAnalysisTypeFromCommand(c.command), c.type);
        // The separator goes before every row but type 0, so the expected list has no trailing
        // newline. This depends on cases starting at type 0 and staying in list order.
        functions += (c.type == 0 ? "" : "\n") + std::string(c.function);
    }
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        if (GetAnalysisTypeInfo(type)->m_FunctionName) {
            EXPECT_EQ(listed.count(type), 1u) << "type " << type << " has a \"Function\" line: add its row to cases";
        }
    }
    EXPECT_EQ(GetAnalysisFunctionList(), functions);
    EXPECT_STREQ(GetAnalysisShortName(25), "PeriSpectrogram");
    EXPECT_EQ(GetAnalysisTypeInfo(25)->m_MenuText, nullptr);
    EXPECT_EQ(GetAnalysisTypeInfo(25)->m_CommandId, 0);
    EXPECT_EQ(GetAnalysisTypeInfo(kAnalysisTypeCount), nullptr);
    EXPECT_EQ(GetAnalysisTypeInfo(-1), nullptr);
    // An unknown type gives an empty short name, not null, unlike the row lookup above.
    EXPECT_STREQ(GetAnalysisShortName(kAnalysisTypeCount), "");

    // Type 16 answers to its context-menu id as well; type 25 has no command.
    EXPECT_EQ(GetAnalysisTypeFromCommand(32898), 16);
    // Type 25 stores 0 as its command, so a plain search for a matching id would return 25; 0 has
    // to mean no type.
    EXPECT_EQ(GetAnalysisTypeFromCommand(0), -1);
    // 32848 falls in the gap between types 2 (32847) and 3 (32850), which shows that ids are
    // matched exactly and not by range.
    EXPECT_EQ(GetAnalysisTypeFromCommand(32848), -1);
    EXPECT_EQ(GetAnalysisTypeInfo(25)->m_FunctionName, nullptr);
    EXPECT_STREQ(GetAnalysisTypeInfo(14)->m_MenuText, "Power Spectral Densities..");
    EXPECT_STREQ(GetAnalysisTypeInfo(7)->m_MenuText, "Joint PSTH");
}

// The lines of the "Function" choice follow the rows that have one: types 0
// to 24 are lines 0 to 24, the perievent spectrogram has none, and a line
// maps back to its type.
TEST(AnalysisTypes, FunctionLinesFollowTheRowsThatHaveOne)
{
    const std::string& list = GetAnalysisFunctionList();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(list.rfind("Rate Hist.\nInterval Hist\nAutocorr.\n", 0), 0u);
    for (int type = 0; type <= 24; ++type)
        EXPECT_EQ(GetAnalysisFunctionLine(type), type);
    EXPECT_EQ(GetAnalysisFunctionLine(25), -1);
    EXPECT_EQ(GetAnalysisFunctionLine(-1), -1);
    EXPECT_EQ(GetAnalysisFunctionLine(kAnalysisTypeCount), -1);

    int lines = 0;
    size_t at = 0;
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        const char* name = GetAnalysisTypeInfo(type)->m_FunctionName;
        if (!name)
            continue;
        SCOPED_TRACE(type);
        // Walks the list one line at a time. "Rate Hist." has 10 characters, so the first newline
        // is at 10 and the next line starts at 11. On the last line find returns npos, and substr
        // then takes the rest of the text.
        const size_t end = list.find('\n', at);
        EXPECT_EQ(list.substr(at, end - at), name);
        at = end + 1;
        EXPECT_EQ(GetAnalysisFunctionLine(type), lines);
        EXPECT_EQ(GetAnalysisTypeOfFunctionLine(lines), type);
        ++lines;
    }
    // Unsigned wrap-around brings the position back to 0 only when the last name compared had no
    // newline after it; leftover text would leave it above 0.
    EXPECT_EQ(at, 0u) << "no line after the last type's"; // npos + 1
    EXPECT_EQ(GetAnalysisFunctionLineCount(), lines);
    EXPECT_EQ(GetAnalysisTypeOfFunctionLine(lines), -1);
    EXPECT_EQ(GetAnalysisTypeOfFunctionLine(-1), -1);
}

// The block's entry chooses its type's line; a type without one shows its
// short name as one more line; a number that names no type chooses no line
// and comes back as it went in.
TEST(AnalysisTypes, FunctionChoiceKeepsTheStoredNumber)
{
    const std::string& list = GetAnalysisFunctionList();
    for (int number : {0, 14, 24, 25, -1, kAnalysisTypeCount, 1000}) {
        SCOPED_TRACE(number);
        // The function returns a raw pointer, and the unique_ptr takes over deleting it.
        const std::unique_ptr<CPar> entry(NewAnalysisFunctionChoice(number));
        EXPECT_EQ(entry->m_Name, "Function");
        EXPECT_EQ(entry->m_Type, PAR_CHOICE);
        EXPECT_EQ(GetAnalysisFunctionChoiceNumber(*entry), number);
    }
    const std::unique_ptr<CPar> rate(NewAnalysisFunctionChoice(0));
    EXPECT_EQ(rate->GetChoiceList(), list);
    EXPECT_EQ(rate->m_IntValue, 0);
    EXPECT_EQ(rate->m_Text, "Rate Hist.");
    const std::unique_ptr<CPar> peri(NewAnalysisFunctionChoice(25));
    EXPECT_EQ(peri->GetChoiceList(), list + "\nPeriSpectrogram");
    // Lines count from 0, so the count is also the index of the extra line: with 25 regular lines,
    // 0 to 24, it is 25.
    EXPECT_EQ(peri->m_IntValue, GetAnalysisFunctionLineCount()); // the line after them
    EXPECT_EQ(peri->m_Text, "PeriSpectrogram");
    const std::unique_ptr<CPar> none(NewAnalysisFunctionChoice(1000));
    EXPECT_EQ(none->GetChoiceList(), list);
    // With no line to point at, the entry holds the unknown number itself, which is how it can be
    // read back unchanged.
    EXPECT_EQ(none->m_IntValue, 1000);

    // A line chosen in the entry is its type.
    peri->m_IntValue = 24;
    // The entry was made for type 25 and still has its extra line; choosing a regular line must
    // override that stored type.
    peri->SelectChoice(24);
    EXPECT_EQ(GetAnalysisFunctionChoiceNumber(*peri), 24);
    rate->m_IntValue = 3;
    // Only the index was changed here, and m_Text still reads "Rate Hist.", so the number must
    // come from the index and not from the text.
    EXPECT_EQ(GetAnalysisFunctionChoiceNumber(*rate), 3);
}

// The variables sheet's buttons: types 0 to 24, the perievent spectrogram
// has none.
TEST(AnalysisTypes, ButtonsFollowTheRowsThatHaveOne)
{
    for (int type = 0; type <= 24; ++type)
        EXPECT_EQ(GetAnalysisTypeOfButton(type), type);
    EXPECT_EQ(GetAnalysisTypeInfo(25)->m_Button.m_Text, nullptr);
    int buttons = 0;
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        if (GetAnalysisTypeInfo(type)->m_Button.m_Text) {
            // The post-increment passes the current button index and then counts it, so after the
            // loop buttons is both the total and the first index past the end.
            EXPECT_EQ(GetAnalysisTypeOfButton(buttons++), type);
        }
    }
    EXPECT_EQ(GetAnalysisButtonCount(), buttons);
    EXPECT_EQ(GetAnalysisTypeOfButton(buttons), -1);
    EXPECT_EQ(GetAnalysisTypeOfButton(-1), -1);
}
