#pragma once
// The grid of "Split Marker Variable": the distinct values of one marker
// field with their counts and a check box each; checked values become new
// event variables.

#include <string>
#include <vector>

#include "models/grids/GridCells.h"

class CQelDoc;

class CSplitGridModel : public CGridCells {
public:
    // The empty layout before a marker is chosen.
    void Initialize() override;
    // The distinct values of the chosen field in byte order, with counts.
    void CollectValues();
    // Every listed row gets the opposite of the first one's check state.
    void ToggleRows(const std::vector<int>& rows);
    void CheckAll(int flag);
    // One event variable per checked value; false when nothing was added.
    bool SplitMarker();
    std::vector<int> ColumnWidths(int clientWidth) const override;

    CQelDoc* m_pDoc = nullptr; // not owned
    int m_nMarker = -1;
    int m_nField = 0;
    std::vector<std::string> m_Values;
    std::vector<int> m_Counts;
    std::vector<int> m_Checked;
    std::string m_strMarkerPart;
    std::string m_strFieldPart;

private:
    bool ValidChoice() const;
};
