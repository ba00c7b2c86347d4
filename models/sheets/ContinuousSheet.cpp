/*
 * Lays out continuous samples as a grid that is computed cell by cell, so no table of texts is
 * built. ComputeSize must run first: it finds the longest variable, decides whether the grid is
 * paged and resets the per-variable fragment memory. GetCell then turns a grid position into a
 * variable and a sample number, and SampleText formats that sample. ChoosePage moves the page
 * start that both GetCell and GetRowHeader add to the row.
 */
#include "models/sheets/ContinuousSheet.h"

#include <algorithm>
#include <cstdio>

#include "document/Par.h"
#include "document/ParData.h"
#include "document/QelDoc.h"

using pardata::FragmentBounds;

void CContinuousSheet::ComputeSize()
{
    const size_t c = m_pDoc ? m_pDoc->m_Continuous.size() : 0;
    m_nLongest = 0;
    if (m_pDoc)
        for (const CPar* var : m_pDoc->m_Continuous)
            m_nLongest = std::max<int64_t>(m_nLongest, static_cast<int64_t>(var->m_Samples.size()));
    m_LastFragment.assign(c, 0);
    // Two columns per variable and a spare one that stays empty, at least 10 in total; 6 variables
    // give 13.
    int64_t cols = std::max<int64_t>(2 * static_cast<int64_t>(c) + 1, 10);
    int64_t rows = std::max<int64_t>(m_nLongest + 1, 30);
    // The title row counts here, so exactly m_nPageSize samples already switch to pages.
    m_bPaged = rows > m_nPageSize ? 1 : 0;
    if (m_bPaged) {
        // A page needs the title row and the chooser's row above its samples, and one more column
        // for the chooser.
        rows = static_cast<int64_t>(m_nPageSize) + 2;
        cols += 1;
        // The chosen page may be gone after a change.
        const int64_t pages = (m_nLongest + m_nPageSize - 1) / m_nPageSize;
        if (m_nPageChoice < 0 || m_nPageChoice >= pages)
            m_nPageChoice = 0;
    } else {
        m_nPageChoice = 0;
    }
    m_nPageStart = m_nPageChoice * m_nPageSize;
    m_nCols = static_cast<int>(std::min<int64_t>(cols, INT32_MAX - 1));
    m_nRows = static_cast<int>(rows);
}

std::vector<std::string> CContinuousSheet::PageEntries() const
{
    std::vector<std::string> entries;
    if (!m_bPaged)
        return entries;
    for (int64_t first = 0; first < m_nLongest; first += m_nPageSize)
        entries.push_back(std::to_string(first + 1));
    return entries;
}

bool CContinuousSheet::ChoosePage(int k)
{
    // The page must begin before the last sample: with 25,000,000 samples k = 2 starts at
    // 20,000,000 and passes, k = 3 is refused and leaves the current page alone.
    if (!m_bPaged || k < 0 || static_cast<int64_t>(k) * m_nPageSize >= m_nLongest)
        return false;
    m_nPageChoice = k;
    m_nPageStart = k * m_nPageSize;
    return true;
}

std::string CContinuousSheet::GetRowHeader(int row) const
{
    if (!m_bInitialized)
        return {};
    // Samples are numbered from 1 across pages: row 3 of page k = 1 reads 10000001.
    if (m_bPaged)
        return row >= 3 ? std::to_string(static_cast<int64_t>(m_nPageStart) + row - 2) : std::string();
    return row >= 2 ? std::to_string(row - 1) : std::string();
}

