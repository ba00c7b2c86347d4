// The memory a recalculation takes while it keeps the page before it for
// Esc, and the memory groups in which it computes. Three pages recalculated
// with the same settings, each in its own block: a spectrogram of a signal
// of 10^7 samples (windows of 512 moved by 256, 256 values), a rate
// histogram of 10^7 bins and a perievent page of 77 MB (the histograms of
// an event and of a neuron around the event, 4.8 million bins each).
//
// Every figure comes from a child process forked for it, which computes
// the page and then recalculates it; the child's memory is its resident set
// (what a memory cgroup counts), from the fork on. "kept" is the page as a
// recalculation keeps it; "let go" is the page freed before the
// recalculation (what happened to every page over 8 MB before pages were
// kept for Esc): the floor a kept page may never fall below. The file uses
// no interface of the page before, so that the same file measures earlier
// builds.
//   page_mb            the page's results
//   peak_kept_mb       the child's peak, page kept, in a roomy memory
//   peak_let_go_mb     the same with the page let go first
//   group_let_go_mb    the smallest group (of 1 MB steps) where both
//                      computations finish with the page let go first
//   group_kept_mb      the smallest group from which every group of the
//                      sweep computes with the page kept
//   refused_above_let_go  groups of the sweep at or over group_let_go_mb
//                      where the recalculation with the page kept was
//                      refused: 0 is the rule
// The label lists the sweep: groups from 16 MB under group_let_go_mb to
// page_mb + 48 MB over it in 8 MB steps, "+" computed, "-" refused, "x"
// ended by the kernel (its peak passed the group).
//
// The Cost cases time one recalculation of the spectrogram and the rate
// page (with the page before kept, as every recalculation keeps it), each
// in a child process, in a roomy memory and in a group of 200 MB (the
// spectrogram also in one of 150 MB): the median of five rounds of each.
//   roomy_s, roomy_cpu_s, roomy_peak_mb   wall and CPU seconds, peak
//   group_s, group_cpu_s, group_peak_mb   the same in the group
//   group_over_roomy                      group_s / roomy_s
// The group is a memory cgroup where QEL_BENCH_MEMORY_GROUP names a folder
// of the cgroup file system the bench may make groups in (v1 memory or
// v2), so the kernel's own account (the page cache of files written, too)
// is what counts; otherwise it is the resident set as in the sweep.
//
// bench_page_before --benchmark_filter=Rate runs one case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "bench/BenchMain.h"
#include "block/Block.h"
#include "block/BlockView.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/MemoryPolicy.h"
#include "platform/MemoryStatus.h"
#include "platform/Options.h"

using namespace ParamName;

namespace {

constexpr int64_t kMB = int64_t{1} << 20;
constexpr double kFrequency = 40000.0;
// The sweep's step.
constexpr int64_t kStepMB = 8;

int64_t ResidentBytes()
{
    std::ifstream in("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    in >> size >> resident;
    return static_cast<int64_t>(resident) * static_cast<int64_t>(::sysconf(_SC_PAGESIZE));
}

int64_t PeakResidentBytes()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}

class View : public IBlockView {
public:
    int GetVarCount() const override { return static_cast<int>(vars.size()); }
    CPar* GetVarAt(int i) const override { return i >= 0 && i < GetVarCount() ? vars[static_cast<size_t>(i)] : nullptr; }
    bool IsValidView() const override { return true; }
    IDocView* GetDocView() override { return nullptr; }
    void SetDrawingSize(int, int) override {}
    void ApplyBlock(CBlock&) override {}
    void SetStatusText(const std::string&) override {}
    void SetPointReadout(double, double, const std::string&) override {}
    std::vector<CPar*> vars;
};

std::vector<int32_t> Every(int32_t step, int32_t end)
{
    std::vector<int32_t> ticks;
    for (int32_t t = step; t < end; t += step)
        ticks.push_back(t);
    return ticks;
}

// A recording and the settings of one page.
struct Case {
    CQelDoc doc;
    View view;
    int type = 0;
    std::function<void(const CParList&)> settings;
};

std::unique_ptr<Case> Spectrogram()
{
    constexpr int kSamples = 10000000;
    constexpr double kRate = 10000.0;
    auto c = std::make_unique<Case>();
    c->doc.m_TimestampFrequency = kFrequency;
    c->doc.m_EndTick = static_cast<int32_t>(kSamples / kRate * kFrequency);
    auto* signal = new CPar("AD01", PAR_CONTINUOUS);
    signal->m_Value = kFrequency;
    signal->m_Y = kRate;
    signal->m_Timestamps = {0};
    signal->m_Ends = {0, kSamples};
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 300.0);
    signal->m_Samples.resize(kSamples);
    for (int i = 0; i < kSamples; ++i)
        signal->m_Samples[static_cast<size_t>(i)] =
            static_cast<int16_t>(std::lround(2000.0 * std::sin(0.05 * i) + noise(rng)));
    signal->m_ADFactor = 0.01;
    c->doc.m_Continuous.push_back(signal);
    c->view.vars = {signal};
    c->type = AnalysisTypeNumber(AnalysisType::Spectrogram);
    c->settings = [](const CParList& params) {
        SetParameterInt(params, kSpectrogramNumberOfFrValues, 4); // 256
        SetParameterDouble(params, kShiftSec, 0.02561);
        SetParameterDouble(params, kSpectrogramNumberOfShifts, (kSamples - 512) / 256 + 1);
    };
    return c;
}

