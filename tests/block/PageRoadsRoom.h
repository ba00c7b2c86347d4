// The room table's walk, shared by the room test (tests/block/
// PageRoadsRoomTest.cpp, a sample of cells) and the table tool
// (tools/room_table.cpp, every room of every cell). Every road that
// replaces a page, in memory groups from where the page first computes to
// where the bigger page computes with room to spare: the road computes, or
// the page before comes back byte for byte with a status that says so, and
// nothing is ended by the kernel. Three real pages over the size a page is
// always kept at, each with a bigger page:
//   a rate histogram of 9.6 MB (1,200,000 bins of 0.05 ms over 60 s),
//     the bigger one over 120 s;
//   trial bin counts of 32 neurons around 99 events (300 bins of 1 ms; 30 MB
//     in memory, most of it the results themselves, not their arrays),
//     the bigger one of 600 bins;
//   a spectrogram of 4000 shifts of 256 values (13 MB in memory), the
//     bigger one of 5600.
// Each road runs with the run's folders where a user's system may have
// them: the temporary folder on a disk; in memory (a tmpfs /tmp) with the
// user's cache folder on a disk, where the page and the undo snapshots go
// to the cache folder and the page is kept as on a disk; and in memory with
// no disk folder at all, where the page is let go and the snapshots take
// memory, counted in the group as a container counts them: there the window
// may be emptied, but only with a status that says so.
// A cell (a page, a road, a folder) walks the rooms it names, as MB over
// the page's floor; a cell that names none walks every room of the band in
// 2 MB steps, checks the top of the band, and for a recalculation of the
// same page prints, in a roomy group and in the tightest one where it
// computes, its peak and CPU time in five rounds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterNames.h"
#include "block/BlockWindow.h"
#include "platform/MemoryPolicy.h"
#include "tests/block/BlockFixture.h"
#include "tests/block/FakeBlockWindow.h"
#include "platform/PrivateFolder.h"
#include "tests/support/MemoryGroupChild.h"
#include "tests/support/RoomForSnapshots.h"

