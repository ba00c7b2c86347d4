/*
 * Converts document variables into named, column-by-column matrices for a Matlab workspace, and
 * turns workspace matrices back into timestamp or continuous variables. Sending builds up to three
 * matrices per variable in reusable buffers and hands them to the engine; times go out as ticks
 * divided by the document's frequency. Receiving goes the other way: a listing command leaves the
 * matrix names as character codes, the chosen matrices are fetched by name, and the new variables
 * join the document's kind lists before FinishImport runs. The installed engine and documents
 * interfaces are plain global pointers, null until set.
 */
#include "io/matlab/MatlabData.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/Par.h"
#include "document/ParData.h"
#include "document/QelDoc.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Neither pointer is owned here: the setters replace it without deleting the previous object, so
// whoever installs one must keep it alive while it is installed.
IMatlabEngine* g_Engine = nullptr;
IMatlabDocuments* g_Documents = nullptr;

// The next matrix of out, reusing the buffer an earlier send left there.
CMatlabMatrix& Matrix(std::vector<CMatlabMatrix>& out, std::size_t& used, const std::string& name, int rows,
                      int columns) {
    if (used == out.size())
        out.emplace_back();
    CMatlabMatrix& m = out[used++];
    m.m_Name = name;
    m.m_Rows = rows;
    m.m_Columns = columns;
    // clear keeps the capacity, so reserve allocates only when this matrix outgrows the slot's
    // buffer. Both factors are widened before multiplying, as rows times columns may pass the
    // range of int.
    m.m_Data.clear();
    m.m_Data.reserve(std::size_t(rows) * std::size_t(columns));
    return m;
}

} // namespace

IMatlabEngine* GetMatlabEngine() { return g_Engine; }
void SetMatlabEngine(IMatlabEngine* engine) { g_Engine = engine; }
IMatlabDocuments* GetMatlabDocuments() { return g_Documents; }
void SetMatlabDocuments(IMatlabDocuments* documents) { g_Documents = documents; }

// Adding 0 turns the text into doubles, the only form GetMatrix can read back. Variables a and bc
// give "|a|bc|", that is 124 97 124 98 99 124; a workspace without doubles gives the single code
// 124. The helper variables are cleared, but n_1 must stay until it has been fetched.
const char* const kMatlabListCommand =
    "n_0=whos;n_s=size(n_0);n_1='';for n_i=1:n_s(1) if strcmp(n_0(n_i).class,'double')==1 n_1=[n_1 '|' "
    "n_0(n_i).name];end;end;n_1=[n_1 '|'];n_1=n_1+0;clear n_0 n_s n_i;";

void BuildMatlabSendMatrices(const CPar& var, double timestampFrequency, std::vector<std::string>& badMarkerTexts,
                             std::vector<CMatlabMatrix>& out) {
    std::size_t used = 0;
    out.reserve(3); // a variable sends at most three: the references below stay valid
    const auto seconds = [&](int32_t ticks) { return double(ticks) / timestampFrequency; };
    const int n = int(var.m_Timestamps.size());
    switch (var.m_Type) {
    case PAR_TIMESTAMPS: {
        if (n == 0)
            break;
        // Times fill the first column and each marker field one more, so 4 timestamps with 2
        // fields make a 4 x 3 matrix.
        const int fields = var.CheckMarkerFields();
        CMatlabMatrix& m = Matrix(out, used, var.m_Name, n, fields + 1);
        for (int32_t t : var.m_Timestamps)
            m.m_Data.push_back(seconds(t));
        for (int j = 0; j < fields; ++j)
            for (const std::string& text : var.m_SubValues[std::size_t(j)]->m_Strings) {
                double value = kNaN;
                if (!ParseDoubleStrict(text, value)) {
                    // Set again because the failed parse may have changed value. The NaN is still
                    // pushed, which keeps the later entries of the column on their own rows.
                    value = kNaN;
                    badMarkerTexts.push_back(text);
                }
                m.m_Data.push_back(value);
            }
        break;
    }
    case PAR_INTERVALS: {
        if (n == 0)
            break;
        CMatlabMatrix& m = Matrix(out, used, var.m_Name, n, 2);
        for (int32_t t : var.m_Timestamps)
            m.m_Data.push_back(seconds(t));
        // An interval without a stored end gets NaN, so the second column still has n rows.
        for (int i = 0; i < n; ++i)
            m.m_Data.push_back(i < int(var.m_Ends.size()) ? seconds(var.m_Ends[std::size_t(i)]) : kNaN);
        break;
    }
    case PAR_WAVEFORMS: {
        const int points = var.m_PointsPerWave;
        if (n == 0 || points <= 0)
            break;
        // One wave per column: the inner loop runs over the points because the data are laid out
        // column by column.
        CMatlabMatrix& m = Matrix(out, used, var.m_Name, points, n);
        for (int k = 0; k < n; ++k)
            for (int p = 0; p < points; ++p)
                m.m_Data.push_back(var.GetWaveValue(k, p));
        CMatlabMatrix& stamps = Matrix(out, used, var.m_Name + "_ts", 1, n);
        for (int32_t t : var.m_Timestamps)
            stamps.m_Data.push_back(seconds(t));
        break;
    }
    case PAR_POPVECTOR: {
        if (var.m_Values.empty())
            break;
        CMatlabMatrix& m = Matrix(out, used, var.m_Name, int(var.m_Values.size()), 1);
        m.m_Data = var.m_Values;
        break;
    }
    case PAR_CONTINUOUS: {
        if (var.m_Samples.empty())
            break;
        CMatlabMatrix& m = Matrix(out, used, var.m_Name, int(var.m_Samples.size()), 1);
        for (int16_t s : var.m_Samples)
            m.m_Data.push_back(var.RawToMV(s));
        const pardata::FragmentBounds bounds(var);
        // starts is still used after indexes has been added, which is sound only because of the
        // reserve at the top.
        CMatlabMatrix& starts = Matrix(out, used, var.m_Name + "_ts", n, 1);
        CMatlabMatrix& indexes = Matrix(out, used, var.m_Name + "_ind", n, 1);
        for (int f = 0; f < n; ++f) {
            starts.m_Data.push_back(seconds(var.m_Timestamps[std::size_t(f)]));
            // Matlab counts from 1, so a fragment that begins at sample 0 is sent as index 1.
            indexes.m_Data.push_back(double(bounds.Start(f) + 1));
        }
        break;
    }
    default:
        break;
    }
    // Drops matrices left from an earlier, larger send; a variable with no data therefore leaves
    // out empty instead of sending old matrices again.
    out.resize(used);
}

