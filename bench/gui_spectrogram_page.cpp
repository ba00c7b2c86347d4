// A spectrogram page as the program makes it: a graph window over a signal
// of 10^7 samples recalculates its block (analysis type 24, windows of 512
// moved by 256, 256 values) and paints its page into a 1600 x 1000 image,
// beside scipy.signal.spectrogram of the same samples in the same run (the
// parameters of bench_spectra). Counters as BenchReference.h describes,
// scipy as the reference (goal: scipy_over_ours at least 1.5 for the
// analysis plus the first paint); besides:
//   analysis_ms  the recalculation alone (median)
//   repaint_ms   a later paint of the same page (median; goal under 50)
//   first_ms     the first recalculation and paint of the process, and of
//                them first_analysis_ms and first_paint_ms
//   same_shifts  1 when both spectrograms have as many columns
//
// BM_SpectrogramTemplateApply takes the same page the way a user's script
// does in the running program: the program started over private folders,
// the samples saved as a recording and opened, every variable selected
// (the reader's "StartStop" and "AllFile" too), a template of the page's
// spectrogram that names its channel, and each round one script
//   d = OpenDocument(path) / ApplyTemplateToWindow(d, "spectrogram", 1)
// followed by the event loop until the window has painted. ms is the
// median round, scipy_over_ours the goal (at least 1.5); first_ms is the
// first apply, which opens the window (after the block-level benchmark
// above ran in the same process); page_faults the fewest pages a round
// touched for the first time; peak_mb the process's peak resident memory
// during the rounds and peak_above_mb that peak above what the process held
// before them; paints the paints of the window a round
// (at least 1: the page was drawn); same_shifts as above; variables the
// spectrograms the window shows. BM_SpectrogramTemplateApplySelected does
// the same with a template that names no channel, applied to a second
// window, which shows what is selected: three spectrograms, beside scipy's
// one of the channel. BM_SpectrogramTemplateApplyInGroup/200 times that
// apply in a real 200 MB memory group against the same apply roomy (its
// comment says how).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSettings>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "analyses/ParameterList.h"
#include "analyses/ParameterNames.h"
#include "app/QelApp.h"
#include "app/QelApplication.h"
#include "bench/BenchApp.h"
#include "bench/BenchMain.h"
#include "bench/BenchPage.h"
#include "bench/BenchReference.h"
#include "bench/BenchUtil.h"
#include "block/Block.h"
#include "block/BlockView.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Options.h"
#include "qtplatform/MessageBox.h"
#include "qtplatform/QtDrawingContext.h"
#include "views/graph/QelView.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
constexpr double kDpi = 96.0;
constexpr int kSamples = 10000000;
constexpr double kFrequency = 40000.0;
constexpr double kRate = 10000.0;
constexpr double kAd = 0.01;
constexpr int kShifts = (kSamples - 512) / 256 + 1;

std::vector<int16_t> Samples()
{
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 300.0);
    std::vector<int16_t> raw(kSamples);
    for (int i = 0; i < kSamples; ++i)
        raw[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(2000.0 * std::sin(0.05 * i) + noise(rng)));
    return raw;
}

struct Scipy {
    double seconds = 0.0;
    double shifts = 0.0;
};

Scipy RunScipy(const std::vector<int16_t>& raw)
{
    Scipy r;
    char folder[] = "/tmp/qel-bench-XXXXXX";
    if (!mkdtemp(folder))
        return r;
    const std::string path = std::string(folder) + "/samples.i16";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(raw.data(), sizeof(int16_t), raw.size(), f);
        std::fclose(f);
    }
    const std::string statement =
        "f, t, s = signal.spectrogram(x, fs=10000.0, window=w, nperseg=512, noverlap=256, detrend=False)";
    const std::string setup = "import numpy as np\nfrom scipy import signal\nx = np.fromfile('" + path +
                              "', dtype=np.int16) * " + std::to_string(kAd) +
                              "\nw = signal.windows.hann(512, sym=False)\n" + statement +
                              "\nprint(repr(float(s.shape[1])))\n";
    std::string printed;
    r.seconds = benchref::PythonMedianSeconds(setup, statement, 5, 2, &printed);
    std::istringstream in(printed);
    in.imbue(std::locale::classic());
    in >> r.shifts;
    std::remove(path.c_str());
    rmdir(folder);
    return r;
}

