// PutMatrix of a continuous variable of 10^7 samples: its matrix (samples
// to millivolts) written as a MAT file, beside a plain write() of the same
// 80 MB of doubles in the same run. GNU Octave's own load of the file is
// timed apart (octave_load_ms, best of three, 0 without octave-cli): it is
// the child's work, not ours. Counters as BenchReference.h describes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/BenchMain.h"
#include "bench/BenchReference.h"
#include "document/Par.h"
#include "io/matlab/MatFile.h"
#include "io/matlab/MatlabData.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSamples = 10'000'000;

CPar& Variable()
{
    static CPar var("Wide", PAR_CONTINUOUS);
    if (var.m_Samples.empty()) {
        var.m_Samples.resize(kSamples);
        for (int i = 0; i < kSamples; ++i)
            var.m_Samples[size_t(i)] = int16_t((i * 37) % 20000 - 10000);
        var.m_Timestamps = {0};
        var.m_Ends = {0};
        var.m_ADFactor = 0.001;
    }
    return var;
}

// Seconds of octave-cli's own load of the file, as it reports them; 0 when
// octave-cli cannot run.
double OctaveLoadSeconds(const std::string& path)
{
    const std::string code = "tic; load('" + path + "'); printf('%.9f\\n', toc);";
    char* argv[] = {const_cast<char*>("octave-cli"), const_cast<char*>("--no-init-file"),
                    const_cast<char*>("--no-site-file"), const_cast<char*>("--quiet"),
                    const_cast<char*>("--eval"), const_cast<char*>(code.c_str()), nullptr};
    int out[2];
    if (::pipe(out) != 0)
        return 0.0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t got = 0;
    while (spawned == 0 && (got = ::read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(got));
    ::close(out[0]);
    if (spawned != 0)
        return 0.0;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::atof(text.c_str()) : 0.0;
}

void BM_PutContinuousMatrix(benchmark::State& state)
{
    const fs::path dir = fs::temp_directory_path() / ("qel-bench-matlab-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string mat = (dir / "put.mat").string();
    const std::string plain = (dir / "plain.bin").string();
    CPar& var = Variable();
    std::vector<double> reference(size_t(kSamples), 0.5);
    std::vector<CMatlabMatrix> matrices; // kept from run to run, as the send keeps it
    benchref::RunBeside(
        state, "write",
        [&] {
            std::vector<std::string> bad;
            BuildMatlabSendMatrices(var, 1000.0, bad, matrices);
            std::string error;
            if (!WriteMatMatrix(mat, matrices[0].m_Name, matrices[0].m_Rows, matrices[0].m_Columns,
                                matrices[0].m_Data.data(), error))
                state.SkipWithError(error.c_str());
        },
        [&] {
            const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const char* bytes = reinterpret_cast<const char*>(reference.data());
            size_t left = reference.size() * sizeof(double);
            while (fd >= 0 && left > 0) {
                const ssize_t n = ::write(fd, bytes, left);
                if (n <= 0)
                    break;
                bytes += n;
                left -= size_t(n);
            }
            if (fd >= 0)
                ::close(fd);
        });
    benchref::CMedianTime octave;
    for (int run = 0; run < 3; ++run)
        if (const double seconds = OctaveLoadSeconds(mat); seconds > 0)
            octave.Add(seconds);
    state.counters["octave_load_ms"] = octave.Get() * 1e3;
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_PutContinuousMatrix)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

QEL_BENCHMARK_MAIN()