std::vector<CMatlabMatrix> BuildMatlabSendMatrices(const CPar& var, double timestampFrequency,
                                                   std::vector<std::string>& badMarkerTexts) {
    std::vector<CMatlabMatrix> out;
    BuildMatlabSendMatrices(var, timestampFrequency, badMarkerTexts, out);
    return out;
}

void SendSelectedVarsToMatlab(CQelDoc& doc, IMatlabEngine& engine) {
    // The matrices' buffers stay for the next send: a large variable then
    // costs no fresh memory (and its page faults) each time.
    static std::vector<CMatlabMatrix> matrices;
    std::string problems;
    for (int i = 0; i < doc.GetSelectedVarCount(); ++i) {
        const CPar* var = doc.GetSelectedVar(i);
        if (!var)
            continue;
        std::vector<std::string> bad;
        BuildMatlabSendMatrices(*var, doc.GetTimestampFrequency(), bad, matrices);
        for (const CMatlabMatrix& m : matrices)
            engine.PutMatrix(m.m_Rows, m.m_Columns, m.m_Data.data(), m.m_Name);
        for (const std::string& text : bad) {
            if (problems.empty())
                problems = "Velmora encountered problems when sending data to Matlab:\r\n\r\n";
            // The length is tested before appending, so the text may pass 1024 by one entry;
            // further bad values are still sent as NaN but not listed.
            if (problems.size() < 1024)
                problems += FormatString("%s: Unable to convert marker value '%s' to number. NaN is sent to Matlab.\r\n",
                                         var->m_Name.c_str(), text.c_str());
        }
    }
    if (!problems.empty())
        ShowMessage("%s", problems.c_str());
}

std::vector<std::string> ParseMatlabNameList(int rows, int columns, const std::vector<double>& values) {
    std::vector<std::string> names;
    const std::size_t count = std::size_t(std::max(rows, 0)) * std::size_t(std::max(columns, 0));
    // Accepts only a row or column of at least two codes that starts with '|'. The lone 124 of an
    // empty listing fails the count test and yields no names.
    if ((rows != 1 && columns != 1) || count < 2 || values.size() < count || RoundToNearest(values[0]) != '|')
        return names;
    std::string current;
    // Starts after the leading '|', and each later '|' closes a name: 124 97 124 98 99 124 gives
    // "a", then "bc". Characters after the last '|' are dropped.
    for (std::size_t i = 1; i < count; ++i) {
        const int code = RoundToNearest(values[i]);
        if (code == '|') {
            names.push_back(current);
            current.clear();
        } else {
            current += char(code);
        }
    }
    return names;
}

std::vector<std::string> ListMatlabMatrices(IMatlabEngine& engine) {
    engine.Execute(kMatlabListCommand);
    int rows = 0, columns = 0;
    std::vector<double> values;
    std::vector<std::string> names;
    if (engine.GetMatrix(rows, columns, values, "n_1", nullptr))
        names = ParseMatlabNameList(rows, columns, values);
    // Runs even when the fetch failed, so the listing does not linger in the user's workspace.
    engine.Execute("clear n_1;");
    if (names.empty())
        ShowMessage("Matlab workspace contains no matrices.\nPlease load or generate some data in Matlab and try again.");
    return names;
}

bool MatlabTimeToTick(double frequency, double seconds, int32_t& tick) {
    // TimeToTick takes the time first and the frequency second, the reverse of this function's
    // parameters.
    return TimeToTick(seconds, frequency, tick);
}