// The benchmark's channel "AD01": kSamples samples at kRate.
CPar* NewSignal()
{
    auto* signal = new CPar("AD01", PAR_CONTINUOUS);
    signal->m_Value = kFrequency;
    signal->m_Y = kRate;
    signal->m_Timestamps = {0};
    signal->m_Ends = {0, kSamples};
    signal->m_Samples = Samples();
    signal->m_ADFactor = kAd;
    return signal;
}

// One graph window with a spectrogram of one signal.
struct Page {
    Page()
    {
        OffscreenGuiApp();
        GetCoreOptions().m_AlwaysSaveDefPars = 0;
        doc.m_TimestampFrequency = kFrequency;
        doc.m_EndTick = static_cast<int32_t>(kSamples / kRate * kFrequency);
        CPar* signal = NewSignal();
        doc.m_Continuous.push_back(signal);
        view.var = signal;
        block = std::make_unique<CBlock>(DRect(0.0, 0.0, kWidth / kDpi, kHeight / kDpi, kDpi), 24, kDpi);
        block->SetView(&view);
        block->SetFunction(24, &doc);
        block->SetDefaultAxisTitles();
        block->ResolveVariableParameters(&doc, 1, 1);
        const auto& params = block->GetParameters();
        SetParameterInt(params, ParamName::kSpectrogramNumberOfFrValues, 4); // 256
        SetParameterDouble(params, ParamName::kShiftSec, 0.02561); // 256 bins of 0.1 ms
        SetParameterDouble(params, ParamName::kSpectrogramNumberOfShifts, kShifts);
    }
    // The analysis, then the first paint of its page; seconds of each.
    std::pair<double, double> Apply()
    {
        const double analysis = benchref::Seconds([&] {
            block->Recalculate();
            block->m_NeedsRecalc = 0;
        });
        return {analysis, Paint()};
    }
    double Paint()
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        CQtDrawingContext dc(painter, kDpi, false);
        return benchref::Seconds([&] { block->Draw(dc); });
    }
    size_t Shifts() const
    {
        const auto first = static_cast<size_t>(block->m_FirstGraph);
        const CPar* result = first < block->m_Results.size() ? block->m_Results[first] : nullptr;
        const CPar* column = result && !result->m_SubValues.empty() ? result->m_SubValues.front() : nullptr;
        return column ? column->m_SubValues.size() : 0;
    }

    CQelDoc doc;
    OneVarBlockView view;
    std::unique_ptr<CBlock> block;
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
};

void BM_SpectrogramPage(benchmark::State& state)
{
    static Page page;
    // The first apply of the process, before scipy runs.
    static const std::pair<double, double> first = page.Apply();
    static const Scipy scipy = RunScipy(page.view.var->m_Samples);
    benchref::CMedianTime rounds;
    benchref::CMedianTime analyses;
    benchref::CMedianTime repaints;
    for (auto _ : state) {
        const double cpu = benchref::CpuSeconds();
        const auto [analysis, paint] = page.Apply();
        rounds.Add(analysis + paint, benchref::CpuSeconds() - cpu);
        analyses.Add(analysis);
        repaints.Add(page.Paint());
        state.SetIterationTime(analysis + paint);
    }
    benchref::Report(state, "scipy", rounds.Get(), scipy.seconds);
    state.counters["analysis_ms"] = analyses.Get() * 1e3;
    state.counters["repaint_ms"] = repaints.Get() * 1e3;
    state.counters["first_ms"] = (first.first + first.second) * 1e3;
    state.counters["first_analysis_ms"] = first.first * 1e3;
    state.counters["first_paint_ms"] = first.second * 1e3;
    state.counters["same_shifts"] = static_cast<double>(page.Shifts()) == scipy.shifts ? 1.0 : 0.0;
}
BENCHMARK(BM_SpectrogramPage)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Pages the process has touched for the first time so far.
long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

