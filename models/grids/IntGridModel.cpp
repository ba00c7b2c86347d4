#include "models/grids/IntGridModel.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "document/DocApp.h"
#include "document/Par.h"
#include "platform/Helpers.h"

namespace {

std::string SecondsText(double seconds)
{
    std::string text = FormatString("%.5f", seconds);
    TrimTrailingZeros(text);
    return text;
}

} // namespace

CIntGridModel::~CIntGridModel() { delete m_pIntervals; }

std::vector<int> CIntGridModel::ColumnWidths(int clientWidth) const
{
    const int w = std::max((clientWidth - 80) / 2 - 1, 20);
    return {60, w, w};
}

void CIntGridModel::Initialize(int epochMode)
{
    m_bEpochMode = epochMode;
    m_Cells.clear();
    SetGridSize(kRows, 2);
    m_ColumnHeaders = {epochMode ? "Epoch" : "Interval", "Start (seconds)", "End (seconds)"};
    SetColumnStyle(1, SheetCellKind::Edit, kAlignRight, kSheetWhite);
    SetColumnStyle(2, SheetCellKind::Edit, kAlignRight, kSheetWhite);
    delete m_pIntervals;
    m_pIntervals = new CPar("temp", PAR_INTERVALS);
    m_pIntervals->m_Value = m_dTimestampFrequency;
    m_pIntervals->m_Timestamps.assign(kRows, INT_MIN);
    m_pIntervals->m_Ends.assign(kRows, INT_MIN);
    if (epochMode) {
        for (size_t i = 0; m_pEpochs && i < m_pEpochs->m_SubValues.size() && i < kRows; ++i) {
            const CPar* epoch = m_pEpochs->m_SubValues[i];
            if (!epoch)
                continue;
            const int row = static_cast<int>(i) + 1;
            SetText(row, 1, SecondsText(m_pIntervals->TicksToSeconds(RoundToNearest(epoch->m_Low))));
            SetText(row, 2, SecondsText(m_pIntervals->TicksToSeconds(RoundToNearest(epoch->m_High))));
            m_pIntervals->m_Timestamps[i] = RoundToNearest(epoch->m_Low);
            m_pIntervals->m_Ends[i] = RoundToNearest(epoch->m_High);
        }
    } else {
        m_pIntervals->m_Timestamps[0] = 0;
        m_pIntervals->m_Ends[0] = m_pIntervals->SecondsToTicks(10.0);
        SetText(1, 1, "0.");
        SetText(1, 2, "10.");
    }
    m_nCurrentRow = 1;
    m_nCurrentCol = 1;
}

bool CIntGridModel::ValidateCell(int row, int col, const std::string& text, std::string& message)
{
    double seconds = 0.0;
    if (!CheckGridNumber(text, seconds, message))
        return false;
    if (m_pIntervals && row >= 1 && static_cast<size_t>(row) <= m_pIntervals->m_Timestamps.size()) {
        auto& ticks = col == 1 ? m_pIntervals->m_Timestamps : m_pIntervals->m_Ends;
        if (col == 1 || col == 2)
            ticks[static_cast<size_t>(row - 1)] = m_pIntervals->SecondsToTicks(seconds);
    }
    SetText(row, col, text);
    return true;
}

CPar* CIntGridModel::ReadIntervals()
{
    if (!m_pIntervals) {
        m_pIntervals = new CPar("temp", PAR_INTERVALS);
        m_pIntervals->m_Value = m_dTimestampFrequency;
    }
    const char* what = m_bEpochMode ? "epochs" : "intervals";
    std::vector<int32_t> starts;
    std::vector<int32_t> ends;
    for (int row = 1; row <= m_nRows; ++row) {
        const std::string& start = Text(row, 1);
        const std::string& end = Text(row, 2);
        if (start.empty() || end.empty())
            break;
        double values[2] = {0.0, 0.0};
        const std::string* texts[2] = {&start, &end};
        bool read = true;
        for (int c = 0; c < 2 && read; ++c)
            if (!ParseDoubleStrict(*texts[c], values[c]) || !std::isfinite(values[c])) {
                DocShowMessage(FormatString("Unable to convert %s to number (cell %d,%d).\nOnly the first %d %s are saved.",
                                            texts[c]->c_str(), row, c + 1, static_cast<int>(starts.size()), what));
                read = false;
            }
        if (!read)
            break;
        starts.push_back(m_pIntervals->SecondsToTicks(values[0]));
        ends.push_back(m_pIntervals->SecondsToTicks(values[1]));
    }
    if (!m_bEpochMode) {
        for (size_t k = 0; k < starts.size(); ++k) {
            std::string message;
            if (ends[k] < starts[k])
                message = FormatString("The interval in row %d ends before it starts.\nOnly the first %d intervals are saved.",
                                       static_cast<int>(k) + 1, static_cast<int>(k));
            else if (k > 0 && starts[k] < ends[k - 1])
                message = FormatString("Overlapped intervals are not supported.\nOnly the first %d intervals are saved.",
                                       static_cast<int>(k));
            if (!message.empty()) {
                DocShowMessage(message);
                starts.resize(k);
                ends.resize(k);
                break;
            }
        }
    }
    m_pIntervals->m_Timestamps = std::move(starts);
    m_pIntervals->m_Ends = std::move(ends);
    CPar* result = m_pIntervals;
    m_pIntervals = nullptr;
    return result;
}
