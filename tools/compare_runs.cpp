// Runs random documents through every analysis type as an analysis window
// does and prints all that the runs give, in a stable text form: two builds
// that compute the same print the same bytes.
//
//   compare_runs [--full | --digest] [--check] [--choice-lines N] FIRST_SEED [COUNT]
//
// For each seed it builds a document of random spike trains, events,
// intervals, markers, waveforms and continuous signals (random counts,
// lengths and names, sometimes two names that differ only in case), then
// for each analysis type, in a random order: opens a window of the type (a
// new block applied into an empty window), applies changed parameters from
// the grid, sometimes changes the window's analysis (a new block applied into
// a window with results), saves and loads templates, adds variables to the
// document, and recalculates the windows that ask for it. After every step
// it prints the window's parameters and results; at the end the document's
// variables. Results are printed as checksums of their bits; --full prints
// every value, --digest only one line a seed with a checksum of its text.
// --choice-lines N keeps a changed choice among its first N lines (a line
// drawn past them takes the last of them; every draw is as without it): the
// far lines of the long lists (16384 frequency values) make single steps of
// a minute, which a short run of a seed leaves out.
//
// A new analysis or a template goes into a window by the graph window's own
// steps (block/BlockWindow.h), which this window takes over an interface
// of its own. --check also holds every seed to two rules and ends with
// status 1, naming each break on stderr, when one does not hold: a new
// analysis or template that is stopped or refused over a page gives that
// page back as it was (its variables, parameters, results and range), and
// a seed run twice prints the same text.
#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "analyses/AnalysisTypes.h"
#include "analyses/ParameterNames.h"
#include "block/Block.h"
#include "block/BlockWindow.h"
#include "document/DocViews.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Options.h"