std::string g_Folder; // the private folders of the started program

// Counts the paints of the graph window.
class CPaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
    int paints = 0;
};

// The program started over the recording, with the template in its folder.
struct Program {
    Program()
    {
        SetMessageBoxHook([](int, const std::string& text) {
            std::fprintf(stderr, "message: %s\n", text.c_str());
            return kAnswerOk;
        });
        app = std::make_unique<CQelApp>();
        ready = app->InitInstance({"-nologo"});
        if (!ready)
            return;
        path = g_Folder + "/signal.qel";
        {
            CQelDoc doc;
            doc.m_TimestampFrequency = kFrequency;
            doc.m_EndTick = static_cast<int32_t>(kSamples / kRate * kFrequency);
            CPar* signal = NewSignal();
            doc.m_Continuous.push_back(signal);
            doc.UpdateVariableLists(SELECT_KEEP);
            ready = doc.SaveToPath(path) == 1;
            samples = signal->m_Samples;
            // The page's spectrogram, kept as a template.
            OneVarBlockView view;
            view.var = signal;
            CBlock block(DRect(0.0, 0.0, kWidth / kDpi, kHeight / kDpi, kDpi), 24, kDpi);
            block.SetView(&view);
            block.SetFunction(24, &doc);
            block.SetDefaultAxisTitles();
            block.ResolveVariableParameters(&doc, 1, 1);
            const auto& params = block.GetParameters();
            SetParameterInt(params, ParamName::kSpectrogramNumberOfFrValues, 4);
            SetParameterDouble(params, ParamName::kShiftSec, 0.02561);
            SetParameterDouble(params, ParamName::kSpectrogramNumberOfShifts, kShifts);
            std::string dir = GetCoreOptions().m_TemplateDir;
            if (!dir.empty() && dir.back() != '/')
                dir += '/';
            // The template names its channel: the window shows that one,
            // whatever else is selected.
            ready = ready && block.SaveTemplate((dir + "spectrogram.qtp").c_str(), 0, 1) == 1;
            // The same without the name: a new window shows the selection.
            ready = ready && block.SaveTemplate((dir + "spectrogram_selected.qtp").c_str(), 0, 0) == 1;
        }
        ready = ready && app->OpenDocumentFile(path);
        RunScript("d = OpenDocument(\"" + path + "\")\nSelectAll(d)\n");
    }
    ~Program()
    {
        if (app)
            app->ExitInstance();
        app.reset();
        SetMessageBoxHook({});
    }
    void RunScript(const std::string& text)
    {
        app->RunScriptText(text);
        QApplication::processEvents();
    }
    // One apply of a template to a window, painted: seconds.
    double Apply(const std::string& name, int window)
    {
        const double seconds = benchref::Seconds([&] {
            RunScript("d = OpenDocument(\"" + path + "\")\nApplyTemplateToWindow(d, \"" + name + "\", " +
                      std::to_string(window) + ")\n");
        });
        if (auto* view = dynamic_cast<CQelView*>(app->GetActiveView()); view && view != watched) {
            view->viewport()->installEventFilter(&counter);
            watched = view;
        }
        return seconds;
    }
    const CBlock* Block() const
    {
        auto* view = dynamic_cast<CQelView*>(app->GetActiveView());
        return view ? view->GetBlock() : nullptr;
    }
    size_t Shifts() const
    {
        const CBlock* block = Block();
        if (!block)
            return 0;
        const auto first = static_cast<size_t>(block->m_FirstGraph);
        const CPar* result = first < block->m_Results.size() ? block->m_Results[first] : nullptr;
        const CPar* column = result && !result->m_SubValues.empty() ? result->m_SubValues.front() : nullptr;
        return column ? column->m_SubValues.size() : 0;
    }

