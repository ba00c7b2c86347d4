/*
 * Turns spike trains into the numbers and pictures of an animation of neuron activity.
 * PrepareAnimationSeries gives each neuron with a usable position one value per frame: a spike
 * count in a sliding window, averaged over reference events if asked, then optionally z-scored and
 * smoothed over time. AnimationZRange takes the colour range from the finished series, and
 * PaintAnimationFrame draws one frame of them as squares on a matrix. The byte estimates repeat
 * the frame, neuron and cell limits used here, so both sides must change together.
 */
#include "graphics/ActivityAnimation.h"
#include "analyses/SpikeTrainSteps.h"

#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/RandomAndSearch.h"

#include <algorithm>
#include <climits>
#include <cmath>

int AnimationFrameCount(int nShifts) { return nShifts < 1 ? 100 : nShifts; }

void AnimationMatrixSize(int nx, int ny, int& outNx, int& outNy)
{
    // One bad side resets both: 50 by 0 becomes 20 by 20, not 50 by 20.
    if (nx <= 0 || ny <= 0) {
        nx = 20;
        ny = 20;
    }
    outNx = std::min(nx, kMaxAnimationMatrixSide);
    outNy = std::min(ny, kMaxAnimationMatrixSide);
}

// The bounds are strict here: a neuron at 0 or 100 on either axis does not count, though
// PrepareAnimationSeries accepts it.
bool HasPositionedNeuron(const CQelDoc& doc)
{
    for (const CPar* n : doc.m_Neurons)
        if (n && n->m_X > 0.0 && n->m_X < 100.0 && n->m_Y > 0.0 && n->m_Y < 100.0)
            return true;
    return false;
}

namespace {

int ClampTick(long long t) { return static_cast<int>(std::clamp<long long>(t, INT_MIN, INT_MAX)); }

// The search needs ts in ascending order. Window ends are added in 64 bits and clamped only
// afterwards, so a window past the int range stops at its edge instead of wrapping to the other
// sign.
int CountInWindow(const std::vector<int32_t>& ts, long long from, long long bin)
{
    if (ts.empty())
        return 0;
    int first = 0;
    int last = 0;
    FindTimestampRangeInVector(ts, ClampTick(from), ClampTick(from + bin), 0, first, last);
    return last - first;
}

} // namespace

std::vector<NeuronSeries> PrepareAnimationSeries(CQelDoc& doc, const AnimationSettings& s)
{
    std::vector<NeuronSeries> series;
    const int frames = AnimationFrameCount(s.m_NShifts);
    const double shift = s.m_Shift > 0.0 ? s.m_Shift : 1.0;
    const long long bin = doc.SecondsToTicks(s.m_Bin);
    const CPar* reference = nullptr;
    bool referenceOutOfRange = false;
    // References are numbered from 1, and 0 or less means none. A number with no variable behind
    // it leaves every count at zero rather than falling back to plain counts.
    if (s.m_Reference >= 1) {
        reference = doc.GetReferenceVar(s.m_Reference - 1);
        referenceOutOfRange = reference == nullptr;
    }
    // Each start is converted from seconds on its own, so rounding to ticks does not build up over
    // the frames. With a start of 2 and a shift of 0.5, frame 3 begins at 3.5 seconds.
    std::vector<long long> starts(static_cast<size_t>(frames));
    for (int k = 0; k < frames; ++k)
        starts[static_cast<size_t>(k)] = doc.SecondsToTicks(k * shift + s.m_Start);

    for (const CPar* neuron : doc.m_Neurons) {
        if (static_cast<int>(series.size()) >= kMaxAnimatedNeurons)
            break;
        // Written as a negated range test so that a NaN position is rejected too.
        if (!neuron || !(neuron->m_X >= 0.0 && neuron->m_X <= 100.0 && neuron->m_Y >= 0.0 && neuron->m_Y <= 100.0))
            continue;
        NeuronSeries n;
        n.m_X = neuron->m_X;
        n.m_Y = neuron->m_Y;
        n.m_Values.assign(static_cast<size_t>(frames), 0.0);
        // Counted by search: a train a script left out of order is read sorted.
        const OrderedTicks ordered(*neuron);
        const std::vector<int32_t>& ts = ordered.Ticks();
        if (!referenceOutOfRange && !ts.empty()) {
            for (int k = 0; k < frames; ++k) {
                const long long from = starts[static_cast<size_t>(k)];
                if (!reference) {
                    n.m_Values[static_cast<size_t>(k)] = CountInWindow(ts, from, bin);
                    continue;
                }
                const std::vector<int32_t>& events = reference->m_Timestamps;
                // Leaves the zeros in place and avoids dividing by zero events below.
                if (events.empty())
                    break;
                double sum = 0.0;
                // With a reference, the frame's start is an offset from each event, and the result
                // is the mean count per event: 25 spikes over 10 events give 2.5.
                for (int32_t e : events)
                    sum += CountInWindow(ts, from + e, bin);
                n.m_Values[static_cast<size_t>(k)] = sum / static_cast<double>(events.size());
            }
        }
        if (s.m_DataType == 1)
            ZScoreSeries(n.m_Values);
        if (s.m_TimeSmooth)
            TimeSmoothSeries(n.m_Values, s.m_TimeSmoothWidth);
        series.push_back(std::move(n));
    }
    return series;
}

// A side of n cells is counted as n + 1, matching the inclusive upper index in
// PaintAnimationFrame: 20 by 20 makes 441 cells.
int64_t FrameDrawingBytes(int nx, int ny)
{
    const int64_t cells = (static_cast<int64_t>(std::max(nx, 0)) + 1) * (static_cast<int64_t>(std::max(ny, 0)) + 1);
    return std::min(cells * kFrameDrawingBytesPerCell, kFrameDrawingMaxBytes);
}