namespace RoomTable {

using namespace ParamName;

// One analysis's page: its settings, the parameter that makes the page
// bigger, and a parameter value it refuses.
struct PageKind {
    const char* name;
    AnalysisType type;
    ParameterName size;
    double page;
    double bigger;
    ParameterName refusedParameter;
    double valid;
    double refused;
    // The groups above the page's floor the table walks: up to where the
    // bigger page computes with room to spare.
    int64_t spanMB;
    // About what the page's snapshot file holds.
    int64_t snapshotMB;
};

constexpr int kTrialNeurons = 32;
// The signal's sampling rate, the fixture's timestamp frequency.
constexpr double kSignalRate = 20000.0;
constexpr int kSignalSamples = 1500000;
// Where each page first computes in the builds here: where the search for
// the floor starts.
constexpr int64_t kSeenFloorMB = 67;

const PageKind kRate{"Rate", AnalysisType::RateHistogram, kXMaxSec, 60.0, 120.0, kBinSec, 0.00005, 0.00002, 40, 10};
const PageKind kTrialBins{"TrialBinCounts", AnalysisType::TrialBinCounts, kXMaxSec, 0.15, 0.45, kBinSec, 0.001,
                          0.00002, 100, 14};
const PageKind kSpectrogram{"Spectrogram", AnalysisType::Spectrogram, kSpectrogramNumberOfShifts, 4000.0, 5600.0,
                            kShiftSec, 256.5 / kSignalRate, 0.0, 50, 13};

// Where the run's temporary folder lives.
enum class Folders {
    Disk,           // on a disk
    MemoryWithDisk, // in memory, with the user's cache folder on a disk
    MemoryOnly,     // in memory, and no disk folder to be had
    CacheReadOnly,  // in memory, and the cache folder cannot be made (a
                    // read-only folder, or one under a file)
    CacheNearlyFull, // in memory, with the cache folder on a small disk
                     // whose room holds a snapshot of the page, but not the
                     // page a second time
};

// A read-only folder on a disk for the cache (a read-only mount), and the
// folder of a small disk of its own for the nearly full one: named by
// these variables, made by whoever runs the table (they need root); the
// read-only kind falls back to a folder that cannot be made (under a
// file), the nearly full one is skipped without its disk.
inline std::string FolderFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

enum class Road {
    SamePage,      // F5, nothing changed
    BiggerPage,    // F5 with the parameter that makes the page bigger
    FirstChange,   // the same as the grid applies it, the window's first change
    Undo,          // back to the page from the bigger one
    Redo,          // the bigger page again after an undo
    Template,      // a template of the bigger page
    OtherAnalysis, // another block applied in the window
    InvalidParameter, // F5 after a parameter the analysis refuses
    EscAtStart,    // Esc at the bigger page's first look for keys
    EscInMiddle,   // at its middle one
    EscAtEnd,      // at its last one
    PageAlone,     // the page itself and nothing after (the floor's probe)
};

// What a child reports.
enum Code : int {
    kComputed = 0,     // the road's page
    kPageBack = 1,     // the page before, as it was, with its status
    kPageLost = 2,     // the page before is not as it was
    kWrongStatus = 3,  // the status does not say what the window holds
    kNoFirstPage = 4,  // the page itself did not compute
    kEmptiedSaid = 5,  // the window emptied (no disk folder kept the page), and the status says so
    kSilent = 6,       // an undo or redo that did nothing, and nothing said why
    kLooks = 10,       // and the count of looks for keys (EscAtStart at 0)
};

// A block's undo snapshots on for as long as this lives, with room assumed
// for them; their files go with it, so nothing is left behind.
class CSnapshotsOn {
public:
    explicit CSnapshotsOn(CBlock& block, bool realDisk = false) : m_Block(block)
    {
        block.m_SnapshotsEnabled = 1;
        if (!realDisk)
            AssumeRoomForSnapshots(block);
    }
    ~CSnapshotsOn() { m_Block.DeleteUndoFiles(); }
    CSnapshotsOn(const CSnapshotsOn&) = delete;
    CSnapshotsOn& operator=(const CSnapshotsOn&) = delete;

private:
    CBlock& m_Block;
};

inline const char* Mark(int code)
{
    switch (code) {
    case kComputed:
        return "+";
    case kPageBack:
        return "A";
    case kPageLost:
        return "LOST";
    case kWrongStatus:
        return "STATUS";
    case kNoFirstPage:
        return ".";
    case kEmptiedSaid:
        return "E";
    case kSilent:
        return "SILENT";
    case kGroupPassed:
        return "KILLED";
    default:
        return "?";
    }
}


// The groups of each mark, as runs of 2 MB steps ("67-79 83").
inline std::string Runs(const std::vector<std::pair<int64_t, int>>& table, int code)
{
    std::string text;
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].second != code)
            continue;
        size_t j = i;
        while (j + 1 < table.size() && table[j + 1].second == code)
            ++j;
        text += (text.empty() ? "" : " ") + std::to_string(table[i].first);
        if (j > i)
            text += "-" + std::to_string(table[j].first);
        i = j;
    }
    return text;
}

class PageRoadsRoomTest : public BlockTest {
protected:
    // A neuron of the document (its name `pattern` with `number`) firing
    // from tick `first` every `every` ticks to the document's end.
    CPar* AddNeuron(const char* pattern, int number, int32_t first, int32_t every)
    {
        char name[16];
        std::snprintf(name, sizeof name, pattern, number);
        auto* neuron = new CPar(name, m_Doc->m_TimestampFrequency, 0);
        for (int32_t t = first; t < m_Doc->m_EndTick; t += every)
            neuron->m_Timestamps.push_back(t);
        m_Doc->m_Neurons.push_back(neuron);
        return neuron;
    }

