#include "io/merge/MergeFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/DataFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/ReaderOptions.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"

namespace {

CQelDoc* g_MergedDocument = nullptr;
std::vector<std::string> g_LeftOut;

bool IsOnlinePath(const std::string& path)
{
    return path.ends_with("Plexon Server") || path.ends_with("Neuralynx Server");
}

std::string FileTitle(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool OrderMergeListByStartTime(std::vector<std::string>& files)
{
    std::vector<double> starts;
    for (const std::string& path : files) {
        CQelFileSource file;
        if (!file.Open(path)) {
            GetAppServices().ShowMessage("Unable to open file %s", path.c_str());
            return false;
        }
        uint8_t head[60] = {};
        const int64_t got = file.ReadAt(0, head, sizeof head);
        if (got < static_cast<int64_t>(sizeof head) || head[2] != 'h')
            return true;
        double start = 0.0;
        std::memcpy(&start, head + 20, sizeof start);
        starts.push_back(start);
    }
    std::vector<size_t> order(files.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return starts[a] < starts[b]; });
    std::vector<std::string> sorted;
    for (size_t i : order)
        sorted.push_back(files[i]);
    files = std::move(sorted);
    return true;
}

namespace {

void AddFileInterval(CQelDoc& doc, size_t position, int64_t start, int64_t end)
{
    auto var = std::make_unique<CPar>(FormatString("File%02d", static_cast<int>(position)).c_str(), PAR_INTERVALS);
    var->m_Value = doc.m_TimestampFrequency;
    var->m_Timestamps = {static_cast<int32_t>(start)};
    var->m_Ends = {static_cast<int32_t>(end)};
    doc.m_Intervals.push_back(var.release());
}

bool IsOwnAllFile(const CPar* var) { return var->m_Name == "AllFile"; }

// The largest tick a document's variables hold (fragment starts of continuous
// variables), or its end tick when that is larger.
int64_t LastTick(CQelDoc& doc)
{
    int64_t last = doc.m_EndTick;
    for (int kind = 0; kind < 7; ++kind) {
        for (const CPar* v : doc.GetKindList(kind)) {
            for (const std::vector<int32_t>* ticks : {&v->m_Timestamps, &v->m_Ends}) {
                if (ticks == &v->m_Ends && v->m_Type != PAR_INTERVALS)
                    continue;
                if (!ticks->empty())
                    last = std::max<int64_t>(last, *std::max_element(ticks->begin(), ticks->end()));
            }
        }
    }
    return last;
}

void Shift(std::vector<int32_t>& ticks, int64_t offset)
{
    if (offset == 0)
        return;
    for (int32_t& t : ticks)
        t = static_cast<int32_t>(t + offset);
}

template <class T>
void Append(std::vector<T>& to, const std::vector<T>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

bool SameFields(const CPar& a, const CPar& b)
{
    if (a.m_SubValues.size() != b.m_SubValues.size())
        return false;
    for (size_t i = 0; i < a.m_SubValues.size(); ++i)
        if (!a.m_SubValues[i] || !b.m_SubValues[i] || a.m_SubValues[i]->m_Name != b.m_SubValues[i]->m_Name)
            return false;
    return true;
}

// Whether a variable of the file may join the document's namesake.
bool CanJoin(int kind, const CPar& have, const CPar& add)
{
    switch (kind) {
    case 6: return SameFields(have, add);
    case 2: // waveforms: the samples must mean the same
        return have.m_Y == add.m_Y && have.m_PointsPerWave == add.m_PointsPerWave &&
               have.m_ADFactor == add.m_ADFactor && have.m_MVOffset == add.m_MVOffset;
    case 3: return have.m_Y == add.m_Y && have.m_ADFactor == add.m_ADFactor && have.m_MVOffset == add.m_MVOffset;
    default: return true;
    }
}

// Appends the file's (already shifted) data to the document's variable.
void Join(CPar& have, CPar& add)
{
    if (have.m_Type == PAR_CONTINUOUS) {
        const int32_t before = have.m_Ends.empty() ? 0 : have.m_Ends.back();
        if (!have.m_Ends.empty())
            have.m_Ends.pop_back();
        Append(have.m_Timestamps, add.m_Timestamps);
        for (size_t f = 0; f + 1 < add.m_Ends.size(); ++f)
            have.m_Ends.push_back(add.m_Ends[f] + before);
        Append(have.m_Samples, add.m_Samples);
        have.m_Ends.push_back(static_cast<int32_t>(have.m_Samples.size()));
        return;
    }
    Append(have.m_Timestamps, add.m_Timestamps);
    if (have.m_Type == PAR_INTERVALS)
        Append(have.m_Ends, add.m_Ends);
    if (have.m_Type == PAR_WAVEFORMS)
        Append(have.m_Samples, add.m_Samples);
    for (size_t i = 0; i < have.m_SubValues.size() && i < add.m_SubValues.size(); ++i)
        Append(have.m_SubValues[i]->m_Strings, add.m_SubValues[i]->m_Strings);
}

// A new variable of the document with the file variable's settings; the data
// move over, the file's document is closed afterwards.
CPar* TakeOver(CPar& add, const std::string& name, double frequency)
{
    CPar* var = add.Clone();
    var->m_Name = name;
    var->m_Value = frequency;
    var->m_Timestamps.swap(add.m_Timestamps);
    var->m_Ends.swap(add.m_Ends);
    var->m_Samples.swap(add.m_Samples);
    for (size_t i = 0; i < var->m_SubValues.size() && i < add.m_SubValues.size(); ++i)
        var->m_SubValues[i]->m_Strings.swap(add.m_SubValues[i]->m_Strings);
    return var;
}

class CNameSet {
public:
    explicit CNameSet(CQelDoc& doc)
    {
        for (int kind = 0; kind < 7; ++kind)
            for (const CPar* v : doc.GetKindList(kind))
                m_Names.insert(v->m_Name);
    }
    // The name, or the name with the first free number, as the document
    // makes names unique.
    std::string Unique(const std::string& name)
    {
        std::string unique = name;
        if (m_Names.count(unique)) {
            const std::string base = name.substr(0, 60);
            for (int k = 1; m_Names.count(unique = base + std::to_string(k)); ++k) {
            }
        }
        m_Names.insert(unique);
        return unique;
    }

private:
    std::unordered_set<std::string> m_Names;
};

// Moves every variable of the file into the document, kind by kind.
void MoveVariables(CQelDoc& doc, CQelDoc& file, int64_t shift, CNameSet& names)
{
    // Kind lists in the order of the merge: neurons, events, markers,
    // intervals, waveforms, continuous.
    for (int kind : {0, 1, 6, 4, 2, 3}) {
        ParList& mine = doc.GetKindList(kind);
        std::unordered_multimap<std::string, CPar*> byName;
        for (CPar* v : mine)
            byName.emplace(v->m_Name, v);
        for (CPar* add : file.GetKindList(kind)) {
            if (kind == 4 && IsOwnAllFile(add))
                continue;
            Shift(add->m_Timestamps, shift);
            if (kind == 4)
                Shift(add->m_Ends, shift);
            CPar* partner = nullptr;
            const auto range = byName.equal_range(add->m_Name);
            for (auto it = range.first; it != range.second && !partner; ++it)
                if (CanJoin(kind, *it->second, *add))
                    partner = it->second;
            if (partner)
                Join(*partner, *add);
            else
                mine.push_back(TakeOver(*add, names.Unique(add->m_Name), doc.m_TimestampFrequency));
        }
    }
}

} // namespace

CQelDoc* GetMergedDocument() { return g_MergedDocument; }
const std::vector<std::string>& GetMergeLeftOut() { return g_LeftOut; }
void ClearMergeLeftOut() { g_LeftOut.clear(); }
void SetMergedDocument(CQelDoc* doc) { g_MergedDocument = doc; }

int MergeFiles(CQelDoc& doc, const ImportOptions& options)
{
    IAppServices& app = GetAppServices();
    ParkReader(app, ReaderKind::None);
    std::vector<std::string> files = app.MergeFileList();
    // The list is used up whatever happens: a list left behind would merge
    // again into the next new document.
    app.MergeFileList().clear();
    g_LeftOut.clear();
    if (files.empty())
        return 0;
    const CMergeOptions& o = options.m_Merge;
    if (files.size() > 1 && UpperCase(files.front()).ends_with(".MAP") && o.m_MapSameTime == 1) {
        if (!OrderMergeListByStartTime(files))
            return 0;
    }
    if (IsOnlinePath(files.front())) {
        app.ShowMessage("Unable to merge %s: data of online servers cannot be merged.", files.front().c_str());
        SetMergedDocument(nullptr);
        return 0;
    }
    if (!doc.OnOpenDocument(files.front(), ReaderKind::None, options)) {
        SetMergedDocument(nullptr);
        return 0;
    }
    SetMergedDocument(&doc);
    const bool absolute = o.m_NoShift == 1 || (doc.m_ReadFromMapFile != 0 && o.m_MapSameTime == 1);
    AddFileInterval(doc, 1, absolute ? doc.m_StartTick : 0, doc.m_EndTick);
    constexpr int64_t kMaxTick = std::numeric_limits<int32_t>::max();
    // Past the largest tick the gap only has to be refused below, so it is
    // kept where the cast to 64 bits is sound.
    double gapTicks = std::isfinite(o.m_Gap) ? std::floor(o.m_Gap * doc.m_TimestampFrequency + 0.5) : 0.0;
    if (!(gapTicks > 0.0))
        gapTicks = 0.0;
    gapTicks = std::min(gapTicks, static_cast<double>(kMaxTick) + 1.0);
    CNameSet names(doc);

    size_t k = 2;
    for (; k <= files.size(); ++k) {
        const std::string& path = files[k - 1];
        if (IsOnlinePath(path)) {
            app.ShowMessage("Unable to merge %s: data of online servers cannot be merged.", path.c_str());
            g_LeftOut.push_back(path);
            continue;
        }
        auto file = std::make_unique<CQelDoc>();
        // A text import earlier in the merge may have reported a new default
        // frequency, which the application keeps only after the open.
        file->m_TimestampFrequency = options.DefaultFrequency();
        bool opened = false;
        try {
            opened = file->OnOpenDocument(path, ReaderKind::None, options) != 0;
        } catch (...) {
            // The reader's message on its way to a caller: the file is left
            // out all the same, and the caller learns which.
            g_LeftOut.push_back(path);
            throw;
        }
        if (!opened) {
            g_LeftOut.push_back(path);
            continue;
        }
        if (file->m_TimestampFrequency != doc.m_TimestampFrequency) {
            app.ShowMessage("Unable to merge files with different timestamp units.");
            break;
        }
        if (absolute && file->m_EndTick < doc.m_EndTick) {
            app.ShowMessage("Unable to merge file %s.\n\nThe file time range should be after\nthe time range of the "
                            "previous file.\n\nPlease make sure that the files you are merging\nare in correct order.",
                            FileTitle(path).c_str());
            break;
        }
        const int64_t offset = absolute ? int64_t{file->m_StartTick} : doc.m_EndTick + static_cast<int64_t>(gapTicks);
        const int64_t shift = absolute ? 0 : offset;
        const int64_t end = absolute ? int64_t{file->m_EndTick} : file->m_EndTick + offset + 1;
        // Shifted times must stay 32-bit ticks; check before anything moves.
        if (gapTicks > static_cast<double>(kMaxTick) || LastTick(*file) + shift > kMaxTick || end > kMaxTick) {
            app.ShowMessage("Unable to merge file %s.\n\nIts times, placed after the previous files, would pass the "
                            "largest time tick (2147483647).",
                            FileTitle(path).c_str());
            break;
        }
        int64_t samples = 0;
        for (const CPar* v : doc.m_Continuous)
            samples = std::max<int64_t>(samples, static_cast<int64_t>(v->m_Samples.size()));
        for (const CPar* v : file->m_Continuous)
            if (samples + static_cast<int64_t>(v->m_Samples.size()) > kMaxTick) {
                app.ShowMessage("Unable to merge file %s.\n\nA continuous variable would hold more samples than "
                                "Velmora can keep (2147483647).",
                                FileTitle(path).c_str());
                samples = -1;
                break;
            }
        if (samples < 0)
            break;
        AddFileInterval(doc, k, offset, end);
        MoveVariables(doc, *file, shift, names);
        doc.m_EndTick = static_cast<int32_t>(absolute ? int64_t{file->m_EndTick} : offset + file->m_EndTick);
    }
    // A merge that stopped at a file leaves it and the files after it out.
    for (; k <= files.size(); ++k)
        g_LeftOut.push_back(files[k - 1]);

    for (CPar* v : doc.m_Continuous) {
        v->JoinAdjacentFragments();
        v->UpdateSampleStats();
    }
    // The first file's "AllFile" stays: the list upkeep of the import
    // stretches it over the merged document's end.
    doc.FinishImport();
    return 1;
}