// The position test, neuron cap and frame count must match PrepareAnimationSeries. The last term
// holds one double per frame plus two per neuron and frame: 100 frames and 10 neurons take 100 * 8
// * 21 = 16800 bytes.
int64_t ActivityAnimationBytes(const CQelDoc& doc, const AnimationSettings& s, int nx, int ny)
{
    int64_t neurons = 0;
    for (const CPar* neuron : doc.m_Neurons)
        if (neuron && neuron->m_X >= 0.0 && neuron->m_X <= 100.0 && neuron->m_Y >= 0.0 && neuron->m_Y <= 100.0)
            ++neurons;
    neurons = std::min<int64_t>(neurons, kMaxAnimatedNeurons);
    const int64_t frames = AnimationFrameCount(s.m_NShifts);
    const int64_t cells = (static_cast<int64_t>(std::max(nx, 0)) + 1) * (static_cast<int64_t>(std::max(ny, 0)) + 1);
    const int64_t perValue = static_cast<int64_t>(sizeof(double));
    // The five matrices of the scene, the work matrix each frame's
    // smoothing takes beside them, and the drawing of a frame.
    return 6 * cells * perValue + FrameDrawingBytes(nx, ny) + frames * perValue * (1 + 2 * neurons);
}

void ZScoreSeries(std::vector<double>& values)
{
    if (values.empty())
        return;
    CPar column("vector", PAR_VECTOR);
    column.m_Values = values;
    const double mean = column.GetVectorMean();
    double sd = column.GetVectorStdDev();
    // A constant series has no spread; dividing by 1 turns it into zeros instead of NaN.
    if (sd == 0.0)
        sd = 1.0;
    for (double& v : values)
        v = (v - mean) / sd;
}

// Gaussian smoothing where width is the full width at half height: the weight is 2^-1 at a
// distance of width / 2. A width of 5 gives half = 4, so nine weights.
void TimeSmoothSeries(std::vector<double>& values, double width)
{
    const int frames = static_cast<int>(values.size());
    const int o = std::max(3, static_cast<int>(width));
    const int half = o % 2 == 0 ? o : o - 1;
    const double v = width >= 1.0 ? width : 1.0;
    std::vector<double> w(static_cast<size_t>(2 * half + 1));
    for (int n = -half; n <= half; ++n)
        w[static_cast<size_t>(n + half)] = std::exp2(-4.0 * n * n / (v * v));
    std::vector<double> out(values.size(), 0.0);
    for (int k = 0; k < frames; ++k) {
        double sum = 0.0;
        double weights = 0.0;
        for (int n = -half; n <= half; ++n) {
            // Near the ends only existing frames are summed, and dividing by the weights actually
            // used keeps a constant series constant there.
            if (k + n < 0 || k + n >= frames)
                continue;
            sum += w[static_cast<size_t>(n + half)] * values[static_cast<size_t>(k + n)];
            weights += w[static_cast<size_t>(n + half)];
        }
        out[static_cast<size_t>(k)] = weights > 0.0 ? sum / weights : 0.0;
    }
    values.swap(out);
}

// The lower end stays 0 even when z-scores go negative. With no values, or a largest value of 0,
// the upper end becomes 1 so that the range is not empty.
void AnimationZRange(const std::vector<NeuronSeries>& series, double& zmin, double& zmax)
{
    zmin = 0.0;
    bool any = false;
    double largest = 0.0;
    for (const NeuronSeries& s : series)
        for (double v : s.m_Values) {
            largest = any ? std::max(largest, v) : v;
            any = true;
        }
    zmax = any && largest != 0.0 ? largest : 1.0;
}

// Both sides of the matrix must be at least 1 for the clamps to be valid. Where squares overlap,
// the later neuron in the series wins.
void PaintAnimationFrame(const std::vector<NeuronSeries>& series, int frame, int neuronSize, double fill,
                         CSceneMatrix& source)
{
    source.Fill(fill);
    const int nx = source.NX();
    const int ny = source.NY();
    const int size = std::max(0, neuronSize);
    const int h = size / 2;
    for (const NeuronSeries& s : series) {
        if (frame < 0 || frame >= static_cast<int>(s.m_Values.size()))
            continue;
        const double value = s.m_Values[static_cast<size_t>(frame)];
        // Positions are percentages: with 20 cells, 50 maps to cell 10, and 100 maps to 20, pulled
        // back to 19.
        const int b = std::clamp(static_cast<int>(nx * s.m_X * 0.01), 0, nx - 1);
        const int e = std::clamp(static_cast<int>(ny * s.m_Y * 0.01), 0, ny - 1);
        for (int a = 0; a < size; ++a) {
            // A size of 3 around cell 10 covers 9 to 11; a size of 4 covers 8 to 11, the extra
            // cell on the low side.
            const int i = b - h + a;
            if (i < 0 || i > nx)
                continue;
            for (int c = 0; c < size; ++c) {
                const int j = e - h + c;
                if (j >= 0 && j <= ny)
                    source.At(i, j) = value;
            }
        }
    }
}

// Keeps the most decimals needed so far and pads later texts to match, so the result depends on
// earlier calls: once 0.25 has set two decimals, 1 reads "1.00 sec".
std::string CAnimationTimeText::Format(double seconds)
{
    std::string text = FormatString("%.6f", seconds);
    TrimTrailingZeros(text);
    const size_t point = text.find('.');
    const int d = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
    if (d < m_Decimals) {
        if (point == std::string::npos)
            text += '.';
        text.append(static_cast<size_t>(m_Decimals - d), '0');
    } else {
        m_Decimals = d;
    }
    return text + " sec";
}