    PageRoadsRoomTest()
    {
        // The trial bin counts' neurons and the spectrogram's signal.
        for (int i = 0; i < kTrialNeurons; ++i)
            m_Units.push_back(AddNeuron("Unit%02da", i + 1, 101 + 37 * i, 613 + 7 * i));
        m_Signal = new CPar("AD02", PAR_CONTINUOUS);
        m_Signal->m_Value = m_Doc->m_TimestampFrequency;
        m_Signal->m_Y = kSignalRate;
        m_Signal->m_Timestamps = {0};
        m_Signal->m_Ends = {0, kSignalSamples};
        m_Signal->m_Samples.resize(kSignalSamples);
        uint32_t noise = 1;
        for (size_t i = 0; i < m_Signal->m_Samples.size(); ++i) {
            noise = noise * 1664525u + 1013904223u;
            m_Signal->m_Samples[i] = static_cast<int16_t>(std::lround(2000.0 * std::sin(0.05 * static_cast<double>(i))) +
                                                          static_cast<int>(noise >> 24) - 128);
        }
        m_Signal->m_ADFactor = 0.01;
        m_Doc->m_Continuous.push_back(m_Signal);
        m_Doc->UpdateVariableLists(SELECT_NEURONS);
    }
    void TearDown() override { SetMemoryStatusSource({}); }

    std::vector<CPar*> Variables(const PageKind& kind) const
    {
        switch (kind.type) {
        case AnalysisType::TrialBinCounts:
            return m_Units;
        case AnalysisType::Spectrogram:
            return {m_Signal};
        default:
            return {m_Neuron1};
        }
    }

    // A block of the kind's page, or of its bigger page.
    std::unique_ptr<CBlock> PageBlock(const PageKind& kind, bool bigger)
    {
        m_View.m_Vars = Variables(kind);
        auto block = MakeBlock(AnalysisTypeNumber(kind.type));
        const ParList& params = block->m_Params;
        switch (kind.type) {
        case AnalysisType::TrialBinCounts: {
            CPar* reference = block->FindParameter(kReference);
            reference->m_IntValue = reference->FindChoiceByShortName("Event1");
            SetParameterDouble(params, kXMinSec, -0.15);
            break;
        }
        case AnalysisType::Spectrogram:
            SetParameterInt(params, kSpectrogramNumberOfFrValues, 4); // 256
            SetParameterDouble(params, kStartSec, 0.0);
            break;
        default:
            // The range given, not the file's.
            SetParameterInt(params, kXMinXMaxType, 1);
            SetParameterDouble(params, kXMinSec, 0.0);
            break;
        }
        SetParameterDouble(params, kind.refusedParameter, kind.valid);
        SetParameterDouble(params, kind.size, bigger ? kind.bigger : kind.page);
        return block;
    }

    // In a child kept to a group of groupMB: the page, then the road.
    // `measure` prints the peak and CPU time of the road.
    int RunRoad(const PageKind& kind, int64_t groupMB, Road road, int escAt = 0, bool measure = false)
    {
        return RunCodeInMemoryGroup(groupMB << 20, [&] { return PageAndRoad(kind, groupMB, road, escAt, measure); });
    }