CPar* MakeTimestampVarFromMatlab(CQelDoc& doc, const std::string& name, const std::vector<double>& values,
                                 int* leftOut) {
    auto* var = new CPar(doc.MakeUniqueName(name).c_str(), doc.GetTimestampFrequency(), 0);
    var->m_Timestamps.reserve(values.size());
    for (double seconds : values) {
        int32_t tick = 0;
        if (MatlabTimeToTick(doc.m_TimestampFrequency, seconds, tick))
            var->m_Timestamps.push_back(tick);
    }
    // Rejected values are not replaced, so the variable can be shorter than the matrix, or even
    // empty: 5 values with one NaN and one negative leave 3 ticks and report 2.
    if (leftOut)
        *leftOut = static_cast<int>(values.size() - var->m_Timestamps.size());
    return var;
}

std::string MatlabLeftOutText(const std::string& name, int leftOut, int count) {
    return FormatString("%d of the %d values of '%s' are not times of the document (not a number, infinite, "
                        "negative or past its last tick) and were left out.",
                        leftOut, count, name.c_str());
}

void GetTimestampVarsFromMatlab(CQelDoc& doc, IMatlabEngine& engine, const std::vector<std::string>& names,
                                int target) {
    for (const std::string& name : names) {
        int rows = 0, columns = 0;
        std::vector<double> values;
        std::string error;
        if (!engine.GetMatrix(rows, columns, values, name, &error)) {
            ShowMessage("%s", error.c_str());
            continue;
        }
        // A 1 x 1 matrix passes as a single timestamp.
        if ((rows != 1 && columns != 1) || values.empty()) {
            ShowMessage("Matrix '%s' is not 1xN or Nx1 matrix.\r\n", name.c_str());
            continue;
        }
        int leftOut = 0;
        doc.GetKindList(target == 1 ? 1 : 0).push_back(MakeTimestampVarFromMatlab(doc, name, values, &leftOut));
        if (leftOut > 0)
            ShowMessage("%s", MatlabLeftOutText(name, leftOut, int(values.size())).c_str());
    }
    // Called once after the whole list, also when some or all names failed.
    doc.FinishImport();
}

double MatlabColumnScale(const double* values, int count) {
    double low = 0, high = 0, fraction = 0;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        const double v = values[i];
        if (!std::isfinite(v))
            continue; // stored as 0
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
        // floor rounds down, so the fraction lies between 0 and 1 for negative values too: -0.25
        // counts as 0.75.
        fraction = std::max(fraction, v - std::floor(v));
    }
    const double h = std::max(std::fabs(low), std::fabs(high));
    // The bounds are exclusive. {-3, 10} has magnitude 10 and no fraction, so it keeps scale 1;
    // {0.5, -2} is scaled by 32767 / 2 = 16383.5, and a column whose largest magnitude is 1 by
    // 32767.
    if (h == 0 || (h > 1 && h < 32767 && fraction < 1e-8))
        return 1;
    return 32767 / h;
}

int AddContVarsFromMatlab(CQelDoc& doc, const std::string& name, int rows, int columns,
                          const std::vector<double>& values, double first, double step) {
    // Written as !(step > 0) so that a NaN step is refused too. Nothing is added then, and the
    // result 0 looks the same as a clean import.
    if (rows < 1 || columns < 1 || values.size() < std::size_t(rows) * std::size_t(columns) || !(step > 0))
        return 0;
    int notFinite = 0;
    for (int c = 0; c < columns; ++c) {
        const double* column = values.data() + std::size_t(c) * std::size_t(rows);
        const double k = MatlabColumnScale(column, rows);
        auto* var = new CPar(doc.MakeUniqueName(FormatString("%s_%02d", name.c_str(), c + 1)).c_str(), PAR_CONTINUOUS);
        var->m_Value = doc.GetTimestampFrequency();
        var->SetSamplingRate(1 / step);
        var->m_Timestamps = {doc.SecondsToTicks(first)};
        // The whole column is one fragment: it starts at sample 0, and the last entry of m_Ends is
        // the total sample count.
        var->m_Ends = {0, rows};
        var->m_Samples.resize(std::size_t(rows));
        for (int i = 0; i < rows; ++i) {
            const bool finite = std::isfinite(column[i]);
            notFinite += finite ? 0 : 1;
            // The product can round to slightly beyond 32767, which would not fit the 16-bit cast,
            // hence the clamp. The cast cuts toward zero: with k = 16383.5, 0.5 becomes 8191.75
            // and is stored as 8191.
            const double v = finite ? std::clamp(column[i] * k, -32767.0, 32767.0) : 0.0;
            var->m_Samples[std::size_t(i)] = int16_t(v);
        }
        // The inverse of the scale, so that raw samples times this factor give back the matrix
        // values, up to the truncation.
        var->m_ADFactor = 1 / k;
        var->m_MVOffset = 0;
        doc.GetKindList(3).push_back(var);
    }
    doc.FinishImport();
    return notFinite;
}
