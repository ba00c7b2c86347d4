#pragma once
// What the dialogs of the analysis pages do to their table parameters,
// without widgets: the interval-filter and reference-event choosers, the
// row-parameter table of the rate histogram, the background intervals of the
// perievent raster and the epochs of the epoch counts. Each loads a table
// parameter, is edited, and writes the parameter's entries on OK only.
#include <cstdint>
#include <string>
#include <vector>

#include "models/VarChooser.h"

class CPar;
class IDocData;

// The document's interval variables and its reference candidates.
std::vector<CPar*> IntervalVariables(IDocData& doc);
std::vector<CPar*> ReferenceCandidates(IDocData& doc);

// "Select Interval Filters" and "Reference Events List": the table's entries
// that name one of vars go to Selected in table order, every other variable
// to Available (sorted). Entries naming no variable are dropped.
void FillTableChooser(CVarChooser& chooser, const CPar& table, const std::vector<CPar*>& vars);
// "Add All Variables Selected for Analysis": Selected gets selected (in
// order, "name [count]"), Available the other candidates.
void FillChooserWithSelection(CVarChooser& chooser, const std::vector<CPar*>& selected,
                              const std::vector<CPar*>& candidates);
// OK: the table's entries become one entry "ref" per Selected variable, its
// name as text.
void WriteTableChooser(const CVarChooser& chooser, CPar& table);

// "Row Parameter": one XMin, XMax pair per row of graphs.
struct CRowParTable {
    struct Row {
        std::string xmin;
        std::string xmax;
    };
    // At least one row; each entry's text is read as two numbers.
    void Load(const CPar& table);
    // Row ROW (from 1) gets XMin = a + b * ROW and XMax = c + d * ROW.
    void ApplyFormulas(int rowCount);
    // Entries "rowpar" with "xmin xmax" for rows 1..m_RowCount.
    void Write(CPar& table) const;

    std::vector<Row> m_Rows;
    int m_RowCount = 4; // the count last read (load or "Apply Formulas")
    double m_A = -100.0;
    double m_B = 100.0;
    double m_C = 0.0;
    double m_D = 100.0;
};
// "%.5f" with the trailing zeros (and a bare point) trimmed.
std::string RowParNumber(double x);

// "Perievent Raster Background": interval names and their colours.
struct CBackgroundTable {
    void Load(const CPar& table);
    // The colour of the row of the name, or a new row at the end.
    void SetColorByName(const std::string& name, std::uint32_t color);
    void SetColorAt(int row, std::uint32_t color);
    // Row from 0; false when there is none.
    bool Delete(int row);
    // Entries "background interval", name as text, colour as integer.
    void Write(CPar& table) const;

    std::vector<std::string> m_Names;
    std::vector<std::uint32_t> m_Colors;
};

// "Edit Epochs": start and end in seconds per row.
struct CEpochTable {
    struct Row {
        std::string start;
        std::string end;
    };
    void Load(const CPar& table, double frequency);
    // Rows up to the first with an empty cell or a cell that is no number,
    // in ticks; message names the bad cell, or the empty row that left out
    // text below it ("" when every typed row was read).
    std::vector<std::pair<double, double>> ReadIntervals(std::string& message) const;
    // Entries "epoch" with start and end ticks; returns the read message.
    std::string Write(CPar& table) const;

    std::vector<Row> m_Rows;
    double m_Frequency = 1.0;
};