    // The page in a new window, then the road, in this process: what
    // RunRoad's child reports. A stop (escAt above 0) on the bigger page's
    // roads comes at that look of the bigger page's computation.
    int PageAndRoad(const PageKind& kind, int64_t groupMB, Road road, int escAt = 0, bool measure = false)
    {
        m_App.m_TickStep = 0;
        m_App.m_Pumps = 0;
        m_App.m_CancelOnPump = 0;
        const int64_t base = ResidentBytes();
        FakeBlockWindow window(m_Doc.get(), Variables(kind));
        CBlock& block = *window.m_Block;
        std::unique_ptr<CBlock> page = PageBlock(kind, false);
        if (ApplyBlockInWindow(window, *page) != 1)
            return int{kNoFirstPage};
        page.reset();
        if (road == Road::PageAlone)
            return int{kComputed};
        // The child leaves no snapshot behind. On a nearly full disk the
        // snapshots look at its real room.
        const CSnapshotsOn snapshots(block, m_SnapshotsSeeTheDisk);
        const uint64_t pageA = ResultsHash(block.m_Results);
        m_App.m_LastStopped = -1;
        int computed = 0;
        // Whether the window holds the page before, as it was.
        auto pageBefore = [&] {
            return ResultsHash(block.m_Results) == pageA &&
                   GetParameterDouble(block.m_Params, kind.refusedParameter, -1.0) == kind.valid &&
                   GetParameterDouble(block.m_Params, kind.size, -1.0) == kind.page;
        };
        const int64_t pageBytes = ResidentBytes() - base;
        rusage before{};
        if (measure) {
            ::getrusage(RUSAGE_SELF, &before);
            std::ofstream("/proc/self/clear_refs") << "5";
        }
        switch (road) {
        case Road::SamePage:
            computed = block.Recalculate();
            break;
        case Road::BiggerPage:
        case Road::Undo:
        case Road::Redo:
        {
            // The change's undo step, as the grid's Apply takes it.
            const size_t step = block.SaveChangeSnapshot();
            SetParameterDouble(block.m_Params, kind.size, kind.bigger);
            if (escAt > 0) {
                m_App.m_TickStep = 1000;
                m_App.m_CancelOnPump = escAt;
            }
            computed = block.RecalculateChange({step});
        }
            if (road == Road::BiggerPage || !computed)
                break;
            return UndoAndRedo(kind, window, road, pageBefore, m_App);
        case Road::FirstChange: {
            // The grid's list of the window just made, the user's one row
            // changed; its placement as the grid shows its digits (which
            // made it a change of more than the parameters before).
            CParList list;
            block.FillParameterList(list);
            std::vector<bool> changed(list.size(), false);
            for (size_t i = 0; i < list.size(); ++i) {
                if (list[i]->m_Name == "Width")
                    list[i]->m_Value += 0.0004;
                if (list[i]->m_Name == kind.size.Text()) {
                    list[i]->m_Value = kind.bigger;
                    changed[i] = true;
                }
            }
            block.ApplyEditedParameterList(list, changed);
            DeleteParameters(list);
            computed = GetParameterDouble(block.m_Params, kind.size, -1.0) == kind.bigger && !block.m_Results.empty();
            // A page the memory could not read back from the change's
            // snapshot: Undo brings it back.
            if (!computed && (m_App.m_LastStopped == kRefusedPageInUndo || m_App.m_LastStopped == kStoppedPageInUndo)) {
                block.Undo();
                return pageBefore() ? int{kEmptiedSaid} : int{kPageLost};
            }
            break;
        }
        case Road::Template: {
            std::unique_ptr<CBlock> bigger = PageBlock(kind, true);
            const std::string path = (m_TemplateFolder / "bigger.qtp").string();
            if (bigger->SaveTemplate(path.c_str(), 0, 1) != 1)
                return int{kNoFirstPage};
            bigger.reset();
            computed = LoadTemplateInWindow(window, path, false);
            break;
        }
        case Road::OtherAnalysis: {
            std::unique_ptr<CBlock> bigger = PageBlock(kind, true);
            computed = ApplyBlockInWindow(window, *bigger);
            break;
        }
        case Road::InvalidParameter:
            SetParameterDouble(block.m_Params, kind.refusedParameter, kind.refused);
            computed = block.Recalculate();
            break;
        case Road::PageAlone:
            break;
        case Road::EscAtStart:
        case Road::EscInMiddle:
        case Road::EscAtEnd:
            SetParameterDouble(block.m_Params, kind.size, kind.bigger);
            // Every look for keys finds them waiting.
            m_App.m_TickStep = 1000;
            m_App.m_Pumps = 0;
            m_App.m_CancelOnPump = escAt;
            computed = block.Recalculate();
            if (escAt == 0)
                return kLooks + m_App.m_Pumps;
            break;
        }
        if (measure) {
            rusage after{};
            ::getrusage(RUSAGE_SELF, &after);
            const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
            const double cpu = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                               seconds(before.ru_stime);
            std::printf("%s, a recalculation in a group of %lld MB: %s, page %.1f MB, peak %.1f MB, CPU %.3f s\n",
                        kind.name, static_cast<long long>(groupMB), computed == 1 ? "computed" : "not computed",
                        static_cast<double>(pageBytes) / (1 << 20),
                        static_cast<double>(PeakResidentBytes() - base) / (1 << 20), cpu);
        }
        // An Esc after the computation's last look finds it whole.
        if (computed == 1)
            return road == Road::InvalidParameter ? int{kPageLost} : int{kComputed};
        if (!pageBefore()) {
            // Let go where no disk folder took it: the window empty,
            // with the page's parameters, and the status says so.
            const bool emptied = block.m_Results.empty() &&
                                 GetParameterDouble(block.m_Params, kind.size, -1.0) == kind.page &&
                                 (m_App.m_LastStopped == kStoppedPageNotKept ||
                                  m_App.m_LastStopped == kRefusedPageNotKept ||
                                  m_App.m_LastStopped == kStoppedPageInUndo ||
                                  m_App.m_LastStopped == kRefusedPageInUndo);
            return emptied ? int{kEmptiedSaid} : int{kPageLost};
        }
        // Esc may come after a refusal in a tight group.
        const int status = block.LastCalculationStopped() ? kStoppedPageKept : 0;
        return m_App.m_LastStopped == status ? int{kPageBack} : int{kWrongStatus};
    }