std::unique_ptr<Case> Rate()
{
    auto c = std::make_unique<Case>();
    c->doc.m_TimestampFrequency = kFrequency;
    c->doc.m_EndTick = 10000000; // 250 s
    auto* neuron = new CPar("Neuron01a", kFrequency, 0);
    neuron->m_Timestamps = Every(997, c->doc.m_EndTick);
    c->doc.m_Neurons.push_back(neuron);
    c->doc.UpdateVariableLists(SELECT_NEURONS);
    c->view.vars = {neuron};
    c->type = AnalysisTypeNumber(AnalysisType::RateHistogram);
    c->settings = [](const CParList& params) {
        SetParameterInt(params, kXMinXMaxType, 1);
        SetParameterDouble(params, kXMinSec, 0.0);
        SetParameterDouble(params, kXMaxSec, 250.0);
        SetParameterDouble(params, kBinSec, 1.0 / kFrequency); // 10^7 bins
    };
    return c;
}

std::unique_ptr<Case> Perievent()
{
    auto c = std::make_unique<Case>();
    c->doc.m_TimestampFrequency = kFrequency;
    c->doc.m_EndTick = 40000 * 400;
    auto* event = new CPar("Ev", kFrequency, 0);
    event->m_Timestamps = Every(400000, 40000 * 150);
    auto* neuron = new CPar("A", kFrequency, 0);
    neuron->m_Timestamps = Every(997, c->doc.m_EndTick);
    c->doc.m_Events.push_back(event);
    c->doc.m_Neurons.push_back(neuron);
    c->doc.UpdateVariableLists(SELECT_NEURONS);
    c->view.vars = {event, neuron};
    c->type = AnalysisTypeNumber(AnalysisType::PerieventHistogram);
    c->settings = [](const CParList& params) {
        SetParameterInt(params, kReference, 0);
        SetParameterDouble(params, kXMinSec, 0.0);
        SetParameterDouble(params, kXMaxSec, 120.0);
        SetParameterDouble(params, kBinSec, 1.0 / kFrequency); // 4.8 million bins
    };
    return c;
}

enum class Outcome { Done, Refused, Killed };

// A child that writes its figures to the parent through `pipe` (its read
// end closed in the child); -1 where none could be made.
pid_t ForkWithPipe(int pipe[2])
{
    if (::pipe(pipe) != 0)
        return -1;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
    } else if (pid == 0) {
        ::close(pipe[0]);
    }
    return pid;
}

struct Run {
    Outcome outcome = Outcome::Killed;
    int64_t peakBytes = 0;
    int64_t pageBytes = 0;
};