    std::unique_ptr<CQelApp> app;
    CPaintCounter counter;
    const CQelView* watched = nullptr;
    std::string path;
    std::vector<int16_t> samples;
    bool ready = false;
};

std::unique_ptr<Program> g_Program;

void RunTemplateApply(benchmark::State& state, const std::string& name, int window)
{
    if (!g_Program)
        g_Program = std::make_unique<Program>();
    Program& program = *g_Program;
    if (!program.ready) {
        state.SkipWithError("the program did not start over the recording");
        return;
    }
    const double first = program.Apply(name, window);
    // A run measured in a memory group leaves the reference out: python's
    // own memory would fill the group.
    static const Scipy scipy = std::getenv("QEL_BENCH_NO_REFERENCE") ? Scipy{} : RunScipy(program.samples);
    benchref::CMedianTime rounds;
    long fewestFaults = -1;
    program.counter.paints = 0;
    // The peak of the rounds alone, above what the first apply left.
    bench::ResetPeakRss();
    const int64_t base = bench::CurrentRss();
    for (auto _ : state) {
        const double cpu = benchref::CpuSeconds();
        const long faults = MinorFaults();
        const double seconds = program.Apply(name, window);
        const long made = MinorFaults() - faults;
        fewestFaults = fewestFaults < 0 ? made : std::min(fewestFaults, made);
        rounds.Add(seconds, benchref::CpuSeconds() - cpu);
        state.SetIterationTime(seconds);
    }
    benchref::Report(state, "scipy", rounds.Get(), scipy.seconds);
    state.counters["first_ms"] = first * 1e3;
    state.counters["peak_mb"] = static_cast<double>(bench::PeakRss()) / 1048576.0;
    state.counters["peak_above_mb"] = static_cast<double>(bench::PeakRss() - base) / 1048576.0;
    state.counters["page_faults"] = static_cast<double>(fewestFaults);
    state.counters["paints"] = static_cast<double>(program.counter.paints) / static_cast<double>(state.iterations());
    state.counters["same_shifts"] = static_cast<double>(program.Shifts()) == scipy.shifts ? 1.0 : 0.0;
    const CBlock* block = program.Block();
    state.counters["variables"] =
        block ? static_cast<double>(block->m_Results.size()) - static_cast<double>(block->m_FirstGraph) : 0.0;
}

// Window 1 shows the channel the template names.
void BM_SpectrogramTemplateApply(benchmark::State& state) { RunTemplateApply(state, "spectrogram", 1); }
// Window 2 is opened by a template without names and shows the selection:
// the channel, "StartStop" and "AllFile".
void BM_SpectrogramTemplateApplySelected(benchmark::State& state)
{
    RunTemplateApply(state, "spectrogram_selected", 2);
}
BENCHMARK(BM_SpectrogramTemplateApply)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectrogramTemplateApplySelected)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// One run of this program for BM_SpectrogramTemplateApply alone, in a new
// memory group of groupMB below `parent` (0: roomy, no group): its cpu_ms
// and page_faults, and the group's peak as the kernel counts it (the page
// cache of files written too). False where it did not run.
struct GroupRun {
    double cpuMs = 0.0;
    double faults = 0.0;
    double peakMB = 0.0;
};

double CounterIn(const std::string& text, const std::string& name)
{
    const size_t at = text.find(" " + name + "=");
    if (at == std::string::npos)
        return -1.0;
    const char* begin = text.c_str() + at + name.size() + 2;
    char* end = nullptr;
    double value = std::strtod(begin, &end);
    if (end && *end == 'k')
        value *= 1e3;
    return value;
}

int64_t NumberIn(const std::string& file)
{
    std::ifstream in(file);
    long long n = -1;
    in >> n;
    return static_cast<int64_t>(n);
}

