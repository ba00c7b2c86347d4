// The status a stopped or refused computation leaves says what its window
// holds: never nothing over a window it emptied.
#include <gtest/gtest.h>

#include <string>

#include "platform/AppServices.h"

// Each row pairs a status code with the full text expected for it. The texts differ in whether the
// work was stopped or refused, and in what became of the earlier page: kept, lost, not given back,
// or waiting in Undo.
TEST(CalculationEndNote, SaysWhatTheWindowHolds)
{
    // The codes are held as int because the first row uses a bare 0 where the others use named
    // constants.
    const struct {
        int how;
        const char* note;
    } rows[] = {
        {0, ""},
        {kStoppedPageKept, "Calculation of Rate Histograms stopped: the page is as it was."},
        {kStoppedPageNotKept, "Calculation of Rate Histograms stopped: the page before it could not be kept (not "
                              "enough memory, and the disk could not hold it), so the window is empty."},
        {kStoppedPageNotGivenBack,
         "Calculation of Rate Histograms stopped: the page before it could not be given back, so the window is empty."},
        {kRefusedPageNotKept, "Calculation of Rate Histograms refused: the page before it could not be kept (not "
                              "enough memory, and the disk could not hold it), so the window is empty."},
        {kRefusedPageNotGivenBack,
         "Calculation of Rate Histograms refused: the page before it could not be given back, so the window is empty."},
        {kStoppedPageInUndo, "Calculation of Rate Histograms stopped: the page before it could not be kept beside it "
                             "(not enough memory), so the window is empty; Undo brings it back."},
        {kRefusedPageInUndo, "Calculation of Rate Histograms refused: the page before it could not be kept beside it "
                             "(not enough memory), so the window is empty; Undo brings it back."},
    };
    // The texts are compared whole, so a change in wording must be made here too. The code is
    // printed on failure to tell the similar rows apart.
    for (const auto& row : rows)
        EXPECT_EQ(CalculationEndNote("Rate Histograms", row.how), row.note) << row.how;
}