// In a child kept to a group of groupBytes (0: no group): the page, then
// its recalculation with the page kept or let go first.
Run InChild(Case& c, int64_t groupBytes, bool letGo)
{
    int pipe[2];
    const pid_t pid = ForkWithPipe(pipe);
    if (pid < 0)
        return {};
    if (pid == 0) {
        ReleaseFreeMemory();
        std::ofstream("/proc/self/clear_refs") << "5";
        const int64_t base = ResidentBytes();
        SetMemoryStatusSource([base, groupBytes] {
            if (groupBytes <= 0)
                return MemoryStatus{1 << 20, 1 << 20, 0};
            const int64_t used = ResidentBytes() - base;
            return MemoryStatus{groupBytes >> 20, std::max<int64_t>(0, groupBytes - used) >> 20, 0};
        });
        const auto made = [&c] {
            auto block = std::make_unique<CBlock>(DRect(0.0, 0.0, 10.0, 8.0), c.type);
            block->SetView(&c.view);
            block->SetFunction(c.type, &c.doc);
            block->ResolveVariableParameters(&c.doc, 1, 1);
            c.settings(block->GetParameters());
            return block;
        };
        auto block = made();
        int64_t result[2] = {0, 0};
        int code = 1;
        if (block->Recalculate() == 1) {
            result[1] = static_cast<int64_t>(CBlock::ResultBytes(block->m_Results));
            // The page let go: the same computation in a block of its own
            // once the first block and its page are gone.
            if (letGo) {
                block.reset();
                block = made();
            }
            code = block->Recalculate() == 1 ? 0 : 1;
        }
        result[0] = PeakResidentBytes() - base;
        if (groupBytes > 0 && result[0] > groupBytes)
            code = 2;
        (void)!::write(pipe[1], result, sizeof(result));
        std::fflush(nullptr);
        ::_exit(code);
    }
    ::close(pipe[1]);
    Run run;
    int64_t result[2] = {0, 0};
    if (::read(pipe[0], result, sizeof(result)) == static_cast<ssize_t>(sizeof(result))) {
        run.peakBytes = result[0];
        run.pageBytes = result[1];
    }
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 2;
    run.outcome = code == 0 ? Outcome::Done : code == 1 ? Outcome::Refused : Outcome::Killed;
    return run;
}

void Measure(benchmark::State& state, std::unique_ptr<Case> (*make)())
{
    GetCoreOptions().m_AlwaysSaveDefPars = 0;
    const std::unique_ptr<Case> c = make();
    for (auto _ : state) {
        const Run kept = InChild(*c, 0, false);
        const Run letGo = InChild(*c, 0, true);
        // The smallest group with the page let go first, by halving.
        int64_t low = 8;
        int64_t high = std::max<int64_t>(2 * letGo.peakBytes / kMB + 64, 128);
        while (high - low > 1) {
            const int64_t mid = (low + high) / 2;
            (InChild(*c, mid * kMB, true).outcome == Outcome::Done ? high : low) = mid;
        }
        std::string sweep;
        int64_t keptFrom = 0;
        int refused = 0;
        const int64_t pageMB = kept.pageBytes / kMB;
        for (int64_t mb = high - 16; mb <= high + pageMB + 48; mb += kStepMB) {
            const Outcome o = InChild(*c, mb * kMB, false).outcome;
            sweep += std::to_string(mb) + (o == Outcome::Done ? "+ " : o == Outcome::Refused ? "- " : "x ");
            if (o != Outcome::Done)
                keptFrom = 0;
            else if (keptFrom == 0)
                keptFrom = mb;
            if (mb >= high && o != Outcome::Done)
                ++refused;
        }
        state.counters["page_mb"] = static_cast<double>(kept.pageBytes) / kMB;
        state.counters["peak_kept_mb"] = static_cast<double>(kept.peakBytes) / kMB;
        state.counters["peak_let_go_mb"] = static_cast<double>(letGo.peakBytes) / kMB;
        state.counters["group_let_go_mb"] = static_cast<double>(high);
        state.counters["group_kept_mb"] = static_cast<double>(keptFrom);
        state.counters["refused_above_let_go"] = refused;
        state.SetLabel(sweep);
    }
}

double CpuSeconds()
{
    struct rusage use {};
    ::getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
}

int64_t NumberIn(const std::string& file)
{
    std::ifstream in(file);
    long long n = 0;
    in >> n;
    return static_cast<int64_t>(n);
}

struct Cost {
    double wall = 0.0;
    double cpu = 0.0;
    int64_t peakBytes = 0;
    bool done = false;
};