    // From the bigger page, back to the page and (Redo) to the bigger page
    // again: each step takes its page, or is refused with the window's page
    // as it was and a word why (a box, or a status), or with the window
    // emptied and a status that says so.
    template <class PageBefore>
    static int UndoAndRedo(const PageKind& kind, FakeBlockWindow& window, Road road, const PageBefore& pageBefore,
                           const FakeAppServices& app)
    {
        CBlock& block = *window.m_Block;
        const uint64_t pageB = ResultsHash(block.m_Results);
        const auto biggerPage = [&] {
            return ResultsHash(block.m_Results) == pageB &&
                   GetParameterDouble(block.m_Params, kind.size, -1.0) == kind.bigger;
        };
        // What the step said: a box, or a status that starts so.
        const auto said = [&](size_t boxes, size_t statuses, const char* start) {
            if (app.m_Messages.size() > boxes)
                return true;
            for (size_t i = statuses; i < window.m_StatusTexts.size(); ++i)
                if (window.m_StatusTexts[i].rfind(start, 0) == 0)
                    return true;
            return false;
        };
        const auto emptied = [&](double size, size_t statuses, const char* start) {
            if (!block.m_Results.empty() || GetParameterDouble(block.m_Params, kind.size, -1.0) != size)
                return false;
            for (size_t i = statuses; i < window.m_StatusTexts.size(); ++i)
                if (window.m_StatusTexts[i].rfind(start, 0) == 0 &&
                    window.m_StatusTexts[i].find("so the window is empty.") != std::string::npos)
                    return true;
            return false;
        };
        size_t boxes = app.m_Messages.size();
        size_t statuses = window.m_StatusTexts.size();
        block.Undo();
        if (biggerPage())
            return said(boxes, statuses, "Nothing was undone") ? kPageBack : kSilent;
        if (emptied(kind.bigger, statuses, "Undo refused"))
            return kEmptiedSaid;
        if (!pageBefore())
            return kPageLost;
        if (road == Road::Undo)
            return kComputed;
        boxes = app.m_Messages.size();
        statuses = window.m_StatusTexts.size();
        block.Redo();
        if (biggerPage())
            return kComputed;
        if (pageBefore())
            return said(boxes, statuses, "Nothing was redone") ? kPageBack : kSilent;
        return emptied(kind.page, statuses, "Redo refused") ? kEmptiedSaid : kPageLost;
    }

    // The smallest group of 1 MB steps where the page computes (found once
    // a run).
    int64_t PageFloor(const PageKind& kind)
    {
        static std::map<std::string, int64_t> s_Floors;
        int64_t& floor = s_Floors[kind.name];
        if (floor > 0)
            return floor;
        // Every page first computes between these.
        floor = SmallestGroupWhere(32, 160, kSeenFloorMB,
                                   [&](int64_t mb) { return RunRoad(kind, mb, Road::PageAlone) != kNoFirstPage; });
        return floor;
    }

    // The groups a road is walked in: those `overFloor` names over the
    // page's floor, or, where it names none, every 2 MB step of the band.
    static std::vector<int64_t> Rooms(const PageKind& kind, int64_t floor, const std::vector<int64_t>& overFloor)
    {
        std::vector<int64_t> rooms;
        if (overFloor.empty()) {
            for (int64_t mb = floor; mb <= floor + kind.spanMB; mb += 2)
                rooms.push_back(mb);
        } else {
            for (const int64_t mb : overFloor)
                rooms.push_back(floor + mb);
        }
        return rooms;
    }