bool RunApplyInGroup(const std::string& parent, int64_t groupMB, GroupRun& run)
{
    const std::string group = parent + "/qel-apply-" + std::to_string(::getpid()) + "-" + std::to_string(groupMB);
    if (groupMB > 0) {
        if (::mkdir(group.c_str(), 0755) != 0)
            return false;
        const int64_t bytes = groupMB << 20;
        std::ofstream(group + "/memory.limit_in_bytes") << bytes; // v1
        std::ofstream(group + "/memory.max") << bytes;            // v2
    }
    int out[2];
    if (::pipe(out) != 0)
        return false;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        if (groupMB > 0)
            std::ofstream(group + "/cgroup.procs") << ::getpid();
        ::setenv("QEL_BENCH_NO_REFERENCE", "1", 1);
        char name[] = "bench_gui_spectrogram_page";
        char filter[] = "--benchmark_filter=^BM_SpectrogramTemplateApply/";
        char* argv[] = {name, filter, nullptr};
        ::execv("/proc/self/exe", argv);
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    ::close(out[0]);
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (groupMB > 0) {
        run.peakMB = static_cast<double>(std::max(NumberIn(group + "/memory.max_usage_in_bytes"),
                                                  NumberIn(group + "/memory.peak"))) / 1048576.0;
        ::rmdir(group.c_str());
    }
    run.cpuMs = CounterIn(text, "cpu_ms");
    run.faults = CounterIn(text, "page_faults");
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.cpuMs > 0.0;
}

// The apply above in a memory group of 200 MB against the same apply
// roomy, CPU time: each in a process of its own (this program run again for
// BM_SpectrogramTemplateApply alone, the reference left out), in
// interleaved pairs, the median of each. The group is a real memory cgroup
// made below QEL_BENCH_MEMORY_GROUP, a folder of the cgroup file system (v1
// memory or v2) where the bench may make groups; without it the case is
// skipped. Counters:
//   roomy_cpu_ms, group_cpu_ms   median cpu_ms of the case's rounds
//   group_over_roomy             their ratio (goal: at most 1.3)
//   group_peak_mb                the most a group held, the highest of the runs
//   group_page_faults            median page_faults in the group
void BM_SpectrogramTemplateApplyInGroup(benchmark::State& state)
{
    const char* parent = std::getenv("QEL_BENCH_MEMORY_GROUP");
    if (!parent) {
        state.SkipWithError("QEL_BENCH_MEMORY_GROUP names no folder for memory groups");
        return;
    }
    std::vector<double> roomy, group, faults;
    double peak = 0.0;
    for (auto _ : state) {
        GroupRun free, tight;
        if (!RunApplyInGroup(parent, 0, free) || !RunApplyInGroup(parent, state.range(0), tight)) {
            state.SkipWithError("a run of the apply failed");
            return;
        }
        roomy.push_back(free.cpuMs);
        group.push_back(tight.cpuMs);
        faults.push_back(tight.faults);
        peak = std::max(peak, tight.peakMB);
    }
    const double roomyMs = benchref::Median(roomy);
    const double groupMs = benchref::Median(group);
    state.counters["roomy_cpu_ms"] = roomyMs;
    state.counters["group_cpu_ms"] = groupMs;
    state.counters["group_over_roomy"] = roomyMs > 0.0 ? groupMs / roomyMs : 0.0;
    state.counters["group_peak_mb"] = peak;
    state.counters["group_page_faults"] = benchref::Median(faults);
}
BENCHMARK(BM_SpectrogramTemplateApplyInGroup)->Arg(200)->Iterations(5)->Unit(benchmark::kSecond);

} // namespace

// The program's own application, over private folders, before the pages.
int main(int argc, char** argv)
{
    return RunQelAppBenchmarks(argc, argv, "bench_gui_spectrogram_page", g_Folder, [] { g_Program.reset(); });
}
