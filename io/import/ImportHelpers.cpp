/*
 * Gathers the services that readers of foreign files share. Problem text grows through
 * AddProblemLine, which the timestamp and overlap messages also use, so one length limit covers
 * them. A CImportProgress clears the application's cancel flag when constructed and polls it on
 * later calls, so it has to exist before the loop whose cancellation it reports.
 * ReportImportException is the last step of a failed read: it rethrows, reports under the reader's
 * heading, or shows a general notice.
 */
#include "io/import/ImportHelpers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <new>
#include <system_error>

#include "document/DataFile.h"
#include "document/Par.h"
#include "io/BinaryReader.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

bool IsNevFile(const std::string& path)
{
    if (!UpperCase(path).ends_with(".NEV"))
        return false;
    CQelFileSource file;
    if (!file.Open(path) || file.Size() <= 8)
        return false;
    char magic[8];
    if (file.ReadAt(0, magic, 8) != 8)
        return false;
    const std::string mark(magic, 8);
    return mark == "NEURALEV" || mark == "BREVENTS";
}

std::string LabelToVariableName(const std::string& label)
{
    std::string name;
    name.reserve(label.size());
    for (char c : label) {
        if (c == ' ' || c == ':' || c == '#')
            continue;
        // Only ASCII letters and digits: bytes of other letters are not
        // valid in a variable name.
        const unsigned char u = static_cast<unsigned char>(c);
        // std::isalnum is undefined for negative values, hence the unsigned copy and the test
        // below 128. "sig 01-a#" becomes "sig01_a".
        name += (u < 128 && std::isalnum(u)) ? c : '_';
    }
    return name;
}

void AddProblemLine(std::string& problems, const std::string& line)
{
    // Tested before and after appending: the line that crosses the limit is kept whole and the
    // closing text follows once. At 7990 characters a 20-character line gives 8010 and then the
    // closing text; later calls return here.
    if (problems.size() > kImportProblemLimit)
        return;
    problems += line;
    if (problems.size() > kImportProblemLimit)
        problems += "More errors during file import...";
}

void AddTimestampOverflowError(std::string& problems, int channel, int64_t position)
{
    AddProblemLine(problems, FormatString("Timestamp for channel %d at file position %lld exceeds 2147483647 and "
                                          "cannot be imported\r\n",
                                          channel, static_cast<long long>(position)));
}

// ---------------------------------------------------------------------------

CImportProgress::CImportProgress(const std::string& text) : m_Throttle(text, 200)
{
    // A flag still set from an earlier cancelled import would make the first Update return false.
    GetAppServices().SetCancelFlag(0);
}

CImportProgress::~CImportProgress() { End(); }

bool CImportProgress::Update(int percent)
{
    m_Throttle.Update(percent);
    return !Cancelled();
}

bool CImportProgress::Cancelled() const { return GetAppServices().GetCancelFlag() != 0; }

void CImportProgress::End() { m_Throttle.End(); }

int ReportImportException(const std::exception& e, const std::string& heading, const std::string& path)
{
    // A message already on its way to an automation caller is the reader's
    // own reason: it goes on as it is.
    if (dynamic_cast<const CCallerMessage*>(&e))
        throw;
    if (dynamic_cast<const CBinaryReadError*>(&e) || dynamic_cast<const std::bad_alloc*>(&e) ||
        dynamic_cast<const std::length_error*>(&e) || dynamic_cast<const std::system_error*>(&e) ||
        dynamic_cast<const CDataFileError*>(&e)) {
        CErrorReporting().ReportException(heading.c_str(), e);
        return 0;
    }
    GetAppServices().ShowMessage("Velmora encountered an exception while importing file %s.\n\n"
                                 "It is recommended that you save your work and restart Velmora.",
                                 path.c_str());
    return 0;
}

namespace {

// The first fragment that begins more than half a sample (and more than a
// tick: two timestamps rounded to whole ticks may lie a tick apart) before
// the end of the fragments before it; -1 when none does or there is no
// sampling rate.
int FirstOverlappingFragment(const CPar& var)
{
    // Infinity and NaN from this division are rejected by the next test, so the arithmetic below
    // works with a finite positive step.
    const double ticksPerSample = var.m_Value / var.m_Y;
    if (var.m_Type != PAR_CONTINUOUS || !(ticksPerSample > 0.0) || !std::isfinite(ticksPerSample))
        return -1;
    const size_t fragments = std::min(var.m_Timestamps.size(), var.m_Ends.size());
    // m_Ends[f] serves as the index of the first sample of fragment f. Past the last fragment the
    // sample count stands in, so start(f + 1) - start(f) is a fragment's length; clamping keeps
    // every index within the samples.
    auto start = [&](size_t f) {
        return f < fragments ? std::clamp<int64_t>(var.m_Ends[f], 0, static_cast<int64_t>(var.m_Samples.size()))
                             : static_cast<int64_t>(var.m_Samples.size());
    };
    // At 40 ticks per sample the allowance is 20 ticks; at 1.5 it is 1 tick, not 0.75.
    const double allowed = std::max(ticksPerSample / 2.0, 1.0);
    double end = 0.0;
    for (size_t f = 0; f < fragments; ++f) {
        const double stamp = var.m_Timestamps[f];
        // With 40 ticks per sample, 100 samples from tick 1000 end at 5000: a next stamp of 4980
        // passes, 4979 is reported.
        if (f > 0 && stamp + allowed < end)
            return static_cast<int>(f);
        const double count = static_cast<double>(std::max<int64_t>(start(f + 1) - start(f), 0));
        // The furthest end so far is kept, so a short fragment starting within the allowance
        // cannot pull it back.
        end = f == 0 ? stamp + count * ticksPerSample : std::max(end, stamp + count * ticksPerSample);
    }
    return -1;
}

} // namespace

void AddOverlappingFragmentNotes(const std::vector<CPar*>& continuous, std::string& notes)
{
    for (const CPar* var : continuous) {
        const int f = FirstOverlappingFragment(*var);
        if (f < 0)
            continue;
        AddProblemLine(notes, FormatString("\nThe fragments of channel %s overlap from tick %d on: its timestamps go "
                                           "back.",
                                           var->m_Name.c_str(), var->m_Timestamps[static_cast<size_t>(f)]));
    }
}
