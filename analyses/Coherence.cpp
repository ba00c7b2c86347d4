/*
 * Averages the auto and cross spectra of two signals over many segments and turns them into one
 * coherence value per frequency. CalcCoherence takes its settings from ReadCoherenceSettings,
 * which CheckCoherence runs as well, and then handles one window variable at a time. Two
 * SegmentSource objects deliver the reference and the variable as binned segments of equal length;
 * each pair is detrended, windowed, transformed and added to four running sums. The division waits
 * until the last segment is in, because the ratio of a single segment is 1 wherever it is defined.
 */
#include "analyses/Coherence.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "analyses/AnalysisView.h"
#include "analyses/ParameterNames.h"
#include "analyses/SpectralSteps.h"
#include "analyses/numeric/Fft.h"
#include "analyses/numeric/Spectra.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/AppServices.h"
#include "platform/Helpers.h"
#include "platform/Reporting.h"

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

// One signal of the coherence, filled segment by segment into y[1..H].
class SegmentSource {
public:
    // A continuous variable gets neither selection nor binner, and Count and Fill take the null
    // pointers as the sign of that case. The settings are held by reference, so they must outlive
    // this object.
    SegmentSource(CQelDoc& doc, CPar* var, const CPar* filter, const SpectralSettings& s)
        : m_Var(var), m_Filter(filter), m_S(s)
    {
        if (var->m_Type == PAR_CONTINUOUS)
            return;
        m_Selected = std::make_unique<SelectedTicks>(var, FilterVariableOf(doc, s.m_Filter), s.m_From, s.m_To);
        m_Span = m_Selected->Gather();
        m_Binner = std::make_unique<SegmentBinner>(m_Span.Data(), m_Span.Count(), s, doc.GetTimestampFrequency());
    }

    int64_t Count() const { return m_Selected ? m_Selected->m_Count : 0; }

    void Fill(int64_t start, float* y)
    {
        if (m_Binner) {
            m_Binner->Fill(start, y);
            return;
        }
        // start lies before the selection's end, so it fits a tick.
        const int from = static_cast<int>(start);
        if (!m_S.m_Fractional)
            m_Var->GetContBinAveragesTicks(from, m_S.m_L, m_S.m_H, m_Means, m_Filter, m_Valid);
        else
            m_Var->GetContBinAverages(from, m_S.m_S, m_S.m_H, m_Means, m_Filter, m_Valid);
        const size_t h = static_cast<size_t>(m_S.m_H);
        // y counts from 1, so m_Means[0] goes to y[1]. Bins without a mean become zero; all H
        // entries are written, and nothing of the segment before remains.
        for (size_t i = 0; i < h; ++i)
            y[i + 1] = i < m_Means.size() ? static_cast<float>(m_Means[i]) : 0.0f;
    }

private:
    CPar* m_Var;
    const CPar* m_Filter;
    const SpectralSettings& m_S;
    // Declared ahead of the binner and so destroyed after it, since the binner was built on the
    // gathered span's data pointer.
    std::unique_ptr<SelectedTicks> m_Selected;
    TickSpan m_Span;
    std::unique_ptr<SegmentBinner> m_Binner;
    std::vector<double> m_Means;
    std::vector<int> m_Valid;
};

// One index runs through the timestamp variables and then the continuous ones: with 3 and 2 of
// them, index 4 gives m_Continuous[1] and index 5 gives null.
CPar* ReferenceOf(CQelDoc& doc, int r)
{
    const int n = static_cast<int>(doc.m_TimestampVars.size());
    const int c = static_cast<int>(doc.m_Continuous.size());
    if (r < 0 || r >= n + c)
        return nullptr;
    return r < n ? doc.m_TimestampVars[static_cast<size_t>(r)] : doc.m_Continuous[static_cast<size_t>(r - n)];
}

} // namespace

namespace {

// The reference and the spectral settings and grid; 0 with the refusal said.
int ReadCoherenceSettings(CQelDoc& doc, const ParList& params, CPar*& reference, SpectralSettings& s)
{
    reference = ReferenceOf(doc, GetParameterInt(params, ParamName::kReference, -1));
    if (!reference) {
        ShowMessage("Invalid 'Reference' parameter");
        return 0;
    }
    if (!ReadSpectralSettings(doc, params, s))
        return 0;
    MakeSpectralGrid(doc, params, s);
    // The negated comparison refuses a NaN width too. A bin cannot be shorter than one tick, which
    // limits the frequency to half the tick rate: ticks of 0.001 s put 500.0 in the message.
    if (!(s.m_S > 0.0) || doc.TickDuration() > s.m_S || s.m_L < 1) {
        doc.m_LastError = FormatString(
            "Coherence Maximum Frequency is too large for file time resolution, should be <= %.1f",
            1.0 / (2.0 * doc.TickDuration()));
        return 0;
    }
    return 1;
}

} // namespace

int CheckCoherence(CQelDoc& doc, const ParList& params)
{
    CPar* reference = nullptr;
    SpectralSettings s;
    return ReadCoherenceSettings(doc, params, reference, s);
}

