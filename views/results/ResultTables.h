#pragma once
// The block's numerical results and their summary as the tables that the
// text files, the clipboard and the results window show. Results: rows 0
// (titles) .. R, columns 1 .. C. Summary: rows 1 (titles) .. its row count,
// columns 0 (row names) .. its column count.

#include <string>

#include "io/export/NumResultsText.h"
#include "models/sheets/DataSheet.h"

class CBlock;

NumTextTable ResultsTextTable(const CBlock& block, bool withTitles);
NumTextTable SummaryTextTable(const CBlock& block);

// A sheet of the numerical results window: it asks the block for every cell
// it shows and keeps nothing. Grid row 1 holds the titles.
class CResultSheet : public CDataSheet {
public:
    CResultSheet(CQelDoc* doc, bool summary) : CDataSheet(doc), m_Summary(summary) {}

    void ComputeSize() override;
    bool GetCell(int row, int col, SheetCell& cell) const override;
    std::string GetRowHeader(int row) const override;
    // The block's cell at a grid place, line breaks kept; false where it has none.
    bool BlockCell(int row, int col, std::string& text) const;
    bool IsSummary() const { return m_Summary; }

    CBlock* m_pBlock = nullptr; // not owned

private:
    bool m_Summary;
};
