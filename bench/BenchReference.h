#pragma once
// Timing beside a reference in the same run, shared by the benchmarks.
//
// Both sides report their best of several warm runs: on a shared machine the
// best run is the one least disturbed by others, and a warm run pays no page
// faults for memory the side has used before. Counters, all in one shape:
//   ms              our best time
//   <ref>_ms        the reference's best time
//   <ref>_over_ours the reference's time over ours: above 1, we are faster
// A reference that cannot run (no python3 or numpy) reports 0 for both.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace benchref {

// Seconds one call of f takes.
template <class F> double Seconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class CBestTime {
public:
    void Add(double seconds) { m_Seconds = std::min(m_Seconds, seconds); }
    double Get() const { return m_Seconds == std::numeric_limits<double>::infinity() ? 0.0 : m_Seconds; }

private:
    double m_Seconds = std::numeric_limits<double>::infinity();
};

inline void Report(benchmark::State& state, const std::string& reference, double ours, double theirs)
{
    state.counters["ms"] = ours * 1e3;
    state.counters[reference + "_ms"] = theirs * 1e3;
    state.counters[reference + "_over_ours"] = ours > 0.0 ? theirs / ours : 0.0;
}

// Times ours and the plain reference in turns, each once per iteration, and
// reports both best times. Register with UseManualTime(): the benchmark's own
// time is then ours.
template <class Ours, class Reference>
void RunBeside(benchmark::State& state, const std::string& reference, Ours&& ours, Reference&& theirs)
{
    CBestTime best;
    CBestTime bestReference;
    for (auto _ : state) {
        const double seconds = Seconds(ours);
        best.Add(seconds);
        bestReference.Add(Seconds(theirs));
        state.SetIterationTime(seconds);
    }
    Report(state, reference, best.Get(), bestReference.Get());
}

// Runs `setup` once, then `statement` warmups + repeats times, all at module
// level inside one Debian python3 process, and returns the best of the
// timed runs in seconds (0 when python3 fails). What the setup and the
// statement print goes to `printed` when given, for checks of the results.
// The OpenBLAS tuning variables some shells set slow numpy down; the child
// runs without them.
inline double PythonBestSeconds(const std::string& setup, const std::string& statement, int repeats = 7,
                                int warmups = 2, std::string* printed = nullptr)
{
    static const char* const kProgram = "import gc, sys, time\n"
                                        "setup, statement = sys.argv[1], sys.argv[2]\n"
                                        "warmups, repeats = int(sys.argv[3]), int(sys.argv[4])\n"
                                        "g = {'__name__': '__main__'}\n"
                                        "exec(compile(setup, '<setup>', 'exec'), g)\n"
                                        "code = compile(statement, '<reference>', 'exec')\n"
                                        "best = float('inf')\n"
                                        "gc.disable()\n"
                                        "for run in range(warmups + repeats):\n"
                                        "    start = time.perf_counter()\n"
                                        "    exec(code, g)\n"
                                        "    seconds = time.perf_counter() - start\n"
                                        "    if run >= warmups:\n"
                                        "        best = min(best, seconds)\n"
                                        "print(repr(best))\n";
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
    // The time is the last line.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const size_t last = text.find_last_of('\n');
    const size_t from = last == std::string::npos ? 0 : last + 1;
    if (printed)
        *printed = text.substr(0, from);
    double seconds = 0.0;
    const auto [end, ec] = std::from_chars(text.data() + from, text.data() + text.size(), seconds);
    (void)end;
    return ec == std::errc() && seconds > 0.0 && seconds < std::numeric_limits<double>::infinity() ? seconds : 0.0;
}

} // namespace benchref