    // The road in the groups `overFloor` names over the page's floor, or
    // in every group of the band: never killed, the page before back where
    // the road does not compute, and (the whole band) computed with room to
    // spare at the top.
    void ExpectTheRoad(const PageKind& kind, const char* name, Road road, int escAt, bool diskTakesThePage,
                       const std::vector<int64_t>& overFloor)
    {
        const bool wholeBand = overFloor.empty();
        const int64_t floor = PageFloor(kind);
        std::vector<std::pair<int64_t, int>> table;
        std::string marks;
        for (const int64_t mb : Rooms(kind, floor, overFloor)) {
            const int code = RunRoad(kind, mb, road, escAt);
            table.emplace_back(mb, code);
            marks += " " + std::string(Mark(code));
            // Only where no disk folder takes the page may it be let go.
            EXPECT_TRUE(code == kComputed || code == kPageBack || code == kNoFirstPage ||
                        (code == kEmptiedSaid && !diskTakesThePage))
                << kind.name << ", " << name << ", a group of " << mb << " MB: " << Mark(code);
            // The page computed here, so computing it again must too: the
            // page before gives way whole, its results as well as their
            // arrays, however many small results it is made of. At the
            // floor itself the heap a first computation leaves may tip a
            // second one over, also where the page is simply deleted.
            if (road == Road::SamePage && code != kNoFirstPage && mb > floor) {
                EXPECT_EQ(code, kComputed) << kind.name << ", the same page again in a group of " << mb << " MB";
            }
        }
        const int last = table.back().second;
        if (!wholeBand) {
            // A sample of rooms need not reach the top of the band.
        } else if (road == Road::InvalidParameter || road == Road::EscAtStart || road == Road::EscInMiddle) {
            EXPECT_EQ(last, kPageBack) << kind.name << ", " << name << ", with room to spare";
        } else if (!diskTakesThePage && (road == Road::Undo || road == Road::Redo)) {
            // Without a disk a snapshot is kept in memory only where it
            // leaves room for a page of its size beside it: else the step
            // says that it lacks its page.
            EXPECT_TRUE(last == kComputed || last == kPageBack)
                << kind.name << ", " << name << ", with room to spare: " << Mark(last);
        } else if (road != Road::EscAtEnd) {
            EXPECT_EQ(last, kComputed) << kind.name << ", " << name << ", with room to spare";
        }
        std::cout << kind.name << ", " << name << ", from " << floor << " to " << table.back().first
                  << " MB:" << marks << "\n";
        std::string runs;
        for (const int code : {int{kComputed}, int{kPageBack}, int{kEmptiedSaid}, int{kPageLost}, int{kWrongStatus},
                               int{kSilent}, int{kNoFirstPage}, kGroupPassed}) {
            const std::string rooms = Runs(table, code);
            if (!rooms.empty())
                runs += std::string(runs.empty() ? "" : "; ") + Mark(code) + " " + rooms;
        }
        std::cout << "  " << runs << "\n";
        // The recalculation's cost, five rounds roomy and in the tightest
        // group where it computes.
        if (wholeBand && road == Road::SamePage) {
            for (const auto& [mb, code] : table) {
                if (code != kComputed)
                    continue;
                for (const int64_t group : {int64_t{2048}, mb})
                    for (int round = 0; round < 5; ++round)
                        RunRoad(kind, group, road, 0, true);
                break;
            }
        }
    }

    // The looks for keys of the bigger page's computation, in a roomy group.
    int Looks(const PageKind& kind)
    {
        const int code = RunRoad(kind, 400, Road::EscAtStart);
        EXPECT_GT(code, kLooks + 1) << kind.name;
        return code - kLooks;
    }

    std::vector<CPar*> m_Units;
    CPar* m_Signal = nullptr;
    bool m_SnapshotsSeeTheDisk = false;
};

struct RoadRow {
    const char* name;
    Road road;
    // The look for keys that finds Esc: 1 the first, kMiddle and kLast
    // those of a roomy run; 0 none.
    int escAt;
};
constexpr int kMiddle = -1;
constexpr int kLast = -2;