// In a child: the page, then its recalculation timed, in a group of
// groupBytes beyond what the child holds when it starts (0: no group).
Cost CostInChild(Case& c, int64_t groupBytes)
{
    int pipe[2];
    const pid_t pid = ForkWithPipe(pipe);
    if (pid < 0)
        return {};
    const char* parent = std::getenv("QEL_BENCH_MEMORY_GROUP");
    const std::string group = parent ? std::string(parent) + "/bench-" + std::to_string(pid > 0 ? pid : ::getpid()) : "";
    if (pid == 0) {
        ReleaseFreeMemory();
        std::ofstream("/proc/self/clear_refs") << "5";
        const int64_t base = ResidentBytes();
        const bool real = groupBytes > 0 && !group.empty() && ::mkdir(group.c_str(), 0755) == 0;
        if (real) {
            // Pages the child shares with its parent stay the parent's.
            std::ofstream(group + "/memory.limit_in_bytes") << groupBytes;
            std::ofstream(group + "/memory.max") << groupBytes;
            std::ofstream(group + "/cgroup.procs") << ::getpid();
        } else {
            SetMemoryStatusSource([base, groupBytes] {
                if (groupBytes <= 0)
                    return MemoryStatus{1 << 20, 1 << 20, 0};
                const int64_t used = ResidentBytes() - base;
                return MemoryStatus{groupBytes >> 20, std::max<int64_t>(0, groupBytes - used) >> 20, 0};
            });
        }
        auto block = std::make_unique<CBlock>(DRect(0.0, 0.0, 10.0, 8.0), c.type);
        block->SetView(&c.view);
        block->SetFunction(c.type, &c.doc);
        block->ResolveVariableParameters(&c.doc, 1, 1);
        c.settings(block->GetParameters());
        double result[4] = {0.0, 0.0, 0.0, 0.0};
        if (block->Recalculate() == 1) {
            const auto start = std::chrono::steady_clock::now();
            const double cpu = CpuSeconds();
            result[3] = block->Recalculate() == 1 ? 1.0 : 0.0;
            result[0] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            result[1] = CpuSeconds() - cpu;
        }
        const int64_t peak = real ? std::max(NumberIn(group + "/memory.max_usage_in_bytes"), NumberIn(group + "/memory.peak"))
                                  : PeakResidentBytes() - base;
        result[2] = static_cast<double>(peak);
        (void)!::write(pipe[1], result, sizeof(result));
        std::fflush(nullptr);
        ::_exit(0);
    }
    ::close(pipe[1]);
    double result[4] = {0.0, 0.0, 0.0, 0.0};
    const bool read = ::read(pipe[0], result, sizeof(result)) == static_cast<ssize_t>(sizeof(result));
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!group.empty())
        ::rmdir(group.c_str());
    Cost cost;
    cost.done = read && result[3] == 1.0;
    cost.wall = result[0];
    cost.cpu = result[1];
    cost.peakBytes = static_cast<int64_t>(result[2]);
    return cost;
}

// The median of five rounds, by wall time.
Cost MedianCost(Case& c, int64_t groupBytes)
{
    std::vector<Cost> rounds;
    for (int i = 0; i < 5; ++i)
        rounds.push_back(CostInChild(c, groupBytes));
    std::sort(rounds.begin(), rounds.end(), [](const Cost& a, const Cost& b) { return a.wall < b.wall; });
    return rounds[rounds.size() / 2];
}

void MeasureCost(benchmark::State& state, std::unique_ptr<Case> (*make)(), int64_t groupMB)
{
    GetCoreOptions().m_AlwaysSaveDefPars = 0;
    const std::unique_ptr<Case> c = make();
    for (auto _ : state) {
        const Cost roomy = MedianCost(*c, 0);
        const Cost tight = MedianCost(*c, groupMB * kMB);
        state.counters["roomy_s"] = roomy.wall;
        state.counters["roomy_cpu_s"] = roomy.cpu;
        state.counters["roomy_peak_mb"] = static_cast<double>(roomy.peakBytes) / kMB;
        state.counters["group_s"] = tight.wall;
        state.counters["group_cpu_s"] = tight.cpu;
        state.counters["group_peak_mb"] = static_cast<double>(tight.peakBytes) / kMB;
        state.counters["group_over_roomy"] = roomy.wall > 0.0 ? tight.wall / roomy.wall : 0.0;
        state.SetLabel(tight.done ? "computed in the group" : "refused in the group");
    }
}

void BM_Spectrogram(benchmark::State& state) { Measure(state, &Spectrogram); }
void BM_SpectrogramCost(benchmark::State& state) { MeasureCost(state, &Spectrogram, state.range(0)); }
void BM_RateCost(benchmark::State& state) { MeasureCost(state, &Rate, state.range(0)); }
void BM_Rate(benchmark::State& state) { Measure(state, &Rate); }
void BM_Perievent(benchmark::State& state) { Measure(state, &Perievent); }

BENCHMARK(BM_Spectrogram)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_SpectrogramCost)->Arg(200)->Arg(150)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RateCost)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Rate)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Perievent)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

QEL_BENCHMARK_MAIN()
