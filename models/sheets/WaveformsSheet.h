#pragma once
// The "Waveforms" sheet: the waveforms of one waveform variable, chosen in
// the top-left cell, one row per waveform (timestamp, then the points in
// millivolts), answered on demand.

#include <string>
#include <vector>

#include "models/sheets/DataSheet.h"

class CPar;

class CWaveformsSheet : public CDataSheet {
public:
    using CDataSheet::CDataSheet;

    // The counts over every waveform variable: at least 10 columns and 30
    // rows, then the title row.
    void ComputeSize() override;
    // Hints 1, 3, 4, 5 and 7 lay the grid out again; 4 and 5 (variables
    // added or renamed) also while an editor script runs and send the
    // chooser back to the first variable.
    bool OnUpdate(int hint, bool editorScriptRunning) override;
    bool GetCell(int row, int col, SheetCell& cell) const override;
    std::string GetColumnHeader(int col) const override;

    // The chooser's entries and choosing one.
    std::vector<std::string> ChooserEntries() const;
    void ChooseVariable(int index);
    CPar* ShownVariable() const;
    // The title row stays in view, and so do the chooser's and the
    // timestamp's columns.
    static constexpr int kFrozenRows = 1;
    static constexpr int kFrozenColumns = 2;

    int m_nVariable = 0;
};