const RoadRow kRoads[] = {{"F5, the same page", Road::SamePage, 0},
                          {"F5, a bigger page", Road::BiggerPage, 0},
                          {"F5, a bigger page, the window's first change", Road::FirstChange, 0},
                          {"undo", Road::Undo, 0},
                          {"redo", Road::Redo, 0},
                          {"a template", Road::Template, 0},
                          {"another analysis", Road::OtherAnalysis, 0},
                          {"an invalid parameter", Road::InvalidParameter, 0},
                          {"Esc at the start", Road::EscAtStart, 1},
                          {"Esc in the middle", Road::EscInMiddle, kMiddle},
                          {"Esc at the end", Road::EscAtEnd, kLast}};

struct FolderRow {
    const char* name;
    Folders folders;
};

const FolderRow kOnDisk{"on a disk", Folders::Disk};
const FolderRow kFolderRows[] = {{"in memory, the cache folder on a disk", Folders::MemoryWithDisk},
                                 {"in memory, no disk folder", Folders::MemoryOnly},
                                 {"in memory, the cache folder read-only", Folders::CacheReadOnly},
                                 {"in memory, the cache folder on a nearly full disk", Folders::CacheNearlyFull}};

// The row of a road.
constexpr RoadRow RowOf(Road road)
{
    for (const RoadRow& row : kRoads)
        if (row.road == road)
            return row;
    return kRoads[0];
}

// A cell of the table: a page, a road, the run's folders, and the rooms
// walked, as MB over the page's floor (none: every room of the band).
struct RoomCell {
    PageKind kind;
    RoadRow road;
    FolderRow folder;
    std::vector<int64_t> overFloor;
};

// Every cell of a folder, each walked over the whole band.
inline std::vector<RoomCell> EveryCell(std::initializer_list<FolderRow> folders)
{
    std::vector<RoomCell> cells;
    for (const FolderRow& folder : folders)
        for (const PageKind& kind : {kRate, kTrialBins, kSpectrogram})
            for (const RoadRow& road : kRoads)
                cells.push_back({kind, road, folder, {}});
    return cells;
}

// The test listing names a cell by its page, road and folder, and the
// rooms it walks.
inline void PrintTo(const RoomCell& cell, std::ostream* os)
{
    *os << "(" << cell.kind.name << ", " << cell.road.name << ", " << cell.folder.name << ")";
    if (!cell.overFloor.empty()) {
        *os << " over the floor:";
        for (const int64_t mb : cell.overFloor)
            *os << " " << mb << " MB";
    }
}

