#pragma once
// Timing beside a reference in the same run, shared by the benchmarks.
//
// Both sides report the median of several warm rounds, wall time and CPU
// time: a best single round flatters whichever side had the quietest moment
// on a shared machine, and a median is what a user waits for as a rule. A
// warm round pays no page faults for memory the side has used before.
// Counters, all in one shape:
//   ms              our median wall time
//   cpu_ms          our median CPU time (all threads of the process)
//   <ref>_ms        the reference's median wall time
//   <ref>_cpu_ms    the reference's median CPU time
//   <ref>_over_ours the reference's median over ours: above 1, we are faster
//   <ref>_cpu_over_ours the same of the CPU times, where both are known
// A reference that cannot run (no python3 or numpy) reports 0 for both.
//
// Seconds() reads both clocks and remembers the pair; a CMedianTime given
// that wall time, and Report() given a median, find the CPU time beside it,
// so that a benchmark timing its own rounds gets both without more code.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace benchref {

// CPU seconds the process has used so far, all threads.
inline double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The CPU time measured beside a wall time, found by the wall time: the
// recent single rounds, and every median and python figure of the run.
class CCpuBeside {
public:
    static void Note(double wall, double cpu)
    {
        auto& k = Kept();
        k.rounds[k.next % k.rounds.size()] = {wall, cpu};
        ++k.next;
    }
    static void NoteLasting(double wall, double cpu) { Kept().lasting.emplace_back(wall, cpu); }
    // -1 when the wall time was not measured here.
    static double Find(double wall)
    {
        const auto& k = Kept();
        if (!(wall > 0.0))
            return -1.0;
        for (auto it = k.lasting.rbegin(); it != k.lasting.rend(); ++it)
            if (it->first == wall)
                return it->second;
        for (const auto& [w, c] : k.rounds)
            if (w == wall)
                return c;
        return -1.0;
    }

private:
    struct Store {
        std::array<std::pair<double, double>, 256> rounds{};
        size_t next = 0;
        std::vector<std::pair<double, double>> lasting;
    };
    static Store& Kept()
    {
        thread_local Store store;
        return store;
    }
};

// Wall seconds one call of f takes (its CPU time is noted beside them).
template <class F> double Seconds(F&& f)
{
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    f();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    CCpuBeside::Note(wall, CpuSeconds() - cpu);
    return wall;
}

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

// The rounds of one side; Get() is the median wall time.
class CMedianTime {
public:
    void Add(double seconds)
    {
        m_Wall.push_back(seconds);
        const double cpu = CCpuBeside::Find(seconds);
        if (cpu >= 0.0)
            m_Cpu.push_back(cpu);
    }
    void Add(double seconds, double cpu)
    {
        m_Wall.push_back(seconds);
        m_Cpu.push_back(cpu);
    }
    double Get() const
    {
        const double wall = Median(m_Wall);
        if (!m_Cpu.empty() && m_Cpu.size() == m_Wall.size())
            CCpuBeside::NoteLasting(wall, Median(m_Cpu));
        return wall;
    }
    double Cpu() const { return m_Cpu.size() == m_Wall.size() ? Median(m_Cpu) : -1.0; }
    size_t Rounds() const { return m_Wall.size(); }

private:
    std::vector<double> m_Wall;
    std::vector<double> m_Cpu;
};

// The name the benchmarks grew up with, when they kept the best round.
using CBestTime = CMedianTime;

inline void Report(benchmark::State& state, const std::string& reference, double ours, double theirs)
{
    state.counters["ms"] = ours * 1e3;
    const double cpu = CCpuBeside::Find(ours);
    if (cpu >= 0.0)
        state.counters["cpu_ms"] = cpu * 1e3;
    state.counters[reference + "_ms"] = theirs * 1e3;
    const double theirCpu = CCpuBeside::Find(theirs);
    if (theirCpu >= 0.0)
        state.counters[reference + "_cpu_ms"] = theirCpu * 1e3;
    state.counters[reference + "_over_ours"] = ours > 0.0 ? theirs / ours : 0.0;
    if (cpu > 0.0 && theirCpu >= 0.0)
        state.counters[reference + "_cpu_over_ours"] = theirCpu / cpu;
}

// Times ours and the plain reference in turns, each once per iteration, and
// reports both medians. Register with UseManualTime(): the benchmark's own
// time is then ours.
template <class Ours, class Reference>
void RunBeside(benchmark::State& state, const std::string& reference, Ours&& ours, Reference&& theirs)
{
    CMedianTime mine;
    CMedianTime plain;
    for (auto _ : state) {
        const double seconds = Seconds(ours);
        mine.Add(seconds);
        plain.Add(Seconds(theirs));
        state.SetIterationTime(seconds);
    }
    Report(state, reference, mine.Get(), plain.Get());
}