namespace {

// ---- Output

std::string g_Out;
bool g_Full = false;
bool g_Digest = false;
bool g_Check = false;
std::string g_TempDir;
// What --check found against the rules, one line each.
std::vector<std::string> g_Failures;
std::uint64_t g_Seed = 0;
// The second run of a seed under --check, which only compares its text.
bool g_Rerun = false;
// How many lines of a choice a changed parameter takes from (--choice-lines).
int g_ChoiceLines = std::numeric_limits<int>::max();

void Emit(const std::string& line)
{
    g_Out += line;
    g_Out += '\n';
}

// Paths of this run print as <tmp>, so runs in other folders compare.
std::string Clean(std::string text)
{
    for (size_t at; !g_TempDir.empty() && (at = text.find(g_TempDir)) != std::string::npos;)
        text.replace(at, g_TempDir.size(), "<tmp>");
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = '|';
    return text;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

struct Hash {
    std::uint64_t h = 1469598103934665603ull;
    void Bytes(const void* data, size_t n)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
    template <class T> void Vector(const std::vector<T>& v)
    {
        const size_t n = v.size();
        Bytes(&n, sizeof n);
        if (n)
            Bytes(v.data(), n * sizeof(T));
    }
    void Text(const std::string& s)
    {
        const size_t n = s.size();
        Bytes(&n, sizeof n);
        Bytes(s.data(), n);
    }
};

std::string Number(double v)
{
    return Format("%.17g", v);
}

template <class T> std::string Values(const std::vector<T>& v)
{
    std::string text;
    for (const T& x : v) {
        text += ' ';
        if constexpr (std::is_floating_point_v<T>)
            text += Number(x);
        else
            text += std::to_string(x);
    }
    return text;
}

void PrintPar(const CPar* p, const std::string& indent)
{
    if (!p) {
        Emit(indent + "null");
        return;
    }
    Hash h;
    h.Vector(p->m_Values);
    h.Vector(p->m_Timestamps);
    h.Vector(p->m_Ends);
    h.Vector(p->m_Samples);
    for (const std::string& s : p->m_Strings)
        h.Text(s);
    Emit(indent + Format("%s type %d n %zu/%zu/%zu/%zu/%zu sub %zu int %d value %s text '%s' x %s y %s lh %s %s e %s %s %s "
                         "var '%s' hash %016" PRIx64,
                         Clean(p->m_Name).c_str(), static_cast<int>(p->m_Type), p->m_Values.size(),
                         p->m_Timestamps.size(), p->m_Ends.size(), p->m_Samples.size(), p->m_Strings.size(),
                         p->m_SubValues.size(), p->m_IntValue, Number(p->m_Value).c_str(), Clean(p->m_Text).c_str(),
                         Number(p->m_X).c_str(), Number(p->m_Y).c_str(), Number(p->m_Low).c_str(),
                         Number(p->m_High).c_str(), Number(p->m_Extra1).c_str(), Number(p->m_Extra2).c_str(),
                         Number(p->m_Extra3).c_str(), p->m_pVar ? Clean(p->m_pVar->m_Name).c_str() : "",
                         h.h));
    if (g_Full) {
        if (!p->m_Values.empty())
            Emit(indent + "  values" + Values(p->m_Values));
        if (!p->m_Timestamps.empty())
            Emit(indent + "  ticks" + Values(p->m_Timestamps));
        if (!p->m_Ends.empty())
            Emit(indent + "  ends" + Values(p->m_Ends));
    }
    for (const CPar* sub : p->m_SubValues)
        PrintPar(sub, indent + "  ");
}

// ---- Application services: nothing is shown, everything is written down

class DriverApp : public CAppServices {
public:
    int DisplayMessage(int icon, const std::string& text) override
    {
        Emit(Format("  message %d: %s", icon, Clean(text).c_str()));
        return kAnswerOk;
    }
    int AskYesNo(const std::string& text) override
    {
        Emit("  question: " + Clean(text));
        return kAnswerYes;
    }
    // A clock that moves only when asked to wait: a throttled step happens at
    // the same place in every run.
    std::uint32_t TickCount() const override { return m_Now; }
    void SleepMs(int milliseconds) override { m_Now += static_cast<std::uint32_t>(std::max(milliseconds, 0)); }
    void SendResultsToMatlab(const std::vector<CPar*>& results, int mode, const std::string& name,
                             int first) override
    {
        Emit(Format("  matlab '%s' mode %d first %d results %zu", Clean(name).c_str(), mode, first, results.size()));
        for (const CPar* r : results)
            PrintPar(r, "    ");
    }
    void RunMatlabCommand(const std::string& command) override { Emit("  matlab command: " + Clean(command)); }
    void PostExcelExport(int mode, CBlock*, std::vector<CPar*>* results, const std::string& sheet,
                         const std::string& cell) override
    {
        Emit(Format("  excel %d '%s' '%s' results %zu", mode, Clean(sheet).c_str(), Clean(cell).c_str(),
                    results ? results->size() : 0));
    }
    void SelectAnalysis(CQelDoc*, int type) override { Emit(Format("  select analysis %d", type)); }

    std::uint32_t m_Now = 1000;
};

// ---- Random numbers (the same sequence on every platform)

class Random {
public:
    explicit Random(std::uint64_t seed) : m_State(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (m_State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0..n-1
    int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    bool Chance(double p) { return Unit() < p; }

private:
    std::uint64_t m_State;
};

// ---- The document

std::string RandomName(Random& r, const char* stem, int index)
{
    static const char* const kStems[] = {"sig", "Neuron", "unit", "Ch", "spk", "Ev", "Key", "trial", "ad", "Stim"};
    std::string name = r.Chance(0.5) ? std::string(stem) : std::string(kStems[r.Below(10)]);
    name += Format("%03d", index);
    if (r.Chance(0.3))
        name += static_cast<char>('a' + r.Below(4));
    return name;
}

// Sorted distinct ticks in [from, to).
std::vector<int32_t> RandomTicks(Random& r, int count, int from, int to)
{
    std::vector<int32_t> ticks;
    ticks.reserve(static_cast<size_t>(count));
    const bool bursty = r.Chance(0.4);
    for (int i = 0; i < count; ++i) {
        int t = from + static_cast<int>(r.Unit() * (to - from));
        ticks.push_back(t);
        if (bursty && r.Chance(0.3) && i + 3 < count)
            for (int k = 1; k <= 3; ++k, ++i)
                ticks.push_back(std::min(to - 1, t + k * r.Between(20, 200)));
    }
    std::sort(ticks.begin(), ticks.end());
    ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
    return ticks;
}

struct DocumentPlan {
    bool twins = false;
};

std::unique_ptr<CQelDoc> BuildDocument(Random& r, DocumentPlan& plan)
{
    auto doc = std::make_unique<CQelDoc>();
    CQelDoc& d = *doc;
    static const double kFrequencies[] = {1000.0, 10000.0, 20000.0, 40000.0};
    const double frequency = kFrequencies[r.Below(4)];
    d.m_TimestampFrequency = frequency;
    const double seconds = 5.0 + r.Unit() * 55.0;
    const int end = static_cast<int>(seconds * frequency);
    d.m_StartTick = 0;
    d.m_EndTick = end;
    std::vector<std::string> names;
    auto unique = [&](std::string name) {
        while (std::find(names.begin(), names.end(), name) != names.end())
            name += "x";
        names.push_back(name);
        return name;
    };
    auto timestamps = [&](const std::string& name, int count) {
        auto* var = new CPar(name.c_str(), frequency, 0);
        var->m_Timestamps = RandomTicks(r, count, 0, end);
        return var;
    };
    const int neurons = r.Between(1, 6);
    for (int i = 0; i < neurons; ++i) {
        CPar* var = timestamps(unique(RandomName(r, "sig", i + 1)), r.Between(0, 8) == 0 ? 0 : r.Between(5, 1500));
        var->m_IsNeuron = 1;
        d.m_Neurons.push_back(var);
    }
    const int events = r.Between(0, 4);
    for (int i = 0; i < events; ++i)
        d.m_Events.push_back(timestamps(unique(RandomName(r, "Event", i + 1)), r.Between(1, 120)));
    // Two names that differ only in case, as a Spike2 file can have.
    if (r.Chance(0.25) && !d.m_Events.empty()) {
        plan.twins = true;
        std::string name = d.m_Events.front()->m_Name;
        auto it = std::find_if(name.begin(), name.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
        if (it != name.end())
            *it = std::islower(static_cast<unsigned char>(*it)) ? static_cast<char>(std::toupper(*it))
                                                                 : static_cast<char>(std::tolower(*it));
        names.push_back(name);
        d.m_Events.insert(d.m_Events.begin() + r.Below(static_cast<int>(d.m_Events.size()) + 1),
                          timestamps(name, r.Between(1, 120)));
    }
    if (r.Chance(0.25) && d.m_Neurons.size() >= 1) {
        plan.twins = true;
        std::string name = d.m_Neurons.front()->m_Name;
        std::transform(name.begin(), name.end(), name.begin(), [](char c) {
            return std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                              : static_cast<char>(std::toupper(c));
        });
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
            CPar* var = timestamps(name, r.Between(5, 800));
            var->m_IsNeuron = 1;
            d.m_Neurons.push_back(var);
        }
    }
    const int intervals = r.Between(0, 3);
    for (int i = 0; i < intervals; ++i) {
        auto* var = new CPar(unique(RandomName(r, "Trials", i + 1)).c_str(), PAR_INTERVALS);
        var->m_Value = frequency;
        const int n = r.Between(1, 12);
        std::vector<int32_t> starts = RandomTicks(r, n, 0, end - 1);
        for (size_t k = 0; k < starts.size(); ++k) {
            const int limit = k + 1 < starts.size() ? starts[k + 1] : end;
            const int stop = starts[k] + 1 + static_cast<int>(r.Unit() * (limit - starts[k] - 1));
            var->m_Timestamps.push_back(starts[k]);
            var->m_Ends.push_back(std::max(stop, starts[k] + 1));
        }
        d.m_Intervals.push_back(var);
    }
    if (r.Chance(0.5)) {
        auto* marker = new CPar(unique(RandomName(r, "Strobed", 1)).c_str(), frequency, 0);
        marker->m_Timestamps = RandomTicks(r, r.Between(1, 40), 0, end);
        auto* field = new CPar("Value", 0, 0.0, 1.0, 0);
        for (size_t k = 0; k < marker->m_Timestamps.size(); ++k)
            field->m_Strings.push_back(std::to_string(r.Between(1, 5)));
        marker->m_SubValues.push_back(field);
        d.m_Markers.push_back(marker);
    }
    const int waveforms = r.Between(0, 2);
    for (int i = 0; i < waveforms; ++i) {
        auto* var = new CPar(unique(RandomName(r, "wf", i + 1)).c_str(), PAR_WAVEFORMS);
        var->m_Value = frequency;
        var->m_Y = 40000.0;
        var->m_PointsPerWave = r.Between(8, 40);
        var->m_ADFactor = 0.001 * r.Between(1, 20);
        var->m_Timestamps = RandomTicks(r, r.Between(1, 300), 0, end - 1);
        var->m_Samples.resize(var->m_Timestamps.size() * static_cast<size_t>(var->m_PointsPerWave));
        for (int16_t& s : var->m_Samples)
            s = static_cast<int16_t>(r.Between(-2000, 2000));
        d.m_Waveforms.push_back(var);
    }
    const int continuous = r.Between(0, 3);
    for (int i = 0; i < continuous; ++i) {
        auto* var = new CPar(unique(RandomName(r, "AD", i + 1)).c_str(), PAR_CONTINUOUS);
        var->m_Value = frequency;
        static const double kRates[] = {100.0, 250.0, 500.0, 1000.0};
        const double rate = std::min(kRates[r.Below(4)], frequency);
        var->m_Y = rate;
        var->m_ADFactor = 0.001 * r.Between(1, 20);
        const int fragments = r.Chance(0.7) ? 1 : r.Between(2, 4);
        const int points = static_cast<int>(seconds * rate);
        int start = 0;
        const int per = std::max(1, points / fragments);
        for (int f = 0; f < fragments; ++f) {
            var->m_Timestamps.push_back(start);
            var->m_Ends.push_back(static_cast<int32_t>(var->m_Samples.size()));
            const int n = std::max(1, per - r.Between(0, per / 4));
            double phase = r.Unit() * 6.28;
            const double freq = 1.0 + r.Below(40);
            for (int k = 0; k < n; ++k)
                var->m_Samples.push_back(static_cast<int16_t>(
                    1000.0 * std::sin(phase + 6.283185307179586 * freq * k / rate) + r.Between(-300, 300)));
            start += static_cast<int>((n + r.Between(0, per / 2)) * frequency / rate);
            if (start >= end)
                break;
        }
        d.m_Continuous.push_back(var);
    }
    d.UpdateVariableLists(SELECT_NEURONS);
    return doc;
}

void PrintDocumentVariables(CQelDoc& doc)
{
    const std::pair<const char*, ParList*> lists[] = {
        {"neurons", &doc.m_Neurons},       {"events", &doc.m_Events},         {"intervals", &doc.m_Intervals},
        {"markers", &doc.m_Markers},       {"waveforms", &doc.m_Waveforms},   {"continuous", &doc.m_Continuous},
        {"popvectors", &doc.m_PopVectors},
    };
    for (const auto& [kind, list] : lists) {
        Emit(Format("doc %s %zu", kind, list->size()));
        for (const CPar* var : *list)
            PrintPar(var, "  ");
    }
}

// ---- The window

class DriverView;
std::vector<DriverView*> g_Views;

class DriverView : public IBlockWindow, public IDocView, public IDocFrame {
public:
    DriverView(CQelDoc* doc, int id) : m_Doc(doc), m_Id(id)
    {
        m_Block = std::make_unique<CBlock>(DRect(0.5, 0.5, 8.0, 10.5, 96.0), 0, 96.0);
        m_Block->m_pDoc = doc;
        m_Block->SetView(this);
        doc->AddView(this);
        TakeSelectedVariables();
        g_Views.push_back(this);
    }
    ~DriverView() override
    {
        m_Block->SetView(nullptr);
        if (!m_Closed)
            m_Doc->RemoveView(this);
        std::erase(g_Views, this);
    }

    void TakeSelectedVariables()
    {
        m_Variables.clear();
        for (int i = 0; i < m_Doc->GetSelectedVarCount(); ++i)
            m_Variables.push_back(m_Doc->GetSelectedVar(i));
    }

    // IAnalysisView, IBlockView
    int GetVarCount() const override { return static_cast<int>(m_Variables.size()); }
    CPar* GetVarAt(int index) const override
    {
        return index >= 0 && index < GetVarCount() ? m_Variables[static_cast<size_t>(index)] : nullptr;
    }
    bool IsValidView() const override { return !m_Closed; }
    IDocView* GetDocView() override { return this; }
    void SetDrawingSize(int, int) override {}
    void SetStatusText(const std::string&) override {}
    void SetPointReadout(double, double, const std::string&) override {}
    void SetVariables(const std::vector<CPar*>& vars) override { m_Variables = vars; }
    // A note on the window's variables is given once a window.
    bool FirstTimeNoted(const std::string& note) override { return m_NotesGiven.insert(note).second; }

    // IDocView
    DocViewKind GetViewKind() const override { return DocViewKind::Graph; }
    IDocFrame* GetFrame() override { return this; }
    void OnDocumentUpdate(int hint) override
    {
        switch (hint) {
        case HINT_SELECTION_CHANGED:
            TakeSelectedVariables();
            m_Block->m_NeedsRecalc = 1;
            break;
        case HINT_VALUES_CHANGED:
            m_Block->m_NeedsRecalc = 1;
            break;
        case HINT_VARIABLE_RENAMED:
            m_Block->FollowDocumentVariables();
            break;
        case HINT_VARIABLES_ADDED:
            m_Block->DeleteUndoFiles();
            m_Block->FollowDocumentVariables();
            break;
        case HINT_VARIABLES_DELETED:
            std::erase_if(m_Variables, [this](CPar* v) { return !m_Doc->HasVariable(v); });
            m_Block->FollowDocumentVariables();
            m_Block->m_NeedsRecalc = 1;
            break;
        default:
            break;
        }
    }

    // IDocFrame: a window the document closes (a new burst variable closes
    // the other analysis windows).
    void Activate() override {}
    void Close() override
    {
        if (m_Closed)
            return;
        m_Closed = true;
        m_Doc->RemoveView(this);
        Emit(Format("  window %d closed", m_Id));
    }

    // IBlockWindow: the window's steps of a new analysis or template are
    // the graph window's own (block/BlockWindow.h); this window has no
    // selection, grid or layout mode of its own to let go of.
    CBlock& WindowBlock() override { return *m_Block; }
    CQelDoc& WindowDocument() override { return *m_Doc; }
    double WindowScale() const override { return 96.0; }
    void CopyIntoBlock(CBlock& source) override { CopyBlockInto(*this, source, m_Stream); }

    void ApplyBlock(CBlock& source) override
    {
        const PageBeforeStep page = PageForCheck();
        const int computed = ApplyBlockInWindow(*this, source);
        CheckPageGivenBack(page, computed, "new analysis");
    }

    bool LoadTemplateFile(const std::string& path)
    {
        const PageBeforeStep page = PageForCheck();
        const int computed = LoadTemplateInWindow(*this, path, false);
        if (computed < 0)
            return false;
        CheckPageGivenBack(page, computed, "template");
        return true;
    }

    void Print(const std::string& step)
    {
        CBlock& b = *m_Block;
        Emit(Format("window %d %s: type %d results %zu first %d graphs %d stopped %d error '%s'", m_Id, step.c_str(),
                    b.m_Type, b.m_Results.size(), b.m_FirstGraph, b.m_GraphCount, b.LastCalculationStopped() ? 1 : 0,
                    Clean(m_Doc->m_LastError).c_str()));
        PrintPage();
        PrintMatrixFile();
    }

    // The window's variables, parameters, results and common range.
    void PrintPage()
    {
        CBlock& b = *m_Block;
        std::string vars = "  variables";
        for (const CPar* v : m_Variables)
            vars += " " + (v ? v->m_Name : std::string("null"));
        Emit(Clean(vars));
        for (const CPar* p : b.GetParameters())
            if (p && p->m_Type != PAR_LIST)
                Emit(Format("  par %s = %s", Clean(p->m_Name).c_str(),
                            Clean(const_cast<CPar*>(p)->GetValueText()).c_str()));
            else if (p)
                PrintPar(p, "  par ");
        for (const CPar* result : b.m_Results)
            PrintPar(result, "  ");
        Emit(Format("  range %s %s", Number(b.m_CommonYMin).c_str(), Number(b.m_CommonYMax).c_str()));
    }

    // PrintPage's text, not printed.
    std::string PageText()
    {
        std::string text;
        text.swap(g_Out);
        PrintPage();
        text.swap(g_Out);
        return text;
    }

    // The page a window showed before a new analysis or template that was
    // stopped or refused: what it shows now (--check).
    struct PageBeforeStep {
        bool shown = false;
        int type = -1;
        std::string text;
    };
    PageBeforeStep PageForCheck()
    {
        PageBeforeStep page;
        page.shown = g_Check && !m_Block->m_Results.empty();
        if (page.shown) {
            page.type = m_Block->m_Type;
            page.text = PageText();
        }
        return page;
    }
    // Each page given back is named on stderr; one that was not is a
    // failure.
    void CheckPageGivenBack(const PageBeforeStep& before, int computed, const char* step)
    {
        if (!before.shown || computed || g_Rerun)
            return;
        const bool givenBack = PageText() == before.text;
        const AnalysisTypeInfo* info = GetAnalysisTypeInfo(before.type);
        const std::string what =
            Format("seed %" PRIu64 " window %d: a %s %s over a page of %s", g_Seed, m_Id, step,
                   m_Block->LastCalculationStopped() ? "stopped" : "refused", info ? GetAnalysisName(*info) : "?");
        if (givenBack)
            std::fprintf(stderr, "%s gave it back\n", what.c_str());
        else
            g_Failures.push_back(what + " did not give it back");
    }

    static void PrintMatrixFile()
    {
        const std::string path = g_TempDir + "/matrix.txt";
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return;
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Hash h;
        h.Text(bytes);
        Emit(Format("  matrix file %zu bytes hash %016" PRIx64, bytes.size(), h.h));
        in.close();
        std::filesystem::remove(path);
    }

    CQelDoc* m_Doc;
    int m_Id;
    bool m_Closed = false;
    std::unique_ptr<CBlock> m_Block;
    std::vector<CPar*> m_Variables;
    std::set<std::string> m_NotesGiven;
    std::vector<unsigned char> m_Stream;
};

// ---- Parameters changed as a user changes them in the grid

// A line chosen as the grid chooses it: the index the computation reads and
// the text that shows it move together.
void ChooseLine(CPar& p, int line)
{
    p.m_IntValue = line;
    p.SelectChoice(line);
}

bool IsVariableFree(const CPar& p)
{
    // Files the computation reads or writes stay as they are; so do the
    // names of the Matlab and Excel targets.
    static const char* const kKeep[] = {"Stim. Sequence File", "Save File", "Matlab Command", "Matrix Name",
                                        "Sheet Name", "Top Left", "Title"};
    for (const char* name : kKeep)
        if (p.m_Name == name)
            return false;
    return true;
}

void ChangeParameters(Random& r, CParList& list, double chance, CQelDoc& doc)
{
    CPar* rangeType = nullptr;
    int rangeTypeBefore = 0;
    for (CPar* p : list)
        if (p && p->m_Name == ParamName::kXMinXMaxType && p->m_Type == PAR_CHOICE) {
            rangeType = p;
            rangeTypeBefore = p->m_IntValue;
        }
    for (size_t i = 1; i < list.size(); ++i) {
        CPar* p = list[i];
        if (!p)
            continue;
        if (p->m_Name == ParamName::kBlockParameters || p->m_Name == "Draw Mode")
            break;
        // The 3D matrix goes to a file of the run, which is printed.
        if (p->m_Name == ParamName::kSaveFile) {
            p->m_Text = g_TempDir + "/matrix.txt";
            continue;
        }
        if (!IsVariableFree(*p) || !r.Chance(chance))
            continue;
        switch (p->m_Type) {
        case PAR_NUMBER: {
            static const double kFactors[] = {0.5, 2.0, 0.25, 3.0, 1.5, 0.8, -1.0, 0.0};
            const double f = kFactors[r.Below(r.Chance(0.9) ? 6 : 8)];
            double v = p->m_Value == 0.0 ? (r.Chance(0.5) ? 1.0 : 0.0) * f : p->m_Value * f;
            // Whole numbers stay whole.
            if (p->m_Value == std::floor(p->m_Value) && std::abs(p->m_Value) >= 1.0)
                v = std::round(v);
            p->m_Value = v;
            break;
        }
        case PAR_FLAG:
            p->m_IntValue = p->m_IntValue ? 0 : 1;
            break;
        case PAR_CHOICE: {
            int lines = 1;
            for (char c : p->m_Choices)
                lines += c == '\n';
            if (!p->m_Choices.empty() && p->m_Choices.back() == '\n')
                --lines;
            ChooseLine(*p, std::min(r.Below(std::max(lines, 1)), g_ChoiceLines - 1));
            break;
        }
        default:
            break;
        }
    }
    // The grid's rule: "Auto" shows the document's start and end in cells
    // that cannot be edited; a table of ranges is made in its own dialog.
    if (rangeType && rangeType->m_IntValue == 2 && rangeTypeBefore != 2)
        ChooseLine(*rangeType, rangeTypeBefore);
    if (rangeType && rangeType->m_IntValue == 0) {
        for (CPar* p : list) {
            if (p && p->m_Type == PAR_NUMBER && p->m_Name == ParamName::kXMinSec)
                p->m_Value = doc.GetStartTime();
            else if (p && p->m_Type == PAR_NUMBER && p->m_Name == ParamName::kXMaxSec)
                p->m_Value = doc.GetEndTime();
        }
    }
}

// Sets a number of the list; false when the list has none of the name.
bool SetNumber(CParList& list, ParameterName name, double value)
{
    for (CPar* p : list)
        if (p && p->m_Type == PAR_NUMBER && p->m_Name == name) {
            p->m_Value = value;
            return true;
        }
    return false;
}

// ---- One seed

void RecalculateWaiting()
{
    const std::vector<DriverView*> views = g_Views;
    for (DriverView* v : views)
        if (!v->m_Closed && v->m_Block->m_NeedsRecalc) {
            v->m_Block->Recalculate();
            v->Print("redrawn");
        }
}

void RunSeed(std::uint64_t seed)
{
    Random r(seed);
    const std::string folder = g_TempDir + "/templates";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    GetCoreOptions().m_TemplateDir = folder;
    DocumentPlan plan;
    std::unique_ptr<CQelDoc> doc = BuildDocument(r, plan);
    Emit(Format("seed %" PRIu64 " twins %d", seed, plan.twins ? 1 : 0));
    PrintDocumentVariables(*doc);

    // A random selection of variables for the windows.
    {
        std::vector<CPar*> all;
        for (ParList* list : {&doc->m_Neurons, &doc->m_Events, &doc->m_Intervals, &doc->m_Waveforms,
                              &doc->m_Continuous, &doc->m_Markers})
            for (CPar* v : *list) {
                v->m_Selected = r.Chance(0.6) ? 1 : 0;
                all.push_back(v);
            }
        doc->UpdateVariableLists(SELECT_FROM_FLAGS);
    }

    std::vector<int> types(kAnalysisTypeCount);
    for (int t = 0; t < kAnalysisTypeCount; ++t)
        types[static_cast<size_t>(t)] = t;
    for (int i = kAnalysisTypeCount - 1; i > 0; --i)
        std::swap(types[static_cast<size_t>(i)], types[static_cast<size_t>(r.Below(i + 1))]);

    std::vector<std::unique_ptr<DriverView>> windows;
    int nextId = 1;

    // Now and then a page too big to wait aside while its replacement
    // computes: a rate histogram of more than a million bins, replaced by
    // changed parameters, another analysis and a template.
    if (r.Chance(0.03)) {
        DriverView big(doc.get(), nextId++);
        std::unique_ptr<CBlock> block(CBlock::CreateForType(DRect(0.5, 0.5, 8.0, 10.5, 96.0),
                                                            AnalysisTypeNumber(AnalysisType::RateHistogram),
                                                            doc.get(), nullptr));
        block->m_Name = "None";
        big.ApplyBlock(*block);
        CParList list;
        big.m_Block->FillParameterList(list);
        SetNumber(list, ParamName::kBinSec, (doc->GetEndTime() - doc->GetStartTime()) / 1.2e6);
        big.m_Block->ApplyParameterList(list);
        DeleteParameters(list);
        big.Print("big");
        big.m_Block->FillParameterList(list);
        ChangeParameters(r, list, 0.3, *doc);
        big.m_Block->ApplyParameterList(list);
        DeleteParameters(list);
        big.Print("big applied");
        const std::string path = folder + "/big.qtp";
        const int saved = big.m_Block->SaveTemplate(path.c_str(), 0, 0);
        big.m_Block->FillFunctionParameters(r.Below(kAnalysisTypeCount - 1), doc.get(),
                                            GetCoreOptions().m_UseDefAxisLabels, list);
        big.m_Block->ChangeFunction(list);
        DeleteParameters(list);
        big.Print("big function");
        if (saved && big.LoadTemplateFile(path))
            big.Print("big template");
        if (saved && big.LoadTemplateFile(path))
            big.Print("big template again");
    }
    int templates = 0;
    for (int type : types) {
        // A new window of the type (the variables selected in the document).
        auto window = std::make_unique<DriverView>(doc.get(), nextId++);
        DriverView& w = *window;
        {
            std::unique_ptr<CBlock> block(CBlock::CreateForType(DRect(0.5, 0.5, 8.0, 10.5, 96.0), type, doc.get(),
                                                                nullptr));
            block->m_Name = "None";
            w.ApplyBlock(*block);
        }
        w.m_Block->ResolveVariableParameters(doc.get(), 1, 1);
        w.Print(Format("new %d", type));
        windows.push_back(std::move(window));

        // The grid's Apply with changed parameters, once or twice.
        for (int k = r.Between(1, 2); k > 0 && !w.m_Closed; --k) {
            CParList list;
            w.m_Block->FillParameterList(list);
            ChangeParameters(r, list, 0.3, *doc);
            try {
                w.m_Block->ApplyParameterList(list);
            } catch (const std::exception& e) {
                Emit(std::string("  refused: ") + e.what());
            }
            DeleteParameters(list);
            w.Print("applied");
        }

        // The grid's Function changed: a new block applied into a window
        // that has results.
        if (!w.m_Closed && r.Chance(0.35)) {
            const int other = r.Below(kAnalysisTypeCount - 1);
            CParList list;
            w.m_Block->FillFunctionParameters(other, doc.get(), GetCoreOptions().m_UseDefAxisLabels, list);
            ChangeParameters(r, list, 0.2, *doc);
            w.m_Block->ChangeFunction(list);
            DeleteParameters(list);
            w.Print(Format("function %d", other));
        }

        // A template saved, and loaded into this window or an earlier one.
        if (!w.m_Closed && r.Chance(0.2)) {
            const std::string path = Format("%s/t%d.qtp", folder.c_str(), ++templates);
            const int saved = w.m_Block->SaveTemplate(path.c_str(), 0, r.Chance(0.5) ? 1 : 0);
            Emit(Format("template %d saved %d", templates, saved));
            std::vector<DriverView*> open;
            for (DriverView* v : g_Views)
                if (!v->m_Closed)
                    open.push_back(v);
            DriverView* target = open[static_cast<size_t>(r.Below(static_cast<int>(open.size())))];
            if (saved && target->LoadTemplateFile(path))
                target->Print("template");
        }

        // A variable added to the document: the windows follow their choices.
        if (r.Chance(0.15) && !doc->m_Events.empty()) {
            const CPar* source = doc->m_Events[static_cast<size_t>(r.Below(static_cast<int>(doc->m_Events.size())))];
            auto* copy = new CPar(("Copy" + std::to_string(nextId)).c_str(), source->m_Value, 0);
            copy->m_Timestamps = source->m_Timestamps;
            ParList added{copy};
            doc->AddVariables(added, 1);
            Emit("added " + copy->m_Name);
            for (DriverView* v : g_Views)
                if (!v->m_Closed)
                    v->m_Block->m_NeedsRecalc = 1;
        }
        RecalculateWaiting();

        // At most three windows stay open.
        std::erase_if(windows, [](const std::unique_ptr<DriverView>& v) { return v->m_Closed; });
        while (windows.size() > 3)
            windows.erase(windows.begin() + r.Below(static_cast<int>(windows.size())));
        if (GetAppServices().GetCancelFlag())
            Emit("cancel flag set");
    }
    windows.clear();
    PrintDocumentVariables(*doc);
}

// The seed's text, with the exception that ended it, if any.
std::string RunSeedText(std::uint64_t seed)
{
    g_Out.clear();
    g_Seed = seed;
    try {
        RunSeed(seed);
    } catch (const std::exception& e) {
        Emit(std::string("exception: ") + e.what());
        if (g_Check && !g_Rerun)
            g_Failures.push_back(Format("seed %" PRIu64 ": exception: %s", seed, e.what()));
    }
    return g_Out;
}

// The first line where two texts differ, counted from 1.
size_t FirstDifferentLine(const std::string& a, const std::string& b)
{
    size_t line = 1;
    for (size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
        line += a[i] == '\n';
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (std::strcmp(argv[arg], "--full") == 0)
            g_Full = true;
        else if (std::strcmp(argv[arg], "--digest") == 0)
            g_Digest = true;
        else if (std::strcmp(argv[arg], "--check") == 0)
            g_Check = true;
        else if (std::strcmp(argv[arg], "--choice-lines") == 0 && arg + 1 < argc) {
            char* end = nullptr;
            const long n = std::strtol(argv[++arg], &end, 10);
            if (*end != '\0' || n < 1 || n > 1000000) {
                arg = argc;
                break;
            }
            g_ChoiceLines = static_cast<int>(n);
        } else
            break;
    }
    if (arg >= argc || argv[arg][0] == '-') {
        std::fprintf(stderr, "usage: %s [--full | --digest] [--check] [--choice-lines N] FIRST_SEED [COUNT]\n",
                     argv[0]);
        return 2;
    }
    const std::uint64_t first = std::strtoull(argv[arg], nullptr, 10);
    const std::uint64_t count = arg + 1 < argc ? std::strtoull(argv[arg + 1], nullptr, 10) : 1;

    char pattern[] = "/tmp/qel-compare-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    g_TempDir = pattern;
    DriverApp app;
    IAppServices* previous = SetAppServices(&app);
    GetCoreOptions().m_UseDefAxisLabels = 1;
    CBlock::SetSnapshotFolder(g_TempDir + "/", 1);
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        std::string text = RunSeedText(seed);
        // A seed prints the same text every time it runs.
        if (g_Check) {
            g_Rerun = true;
            const std::string again = RunSeedText(seed);
            g_Rerun = false;
            if (again != text)
                g_Failures.push_back(Format("seed %" PRIu64 ": a second run printed other text from line %zu", seed,
                                            FirstDifferentLine(text, again)));
        }
        if (g_Digest) {
            // One line a seed: its first line and a checksum of the rest.
            Hash h;
            h.Text(text);
            const std::string head = text.substr(0, text.find('\n'));
            std::printf("%s bytes %zu hash %016" PRIx64 "\n", head.c_str(), text.size(), h.h);
        } else {
            std::fwrite(text.data(), 1, text.size(), stdout);
        }
        std::fflush(stdout);
    }
    SetAppServices(previous);
    std::error_code ec;
    std::filesystem::remove_all(g_TempDir, ec);
    for (const std::string& failure : g_Failures)
        std::fprintf(stderr, "%s\n", failure.c_str());
    return g_Failures.empty() ? 0 : 1;
}
