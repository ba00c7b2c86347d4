/*
 * Turns analysis results into the matrix, axis ranges and Z range of a 3D view. The type's scene
 * shape picks the path: a stack takes one row from each result starting at the first shown, a
 * matrix type takes the columns of a single result, and other types come back shown but without a
 * matrix. Both paths allocate, fill, and then meet at the border copy and the value range. An
 * early return leaves m_Built false.
 */
#include "graphics/SceneData.h"

#include "analyses/AnalysisDescriptors.h"
#include "document/Par.h"

#include <algorithm>

bool IsSceneStackType(int type)
{
    return DescribeAnalysis(type).m_Scene == SceneShape::Stack;
}

bool IsSceneMatrixType(int type)
{
    return DescribeAnalysis(type).m_Scene == SceneShape::Matrix;
}

namespace {

const CPar* SubValue(const CPar* r, size_t k)
{
    // A missing result or sub-value gives null, which SubNumber turns into 0.0 and Length into 0.
    return r && k < r->m_SubValues.size() ? r->m_SubValues[k] : nullptr;
}

double SubNumber(const CPar* r, size_t k)
{
    const CPar* p = SubValue(r, k);
    return p ? p->GetDouble() : 0.0;
}

// The columns of a list sub-value (the data of a matrix result).
std::vector<const CPar*> Columns(const CPar* r)
{
    std::vector<const CPar*> columns;
    if (const CPar* data = SubValue(r, 0))
        for (const CPar* c : data->m_SubValues)
            columns.push_back(c);
    return columns;
}

size_t Length(const CPar* column) { return column ? column->m_Values.size() : 0; }

bool Allocate(SceneHistogramData& d, int nx, int ny)
{
    if (d.m_Source.Allocate(nx, ny))
        return true;
    d.m_Error = MatrixAllocationMessage(nx, ny);
    return false;
}

} // namespace

SceneHistogramData BuildSceneHistogramData(int type, const std::vector<CPar*>& results, int first,
                                           int& clickedOffset, int variations)
{
    SceneHistogramData d;
    const int n = static_cast<int>(results.size());
    if (!IsSceneStackType(type) && !IsSceneMatrixType(type)) {
        d.m_Shown = true;
        return d;
    }
    if (first < 0 || first >= n)
        return d;

    if (IsSceneStackType(type)) {
        const CPar* head = results[static_cast<size_t>(first)];
        const int rows = n - first;
        // The first shown result sets the bin count for all rows: at 100 bins, a row of 80 keeps
        // zeros in its last 20 and a longer one is cut.
        const int bins = static_cast<int>(Length(SubValue(head, 0)));
        if (bins == 0)
            return d;
        if (!Allocate(d, rows, bins))
            return d;
        for (int k = 0; k < rows && k < kSceneMaxNames; ++k) {
            const CPar* r = results[static_cast<size_t>(first + k)];
            // A null result still gets an empty name, which keeps names and rows aligned. Rows
            // past kSceneMaxNames are filled but not named.
            d.m_Names.push_back(r ? r->m_Name.substr(0, kSceneNameLength) : std::string());
        }
        d.m_XMin = d.m_XMax = 0.0;
        d.m_YMin = SubNumber(head, 1);
        d.m_YMax = SubNumber(head, 2);
        for (int k = 0; k < rows; ++k) {
            const CPar* column = SubValue(results[static_cast<size_t>(first + k)], 0);
            const int len = std::min(bins, static_cast<int>(Length(column)));
            double mean = 0.0;
            double sd = 1.0;
            if (variations && column) {
                mean = column->GetVectorMean();
                sd = column->GetVectorStdDev();
                if (sd == 0.0)
                    sd = 1.0;
            }
            for (int b = 0; b < len; ++b) {
                const double v = column->m_Values[static_cast<size_t>(b)];
                d.m_Source.At(k, b) = variations ? (v - mean) / sd : v;
            }
        }
    } else {
        int offset = clickedOffset;
        // The offset counts from first, so with first = 2 and 5 results an offset of 3 is out of
        // range and falls back to 0.
        if (offset == -1 || first + offset >= n || offset < 0)
            offset = 0;
        clickedOffset = -1;
        const CPar* r = results[static_cast<size_t>(first + offset)];
        const std::vector<const CPar*> columns = Columns(r);
        if (AnalysisTypeFromNumber(type) == AnalysisType::JointPsth) {
            const int len = columns.empty() ? 0 : static_cast<int>(Length(columns[0]));
            if (len == 0)
                return d;
            if (!Allocate(d, len, len))
                return d;
            // The matrix is square, with its side taken from the first column. Column numbers run
            // along Y here, the other way round from the branch below.
            for (int i = 0; i < len && i < static_cast<int>(columns.size()); ++i) {
                const int m = std::min(len, static_cast<int>(Length(columns[static_cast<size_t>(i)])));
                for (int j = 0; j < m; ++j)
                    d.m_Source.At(j, i) = columns[static_cast<size_t>(i)]->m_Values[static_cast<size_t>(j)];
            }
            d.m_XMin = d.m_YMin = SubNumber(r, 1);
            d.m_XMax = d.m_YMax = SubNumber(r, 2);
        } else {
            const int count = static_cast<int>(columns.size());
            const int len = count == 0 ? 0 : static_cast<int>(Length(columns[0]));
            if (len == 0)
                return d;
            if (!Allocate(d, count, len))
                return d;
            for (int i = 0; i < count; ++i) {
                const int m = std::min(len, static_cast<int>(Length(columns[static_cast<size_t>(i)])));
                for (int j = 0; j < m; ++j)
                    d.m_Source.At(i, j) = columns[static_cast<size_t>(i)]->m_Values[static_cast<size_t>(j)];
            }
            const bool spectrogram = DescribeAnalysis(type).m_Drawing == GraphDrawing::SpectrogramMatrix;
            const double lo = r ? r->m_Low : 0.0;
            const double hi = r ? r->m_High : 1.0;
            // A spectrogram has the result's low and high on Y and sub-values 1 and 2 on X; other
            // matrices swap the two.
            d.m_XMin = spectrogram ? SubNumber(r, 1) : lo;
            d.m_XMax = spectrogram ? SubNumber(r, 2) : hi;
            d.m_YMin = spectrogram ? lo : SubNumber(r, 1);
            d.m_YMax = spectrogram ? hi : SubNumber(r, 2);
        }
    }
    // Has to follow the filling, since the border repeats the last filled cells.
    d.m_Source.CopyBorder();
    d.m_Source.ValueRange(d.m_ZMin, d.m_ZMax);
    d.m_Built = true;
    d.m_Shown = true;
    return d;
}