// The test's name: the page's, the road's and the folder's, letters and
// digits only.
inline std::string CellName(const ::testing::TestParamInfo<RoomCell>& info)
{
    std::string name = std::string(info.param.kind.name) + "_";
    for (const char* c = info.param.road.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    switch (info.param.folder.folders) {
    case Folders::Disk:
        break;
    case Folders::MemoryWithDisk:
        name += "_InMemoryCacheOnDisk";
        break;
    case Folders::MemoryOnly:
        name += "_InMemoryNoDisk";
        break;
    case Folders::CacheReadOnly:
        name += "_InMemoryCacheReadOnly";
        break;
    case Folders::CacheNearlyFull:
        name += "_InMemoryCacheNearlyFull";
        break;
    }
    return name;
}

class PageRoadsRoomTable : public PageRoadsRoomTest,
                           public ::testing::WithParamInterface<RoomCell> {
protected:
    // The cell's road in its folders and rooms; false where this system
    // has no such folder.
    bool WalkTheCell()
    {
        const RoomCell& cell = GetParam();
        if (!MakeRunFolders(cell.folder.folders, cell.kind))
            return false;
        const RoadRow& row = cell.road;
        const int escAt =
            row.escAt == kMiddle ? (Looks(cell.kind) + 1) / 2 : row.escAt == kLast ? Looks(cell.kind) : row.escAt;
        std::cout << "The temporary folder " << cell.folder.name << ":\n";
        // Where a disk folder can be had, the page goes there: where it
        // holds the page (a nearly full one need not hold a snapshot too).
        const bool diskTakesThePage =
            cell.folder.folders == Folders::Disk || cell.folder.folders == Folders::MemoryWithDisk;
        ExpectTheRoad(cell.kind, row.name, row.road, escAt, diskTakesThePage, cell.overFloor);
        return true;
    }

    // The run's folders made where the row has them, the snapshots and
    // pages sent where the run sends them; false where this system has no
    // folder in memory to try.
    bool MakeRunFolders(Folders folders, const PageKind& kind)
    {
        const std::string unique = std::to_string(::getpid());
        // A disk: the folder the tests run in (a build folder).
        m_DiskBase = std::filesystem::current_path() / ("room-disk-" + unique);
        m_MemoryBase = std::filesystem::path("/dev/shm") / ("qel-room-" + unique);
        std::filesystem::create_directories(m_DiskBase);
        if (IsFolderInMemory(m_DiskBase.string()))
            return false;
        std::string tempBase = m_DiskBase.string();
        std::string cacheBase;
        if (folders != Folders::Disk) {
            std::error_code ec;
            std::filesystem::create_directories(m_MemoryBase, ec);
            if (ec || !IsFolderInMemory(m_MemoryBase.string()))
                return false;
            tempBase = m_MemoryBase.string();
            // No disk folder: the user's cache folder is in memory too.
            cacheBase = folders == Folders::MemoryWithDisk ? (m_DiskBase / "cache" / "Qel").string()
                                                           : (m_MemoryBase / "cache" / "Qel").string();
            if (folders == Folders::CacheReadOnly) {
                const std::string readOnly = FolderFromEnvironment("QEL_ROOM_READONLY_DIR");
                if (!readOnly.empty()) {
                    cacheBase = (std::filesystem::path(readOnly) / "cache" / "Qel").string();
                } else {
                    std::ofstream(m_DiskBase / "file") << "a file, not a folder";
                    cacheBase = (m_DiskBase / "file" / "cache" / "Qel").string();
                }
            }
            if (folders == Folders::CacheNearlyFull) {
                const std::string small = FolderFromEnvironment("QEL_ROOM_SMALL_DISK");
                if (small.empty() || IsFolderInMemory(small))
                    return false;
                m_SmallDiskBase = std::filesystem::path(small) / ("room-" + unique);
                std::filesystem::create_directories(m_SmallDiskBase, ec);
                if (ec || !FillDiskTo(m_SmallDiskBase, (kind.snapshotMB * 3 / 2 + kNearlyFullMarginMB) << 20))
                    return false;
                cacheBase = (m_SmallDiskBase / "cache" / "Qel").string();
                m_SnapshotsSeeTheDisk = true;
            }
        }
        m_Folders = std::make_unique<CRunFolders>(tempBase, cacheBase, "Qel-");
        if (m_Folders->Pages().empty())
            return false;
        CBlock::SetSnapshotFolder(m_Folders->Pages() + "/", 3);
        MemoryFolderOfGroups() = m_Folders->PagesInMemory() ? m_Folders->Pages() : std::string();
        return true;
    }
    // Fills the disk of `folder` with a file of its own until `freeBytes`
    // are left to the user.
    static bool FillDiskTo(const std::filesystem::path& folder, int64_t freeBytes)
    {
        std::error_code ec;
        const std::filesystem::space_info space = std::filesystem::space(folder, ec);
        if (ec || static_cast<int64_t>(space.available) < freeBytes)
            return false;
        const int64_t fill = static_cast<int64_t>(space.available) - freeBytes;
        const std::string path = (folder / "ballast").string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        const bool ok = fill == 0 || ::posix_fallocate(fd, 0, fill) == 0;
        ::close(fd);
        return ok;
    }

    void TearDown() override
    {
        MemoryFolderOfGroups().clear();
        m_Folders.reset();
        std::error_code ec;
        if (!m_SmallDiskBase.empty())
            std::filesystem::remove_all(m_SmallDiskBase, ec);
        std::filesystem::remove_all(m_DiskBase, ec);
        std::filesystem::remove_all(m_MemoryBase, ec);
        PageRoadsRoomTest::TearDown();
    }

    // The nearly full disk holds a snapshot of the page with this much
    // left (as a disk of 200 MB with 138 MB free under a page of 103 MB
    // does), but not the page a second time: the page file, which looks a
    // slice (8 MB) ahead as it grows, holds the page alone.
    static constexpr int64_t kNearlyFullMarginMB = 16;
    std::filesystem::path m_DiskBase;
    std::filesystem::path m_MemoryBase;
    std::filesystem::path m_SmallDiskBase;
    std::unique_ptr<CRunFolders> m_Folders;
};

} // namespace RoomTable
