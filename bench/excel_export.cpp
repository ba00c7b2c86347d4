// The export of the largest results table a sheet takes (65,535 rows of
// nine numbers under a header row) into a new .xlsx workbook, beside
// python3's xlsxwriter in constant-memory mode writing the same table, in
// the same run. Counters as BenchReference.h describes, and the memory:
//   file_mb             the size of our workbook
//   peak_mb             how far our export's resident pages grew (measured
//                       in a forked child, from its start)
//   peak_over_file      the two over each other
//   xlsxwriter_file_mb, xlsxwriter_peak_mb, xlsxwriter_peak_over_file
//                       the same of the reference (its peak over the
//                       interpreter with the table's values loaded)
// Removes its files.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "bench/BenchMain.h"
#include "bench/BenchReference.h"
#include "bench/BenchUtil.h"
#include "io/office/ExcelExport.h"
#include "platform/Format.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 65535;
constexpr int kColumns = 9;

struct Folder {
    fs::path dir = fs::temp_directory_path() / ("qel-bench-xlsx-" + std::to_string(::getpid()));
    Folder() { fs::create_directories(dir); }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The value of a cell; the result table formats it as its views do.
double Value(int row, int column) { return row * 0.0002 + column * 1000.0 / 7.0; }

CExcelArrayPlan Plan()
{
    CExcelTable table;
    table.m_Columns = kColumns;
    table.m_Rows = kRows;
    table.m_Cell = [](int row, int column) {
        if (row == 0)
            return column == 1 ? std::string("Bin") : FormatString("Neuron%02d", column - 1);
        return FormatString("%.6g", Value(row, column));
    };
    return PlanExcelTableArray(table, "big.plx", false, true);
}

void Export(const fs::path& path)
{
    fs::remove(path);
    ExportArrayToWorkbook(path.string(), "", "Results", 0, "A1", Plan());
}

// How far the resident pages of a forked child grow while it exports.
int64_t ExportPeakBytes(const fs::path& path)
{
    int out[2];
    if (::pipe(out) != 0)
        return -1;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        bench::ResetPeakRss();
        const int64_t base = bench::CurrentRss();
        Export(path);
        const long long grown = static_cast<long long>(bench::PeakRss() - base);
        const ssize_t written = ::write(out[1], &grown, sizeof grown);
        ::_exit(written == static_cast<ssize_t>(sizeof grown) ? 0 : 1);
    }
    ::close(out[1]);
    long long grown = -1;
    if (pid < 0 || ::read(out[0], &grown, sizeof grown) != static_cast<ssize_t>(sizeof grown))
        grown = -1;
    ::close(out[0]);
    int status = 0;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    return grown;
}

std::string PythonSetup(const fs::path& path)
{
    std::ostringstream s;
    s << "import resource, os, xlsxwriter\n"
      << "path = " << '"' << path.string() << '"' << "\n"
      << "header = ['Bin'] + ['Neuron%02d' % c for c in range(1, " << kColumns << ")]\n"
      << "rows = [[float('%.6g' % (r * 0.0002 + c * 1000.0 / 7.0)) for c in range(1, " << kColumns + 1
      << ")] for r in range(1, " << kRows + 1 << ")]\n"
      << "base = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024\n";
    return s.str();
}

const char* const kPythonWrite = "wb = xlsxwriter.Workbook(path, {'constant_memory': True})\n"
                                 "ws = wb.add_worksheet('Results')\n"
                                 "ws.write_row(0, 0, header)\n"
                                 "for r, values in enumerate(rows, 1):\n"
                                 "    ws.write_row(r, 0, values)\n"
                                 "wb.close()\n";

void BM_ExcelExportLargestTable(benchmark::State& state)
{
    Folder folder;
    const fs::path ours = folder.dir / "ours.xlsx";
    const fs::path theirs = folder.dir / "theirs.xlsx";

    // The reference's time, its peak over its table and its file.
    std::string printed;
    const std::string peakStatement = std::string(kPythonWrite) +
                                      "print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024 - base, "
                                      "os.path.getsize(path))\n";
    benchref::PythonMedianSeconds(PythonSetup(theirs), peakStatement, 1, 0, &printed);
    long long pythonPeak = 0, pythonFile = 0;
    std::istringstream(printed) >> pythonPeak >> pythonFile;
    const double reference = benchref::PythonMedianSeconds(PythonSetup(theirs), kPythonWrite, 5, 1);

    const int64_t peak = ExportPeakBytes(ours);
    benchref::CMedianTime mine;
    for (auto _ : state) {
        const double seconds = benchref::Seconds([&] { Export(ours); });
        mine.Add(seconds);
        state.SetIterationTime(seconds);
    }
    const double file = static_cast<double>(fs::file_size(ours));
    if (file < 1e6)
        state.SkipWithError("the workbook was not written");
    benchref::Report(state, "xlsxwriter", mine.Get(), reference);
    state.counters["file_mb"] = file / 1e6;
    state.counters["peak_mb"] = static_cast<double>(peak) / 1e6;
    state.counters["peak_over_file"] = static_cast<double>(peak) / file;
    state.counters["xlsxwriter_file_mb"] = static_cast<double>(pythonFile) / 1e6;
    state.counters["xlsxwriter_peak_mb"] = static_cast<double>(pythonPeak) / 1e6;
    state.counters["xlsxwriter_peak_over_file"] =
        pythonFile > 0 ? static_cast<double>(pythonPeak) / static_cast<double>(pythonFile) : 0.0;
}
BENCHMARK(BM_ExcelExportLargestTable)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

QEL_BENCHMARK_MAIN();
