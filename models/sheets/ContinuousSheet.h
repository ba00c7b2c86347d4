#pragma once
// The "Continuous" sheet: a time and a value column per continuous
// variable, one row per sample, computed when a cell is shown. Variables
// longer than a page switch to pages of 10,000,000 rows chosen in the
// top-left cell.

#include <cstdint>
#include <string>
#include <vector>

#include "models/sheets/DataSheet.h"

class CPar;

class CContinuousSheet : public CDataSheet {
public:
    using CDataSheet::CDataSheet;
    static constexpr int kTitleRowHeight = 54;
    static constexpr int kHeaderColumnWidth = 90;
    static constexpr int kChooserColumnWidth = 110;

    // The counts and the paged layout (LayoutGrid without the window).
    void ComputeSize() override;
    void LayoutGrid() { ComputeSize(); }
    bool GetCell(int row, int col, SheetCell& cell) const override;
    std::string GetRowHeader(int row) const override;

    // The page list: the first row number of every page.
    std::vector<std::string> PageEntries() const;
    // Shows page k; false when there is no such page.
    bool ChoosePage(int k);
    // Frozen leading rows: the title row, and the chooser's row when paged.
    int FrozenRows() const { return m_bPaged ? 2 : 1; }
    // Frozen leading columns: the page column, when paged.
    int FrozenColumns() const { return m_bPaged ? 1 : 0; }
    int64_t LongestSampleCount() const { return m_nLongest; }

    int m_nPageStart = 0;
    int m_nPageChoice = 0;
    int m_bPaged = 0;
    int m_nPageSize = 10000000;

private:
    // Sample text of variable k: time (valueColumn false) or millivolts.
    void SampleText(size_t k, int64_t sample, bool valueColumn, std::string& out) const;

    int64_t m_nLongest = 0;
    // The fragment each variable last answered from; a scroll stays in it.
    mutable std::vector<int64_t> m_LastFragment;
};