// Runs `setup` once, then `statement` warmups + repeats times, all at module
// level inside one Debian python3 process, and returns the median wall time
// of the timed runs in seconds (0 when python3 fails); their median CPU time
// is noted beside it for Report(). What the setup and the
// statement print goes to `printed` when given, for checks of the results.
// The OpenBLAS tuning variables some shells set slow numpy down; the child
// runs without them.
inline double PythonMedianSeconds(const std::string& setup, const std::string& statement, int repeats = 7,
                                int warmups = 2, std::string* printed = nullptr)
{
    static const char* const kProgram = "import gc, sys, time\n"
                                        "setup, statement = sys.argv[1], sys.argv[2]\n"
                                        "warmups, repeats = int(sys.argv[3]), int(sys.argv[4])\n"
                                        "g = {'__name__': '__main__'}\n"
                                        "exec(compile(setup, '<setup>', 'exec'), g)\n"
                                        "code = compile(statement, '<reference>', 'exec')\n"
                                        "walls, cpus = [], []\n"
                                        "gc.disable()\n"
                                        "for run in range(warmups + repeats):\n"
                                        "    cpu = time.process_time()\n"
                                        "    start = time.perf_counter()\n"
                                        "    exec(code, g)\n"
                                        "    seconds = time.perf_counter() - start\n"
                                        "    cpu = time.process_time() - cpu\n"
                                        "    if run >= warmups:\n"
                                        "        walls.append(seconds)\n"
                                        "        cpus.append(cpu)\n"
                                        "def median(v):\n"
                                        "    v = sorted(v)\n"
                                        "    h = len(v) // 2\n"
                                        "    return v[h] if len(v) % 2 else 0.5 * (v[h - 1] + v[h])\n"
                                        "print(repr(median(walls)), repr(median(cpus)))\n";
    const std::string warm = std::to_string(warmups);
    const std::string reps = std::to_string(repeats);
    std::vector<char*> argv = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>("-c"),
                               const_cast<char*>(kProgram),           const_cast<char*>(setup.c_str()),
                               const_cast<char*>(statement.c_str()),  const_cast<char*>(warm.c_str()),
                               const_cast<char*>(reps.c_str()),       nullptr};
    static const char* const kDropped[] = {"OPENBLAS_CORETYPE=", "OPENBLAS_L2_SIZE=", "MALLOC_MMAP_MAX_=",
                                           "MALLOC_TRIM_THRESHOLD_="};
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        bool keep = true;
        for (const char* name : kDropped)
            keep = keep && std::strncmp(*e, name, std::strlen(name)) != 0;
        if (keep)
            env.push_back(*e);
    }
    // glibc hands big blocks back to the kernel on free, so each numpy call
    // would fault its result's pages in again. Told to keep them, the one
    // process reuses its memory from run to run as ours does.
    env.push_back(const_cast<char*>("MALLOC_MMAP_MAX_=0"));
    env.push_back(const_cast<char*>("MALLOC_TRIM_THRESHOLD_=68719476736"));
    env.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0)
        return 0.0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    if (spawned == 0) {
        char buffer[256];
        ssize_t got = 0;
        while ((got = ::read(out[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(got));
    }
    ::close(out[0]);
    if (spawned != 0)
        return 0.0;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 0.0;
    // The times are the last line: wall, then CPU.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const size_t last = text.find_last_of('\n');
    const size_t from = last == std::string::npos ? 0 : last + 1;
    if (printed)
        *printed = text.substr(0, from);
    double seconds = 0.0;
    double cpu = -1.0;
    const char* const stop = text.data() + text.size();
    const auto [end, ec] = std::from_chars(text.data() + from, stop, seconds);
    if (ec != std::errc() || !(seconds > 0.0) || !(seconds < std::numeric_limits<double>::infinity()))
        return 0.0;
    if (end < stop && *end == ' ')
        std::from_chars(end + 1, stop, cpu);
    if (cpu >= 0.0)
        CCpuBeside::NoteLasting(seconds, cpu);
    return seconds;
}

// The name the benchmarks grew up with, when it gave the best run.
inline double PythonBestSeconds(const std::string& setup, const std::string& statement, int repeats = 7,
                                int warmups = 2, std::string* printed = nullptr)
{
    return PythonMedianSeconds(setup, statement, repeats, warmups, printed);
}

} // namespace benchref