int CalcCoherence(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view, CBlock* block)
{
    if (!view)
        return 0;
    *firstGraph = 0;
    CPar* reference = nullptr;
    SpectralSettings s;
    if (!ReadCoherenceSettings(doc, params, reference, s))
        return 0;
    AddSpectralColumns(params, results, firstGraph, s);

    const int h = s.m_H;
    const int g = s.m_G;
    std::vector<float> w(static_cast<size_t>(h) + 1, 0.0f);
    // A Hann window over positions 1..H. Dividing by H + 1 keeps the end points above zero: H = 3
    // gives 0.5, 1, 0.5.
    for (int k = 1; k <= h; ++k)
        w[static_cast<size_t>(k)] = static_cast<float>(0.5 * (1.0 - std::cos(kTwoPi * k / (h + 1))));
    const ContinuousFilter filter(doc, s);

    IAppServices& app = GetAppServices();
    app.SetCancelFlag(0);
    CProgressReporting progress;
    std::vector<float> x(static_cast<size_t>(h) + 1, 0.0f);
    std::vector<float> y(static_cast<size_t>(h) + 1, 0.0f);
    std::vector<double> pxx(static_cast<size_t>(g));
    std::vector<double> pyy(static_cast<size_t>(g));
    std::vector<double> cre(static_cast<size_t>(g));
    std::vector<double> cim(static_cast<size_t>(g));
    const int count = view->GetVarCount();
    for (int v = 0; v < count; ++v) {
        CPar* var = view->GetVarAt(v);
        if (!var)
            continue;
        // The sums belong to one variable and are cleared even when it has no data, so that its
        // result then comes out as zeros.
        std::fill(pxx.begin(), pxx.end(), 0.0);
        std::fill(pyy.begin(), pyy.end(), 0.0);
        std::fill(cre.begin(), cre.end(), 0.0);
        std::fill(cim.begin(), cim.end(), 0.0);
        double spikes = 0.0;
        if (!var->m_Timestamps.empty()) {
            doc.WaitIfOnline();
            app.BeginProgress(0, 100, FormatString("Spectrum for %s (press ESC to cancel)...", var->m_Name.c_str()));
            SegmentSource ref(doc, reference, filter.Get(), s);
            SegmentSource sig(doc, var, filter.Get(), s);
            spikes = static_cast<double>(sig.Count());
            for (int64_t u = 0; u < s.m_Segments; ++u) {
                app.SetProgress(static_cast<int>(u * 100 / s.m_Segments));
                if (app.PumpMessages()) {
                    CancelSpectralRun(doc, results, firstGraph);
                    return 0;
                }
                const int64_t start = s.m_From + u * s.m_T;
                ref.Fill(start, y.data());
                // The straight-line trend goes before the window is applied; left in, a slow drift
                // would leak into the low frequencies.
                LinearDetrend(y.data(), h);
                sig.Fill(start, x.data());
                LinearDetrend(x.data(), h);
                for (int i = 1; i <= h; ++i) {
                    x[static_cast<size_t>(i)] *= w[static_cast<size_t>(i)];
                    y[static_cast<size_t>(i)] *= w[static_cast<size_t>(i)];
                }
                RealFft(x.data(), h, 1, &progress);
                RealFft(y.data(), h, 1, &progress);
                // Entry 1 of the packed transform is the zero frequency, which has no imaginary
                // part, so cim[0] stays 0. The factor 0.5 is in all three sums and cancels in the
                // ratio.
                const double x0 = x[1];
                const double y0 = y[1];
                pxx[0] += 0.5 * x0 * x0;
                pyy[0] += 0.5 * y0 * y0;
                cre[0] += 0.5 * x0 * y0;
                // Entries 2k+1 and 2k+2 are the two parts of frequency k, so 2G must not exceed H.
                // With (a, b) = (1, 2) and (c, d) = (3, 4) the sums gain 5, 25, 11 and 2; alone
                // they would give (121 + 4) / 125 = 1.
                for (int k = 1; k < g; ++k) {
                    const double a = x[static_cast<size_t>(2 * k + 1)];
                    const double b = x[static_cast<size_t>(2 * k + 2)];
                    const double c = y[static_cast<size_t>(2 * k + 1)];
                    const double d = y[static_cast<size_t>(2 * k + 2)];
                    const size_t kk = static_cast<size_t>(k);
                    pxx[kk] += a * a + b * b;
                    pyy[kk] += c * c + d * d;
                    cre[kk] += a * c + b * d;
                    cim[kk] += b * c - a * d;
                }
            }
            app.EndProgress();
        }
        std::vector<double> values(static_cast<size_t>(g), 0.0);
        for (size_t k = 0; k < values.size(); ++k) {
            // A frequency without power in either signal gets coherence 0 instead of a division by
            // zero.
            const double product = pxx[k] * pyy[k];
            values[k] = product != 0.0 ? (cre[k] * cre[k] + cim[k] * cim[k]) / product : 0.0;
        }
        results.push_back(MakeSpectralResult(doc, var, std::move(values), s, spikes, true));
    }
    DeliverResults(params, results, block);
    return 1;
}