void CContinuousSheet::SampleText(size_t k, int64_t sample, bool valueColumn, std::string& out) const
{
    const CPar* var = m_pDoc->m_Continuous[k];
    const FragmentBounds bounds(*var);
    // Shorter variables end here, which leaves the text empty in the rows below their data.
    if (sample < 0 || sample >= bounds.Samples())
        return;
    char buffer[64];
    if (valueColumn) {
        std::snprintf(buffer, sizeof(buffer), "%.5f", var->RawToMV(var->m_Samples[static_cast<size_t>(sample)]));
        out = buffer;
        return;
    }
    double seconds = 0.0;
    // With as many fragments as samples, every sample has its own timestamp and needs no search.
    if (bounds.Samples() == bounds.Fragments()) {
        seconds = var->TicksToSeconds(var->m_Timestamps[static_cast<size_t>(sample)]);
    } else {
        // The fragment of the last answer usually holds the next sample too.
        int64_t f = m_LastFragment[k];
        // The remembered index is checked against the current bounds before use, since it may
        // belong to a distant row.
        if (f < 0 || f >= bounds.Fragments() || sample < bounds.Start(f) || sample >= bounds.End(f)) {
            // Finds the first fragment that starts after the sample; the one before it holds the
            // sample. With starts 0, 100 and 250, sample 120 ends at lo = 2, so f = 1 and the
            // offset into it is 20.
            int64_t lo = 0;
            int64_t hi = bounds.Fragments();
            while (lo < hi) {
                const int64_t mid = lo + (hi - lo) / 2;
                if (bounds.Start(mid) <= sample)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            f = lo - 1;
            if (f < 0 || !(var->m_Y > 0.0))
                return;
            m_LastFragment[k] = f;
        }
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values before the division.
        if (!(var->m_Y > 0.0))
            return;
        seconds = var->TicksToSeconds(var->m_Timestamps[static_cast<size_t>(f)]) +
                  static_cast<double>(sample - bounds.Start(f)) / var->m_Y;
    }
    std::snprintf(buffer, sizeof(buffer), "%.6f", seconds);
    out = buffer;
}

bool CContinuousSheet::GetCell(int row, int col, SheetCell& cell) const
{
    if (!m_bInitialized || row <= 0 || col <= 0 || col > m_nCols || row > m_nRows || !m_pDoc)
        return false;
    cell = SheetCell{};
    // The smaller count keeps k inside both lists if the document gained variables since the last
    // ComputeSize.
    const size_t c = std::min(m_pDoc->m_Continuous.size(), m_LastFragment.size());
    // Column of the first variable and the first sample row.
    const int first = m_bPaged ? 2 : 1;
    if (m_bPaged && col == 1) {
        if (row == 1) {
            cell.m_Text = "First Row\nIndex";
            cell.m_Background = m_LabelColor;
        } else if (row == 2) {
            const std::vector<std::string> entries = PageEntries();
            if (m_nPageChoice >= 0 && static_cast<size_t>(m_nPageChoice) < entries.size())
                cell.m_Text = entries[static_cast<size_t>(m_nPageChoice)];
        }
        return true;
    }
    if (col < first)
        return true;
    // Unpaged column 4 gives 3 / 2 = 1 with remainder 1, the values of the second variable; in the
    // paged layout that is column 5.
    const size_t k = static_cast<size_t>((col - first) / 2);
    const bool valueColumn = (col - first) % 2 == 1;
    if (k >= c)
        return true;
    const CPar* var = m_pDoc->m_Continuous[k];
    if (row == 1) {
        cell.m_Background = m_LabelColor;
        if (valueColumn) {
            cell.m_Text = var->m_Name;
            // The paged layout keeps the standard alignment.
            if (!m_bPaged)
                cell.m_Align = kAlignCenter;
        } else {
            cell.m_Text = var->m_Name + "\nTimestamp";
        }
        return true;
    }
    if (m_bPaged && row == 2)
        return true;
    // Unpaged row 2 is sample 0; paged, row 3 is the first sample of the page.
    const int64_t sample = static_cast<int64_t>(m_nPageStart) * m_bPaged + row - (m_bPaged ? 3 : 2);
    SampleText(k, sample, valueColumn, cell.m_Text);
    return true;
}
