// The Continuous sheet on a long recording: 10^8 samples in 10^4 fragments.
// (1) data() for every cell of a visible page (40 rows x 10 columns) at
// random places, beside reading and formatting the same samples straight
// from the arrays with the fragment found by binary search (goal:
// direct_over_ours at least 0.5, within 2 times).
// (2) Opening the sheet and its model on 10^8 samples, beside opening them
// on 10^2 (goal: small_over_ours at least 0.67, within 1.5 times).
// Counters as BenchReference.h describes.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "bench/BenchReference.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "models/sheets/ContinuousSheet.h"
#include "widgets/sheets/SheetModel.h"

namespace {

constexpr int kPageRows = 40;
constexpr int kPageCols = 10; // five variables' time and value columns
constexpr int kVariables = 5;

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

CPar* Continuous(const char* name, int64_t samples, int64_t fragments)
{
    auto* var = new CPar(name, PAR_CONTINUOUS);
    var->m_Value = 40000.0;
    var->m_Y = 1000.0;
    var->m_ADFactor = 0.01;
    var->m_Samples.resize(static_cast<size_t>(samples));
    for (size_t i = 0; i < var->m_Samples.size(); ++i)
        var->m_Samples[i] = static_cast<int16_t>(i % 2000 - 1000);
    const int64_t per = samples / fragments;
    for (int64_t f = 0; f < fragments; ++f) {
        var->m_Timestamps.push_back(static_cast<int32_t>(f * 200000));
        var->m_Ends.push_back(static_cast<int32_t>(f * per));
    }
    var->UpdateFragmentEndIndex();
    return var;
}

std::unique_ptr<CQelDoc> MakeDoc(int64_t samples, int64_t fragments, int variables)
{
    auto doc = std::make_unique<CQelDoc>();
    doc->m_TimestampFrequency = 40000.0;
    for (int v = 0; v < variables; ++v)
        doc->m_Continuous.push_back(Continuous(("c" + std::to_string(v)).c_str(), samples / variables, fragments));
    return doc;
}

void BM_VisiblePage(benchmark::State& state)
{
    App();
    const int64_t total = 100000000;
    auto doc = MakeDoc(total, 10000, kVariables);
    CContinuousSheet sheet(doc.get());
    sheet.Initialize();
    CSheetModel model(&sheet);
    model.Reset();
    std::mt19937 random(7);
    const int64_t perVar = total / kVariables;
    std::vector<int> tops;
    // Paged: grid row 3 shows sample 0 of the first page.
    for (int i = 0; i < 64; ++i)
        tops.push_back(static_cast<int>(random() % static_cast<uint64_t>(std::min<int64_t>(perVar, sheet.m_nPageSize) - kPageRows)));
    size_t page = 0;
    size_t chars = 0;

    auto ours = [&] {
        const int top = tops[page % tops.size()];
        for (int r = 0; r < kPageRows; ++r)
            for (int c = 0; c < kPageCols; ++c)
                chars += static_cast<size_t>(model.data(model.index(top + r + 2, c + 1), Qt::DisplayRole).toString().size());
    };
    // The same cells read straight from the arrays, formatted the same way.
    auto direct = [&] {
        const int top = tops[page % tops.size()];
        char buffer[64];
        for (int r = 0; r < kPageRows; ++r) {
            const int64_t sample = top + r;
            for (const CPar* var : doc->m_Continuous) {
                const auto& ends = var->m_Ends;
                const int64_t f = std::upper_bound(ends.begin(), ends.end() - 1, static_cast<int32_t>(sample)) - ends.begin() - 1;
                const double seconds = var->m_Timestamps[static_cast<size_t>(f)] / var->m_Value +
                                       static_cast<double>(sample - ends[static_cast<size_t>(f)]) / var->m_Y;
                std::snprintf(buffer, sizeof(buffer), "%.6f", seconds);
                chars += QString::fromUtf8(buffer).size();
                std::snprintf(buffer, sizeof(buffer), "%.5f", var->RawToMV(var->m_Samples[static_cast<size_t>(sample)]));
                chars += QString::fromUtf8(buffer).size();
            }
        }
        ++page;
    };
    benchref::RunBeside(state, "direct", ours, direct);
    benchmark::DoNotOptimize(chars);
}
BENCHMARK(BM_VisiblePage)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_OpenModel(benchmark::State& state)
{
    App();
    auto large = MakeDoc(100000000, 10000, 1);
    auto small = MakeDoc(100, 1, 1);
    auto open = [](CQelDoc* doc) {
        return [doc] {
            CContinuousSheet sheet(doc);
            sheet.Initialize();
            CSheetModel model(&sheet);
            model.Reset();
            benchmark::DoNotOptimize(model.rowCount());
        };
    };
    benchref::RunBeside(state, "small", open(large.get()), open(small.get()));
}
BENCHMARK(BM_OpenModel)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

QEL_BENCHMARK_MAIN()
