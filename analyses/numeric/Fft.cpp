#include "analyses/numeric/Fft.h"

#include "analyses/numeric/NumericException.h"
#include "analyses/numeric/ProgressStep.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr double kTwoPi = 6.28318530717959;
constexpr double kPi = 3.141592653589793;

// Complex points per cache block: the butterflies of up to this length run
// block by block while the block stays in the cache. Larger stages run over
// the whole array.
constexpr long kBlockPoints = 1L << 15;

void CheckLength(long n)
{
    if (n < 0 || (n & (n - 1)) != 0)
        throw CNumericException("The Fourier transform needs a length that is a power of two.");
}

int Log2(long n)
{
    int k = 0;
    while ((1L << k) < n)
        ++k;
    return k;
}

// Twiddle factors w_k, k = 0 .. half - 1, of the butterflies of length
// 2 * half, from the trigonometric recurrence (in double for both precisions).
void FillTwiddles(double* tw, long half, int isign)
{
    const double theta = isign * (kTwoPi / static_cast<double>(2 * half));
    const double s = std::sin(0.5 * theta);
    const double wpr = -2.0 * s * s;
    const double wpi = std::sin(theta);
    double wr = 1.0;
    double wi = 0.0;
    for (long k = 0; k < half; ++k) {
        tw[2 * k] = wr;
        tw[2 * k + 1] = wi;
        const double t = wr;
        wr = t * wpr - wi * wpi + wr;
        wi = wi * wpr + t * wpi + wi;
    }
}

// Twiddles of every butterfly length inside a block, for one direction;
// those of half-length h start at 2 * (h - 1). Built once per process.
std::vector<double> MakeBlockTwiddles(int isign)
{
    std::vector<double> tw(2 * kBlockPoints);
    for (long half = 1; half < kBlockPoints; half <<= 1)
        FillTwiddles(tw.data() + 2 * (half - 1), half, isign);
    return tw;
}

const double* BlockTwiddles(int isign)
{
    static const std::vector<double> forward = MakeBlockTwiddles(1);
    static const std::vector<double> inverse = MakeBlockTwiddles(-1);
    return isign > 0 ? forward.data() : inverse.data();
}

unsigned long ReverseBits(unsigned long x, int bits)
{
    unsigned long r = 0;
    for (int b = 0; b < bits; ++b) {
        r = (r << 1) | (x & 1);
        x >>= 1;
    }
    return r;
}

template <typename T>
void SwapPoints(T* d, long i, long r)
{
    std::swap(d[2 * i], d[2 * r]);
    std::swap(d[2 * i + 1], d[2 * r + 1]);
}

// Bit-reversal reordering of n complex points (d is 0-based). The index bits
// are split into high, middle and low parts of a, m and a bits; a point
// (h, mid, l) goes to (rev l, rev mid, rev h), so for each middle value the
// swaps touch 2^a short runs that stay in the cache.
template <typename T>
void BitReverse(T* d, long n)
{
    constexpr int a = 4;
    const int k = Log2(n);
    if (k < 2 * a) {
        long j = 0;
        for (long i = 0; i < n; ++i) {
            if (j > i)
                SwapPoints(d, i, j);
            long m = n >> 1;
            while (m >= 1 && j >= m) {
                j -= m;
                m >>= 1;
            }
            j += m;
        }
        return;
    }
    const int mb = k - 2 * a;
    constexpr long low = 1L << a;
    unsigned long rev[low];
    for (long l = 0; l < low; ++l)
        rev[l] = ReverseBits(static_cast<unsigned long>(l), a);
    const long middle = 1L << mb;
    for (long m = 0; m < middle; ++m) {
        const long rm = static_cast<long>(ReverseBits(static_cast<unsigned long>(m), mb));
        if (rm < m)
            continue;
        for (long h = 0; h < low; ++h) {
            const long ib = (h << (mb + a)) | (m << a);
            const long rb = (rm << a) | static_cast<long>(rev[h]);
            for (long l = 0; l < low; ++l) {
                const long i = ib | l;
                const long r = rb | (static_cast<long>(rev[l]) << (mb + a));
                if (m < rm || i < r)
                    SwapPoints(d, i, r);
            }
        }
    }
}

// One butterfly stage over `points` complex points (d 0-based) with the
// twiddles of the stage in tw: groups outer, butterflies inner.
template <typename T>
void StageWithTable(T* d, long points, long half, const double* tw)
{
    for (long g = 0; g < points; g += 2 * half) {
        T* p = d + 2 * g;
        T* q = p + 2 * half;
        for (long k = 0; k < half; ++k) {
            const double wr = tw[2 * k];
            const double wi = tw[2 * k + 1];
            const T tr = static_cast<T>(wr * q[2 * k] - wi * q[2 * k + 1]);
            const T ti = static_cast<T>(wr * q[2 * k + 1] + wi * q[2 * k]);
            q[2 * k] = p[2 * k] - tr;
            q[2 * k + 1] = p[2 * k + 1] - ti;
            p[2 * k] += tr;
            p[2 * k + 1] += ti;
        }
    }
}

// One butterfly stage of half-length `half` over all n points, twiddles from
// the recurrence as they are needed: twiddle outer, the few groups inner.
template <typename T>
void StageWithRecurrence(T* d, long n, long half, int isign)
{
    const double theta = isign * (kTwoPi / static_cast<double>(2 * half));
    const double s = std::sin(0.5 * theta);
    const double wpr = -2.0 * s * s;
    const double wpi = std::sin(theta);
    double wr = 1.0;
    double wi = 0.0;
    for (long k = 0; k < half; ++k) {
        for (long g = k; g < n; g += 2 * half) {
            T* p = d + 2 * g;
            T* q = p + 2 * half;
            const T tr = static_cast<T>(wr * q[0] - wi * q[1]);
            const T ti = static_cast<T>(wr * q[1] + wi * q[0]);
            q[0] = p[0] - tr;
            q[1] = p[1] - ti;
            p[0] += tr;
            p[1] += ti;
        }
        const double t = wr;
        wr = t * wpr - wi * wpi + wr;
        wi = wi * wpr + t * wpi + wi;
    }
}

template <typename T>
void ComplexFftImpl(T* data, long n, int isign, IProgressReporting* progress)
{
    CheckLength(n);
    if (n < 2)
        return;
    isign = isign >= 0 ? 1 : -1;
    T* d = data + 1;
    BitReverse(d, n);
    CProgressStep step(progress);
    const double* tw = BlockTwiddles(isign);
    const long block = std::min(n, kBlockPoints);
    for (long start = 0; start < n; start += block) {
        for (long half = 1; half < block; half <<= 1)
            StageWithTable(d + 2 * start, block, half, tw + 2 * (half - 1));
        step.AfterStage();
    }
    for (long half = block; half < n; half <<= 1) {
        StageWithRecurrence(d, n, half, isign);
        step.AfterStage();
    }
}

template <typename T>
void RealFftImpl(T* data, long n, int isign, IProgressReporting* progress)
{
    CheckLength(n);
    if (n < 2)
        return;
    const long half = n >> 1;
    double theta = kPi / static_cast<double>(half);
    const T c1 = static_cast<T>(0.5);
    T c2;
    if (isign >= 0) {
        c2 = static_cast<T>(-0.5);
        ComplexFftImpl(data, half, 1, progress);
    } else {
        c2 = static_cast<T>(0.5);
        theta = -theta;
    }
    const double s = std::sin(0.5 * theta);
    const double wpr = -2.0 * s * s;
    const double wpi = std::sin(theta);
    double wr = 1.0 + wpr;
    double wi = wpi;
    for (long i = 2; i <= (n >> 2); ++i) {
        const long i1 = i + i - 1;
        const long i2 = i1 + 1;
        const long i3 = n + 3 - i2;
        const long i4 = i3 + 1;
        const T h1r = c1 * (data[i1] + data[i3]);
        const T h1i = c1 * (data[i2] - data[i4]);
        const T h2r = -c2 * (data[i2] + data[i4]);
        const T h2i = c2 * (data[i1] - data[i3]);
        data[i1] = static_cast<T>(h1r + wr * h2r - wi * h2i);
        data[i2] = static_cast<T>(h1i + wr * h2i + wi * h2r);
        data[i3] = static_cast<T>(h1r - wr * h2r + wi * h2i);
        data[i4] = static_cast<T>(-h1i + wr * h2i + wi * h2r);
        const double t = wr;
        wr = t * wpr - wi * wpi + wr;
        wi = wi * wpr + t * wpi + wi;
    }
    const T h1r = data[1];
    if (isign >= 0) {
        data[1] = h1r + data[2];
        data[2] = h1r - data[2];
    } else {
        data[1] = c1 * (h1r + data[2]);
        data[2] = c1 * (h1r - data[2]);
        ComplexFftImpl(data, half, -1, progress);
    }
}

} // namespace

void ComplexFft(double* data, long n, int isign, IProgressReporting* progress)
{
    ComplexFftImpl(data, n, isign, progress);
}

void ComplexFft(float* data, long n, int isign, IProgressReporting* progress)
{
    ComplexFftImpl(data, n, isign, progress);
}

void RealFft(double* data, long n, int isign, IProgressReporting* progress)
{
    RealFftImpl(data, n, isign, progress);
}

void RealFft(float* data, long n, int isign, IProgressReporting* progress)
{
    RealFftImpl(data, n, isign, progress);
}

void TwoRealFft(const double* data1, const double* data2, double* fft1, double* fft2, long n,
                IProgressReporting* progress)
{
    CheckLength(n);
    if (n < 1)
        return;
    for (long j = 1; j <= n; ++j) {
        fft1[2 * j - 1] = data1[j];
        fft1[2 * j] = data2[j];
    }
    ComplexFft(fft1, n, 1, progress);
    // Point k and point n - k of the joint spectrum separate the two series.
    const long nn2 = 2 * n + 2;
    const long nn3 = nn2 + 1;
    fft2[1] = fft1[2];
    fft1[2] = fft2[2] = 0.0;
    for (long j = 3; j <= n + 1; j += 2) {
        const double rep = 0.5 * (fft1[j] + fft1[nn2 - j]);
        const double rem = 0.5 * (fft1[j] - fft1[nn2 - j]);
        const double aip = 0.5 * (fft1[j + 1] + fft1[nn3 - j]);
        const double aim = 0.5 * (fft1[j + 1] - fft1[nn3 - j]);
        fft1[j] = rep;
        fft1[j + 1] = aim;
        fft1[nn2 - j] = rep;
        fft1[nn3 - j] = -aim;
        fft2[j] = aip;
        fft2[j + 1] = -rem;
        fft2[nn2 - j] = aip;
        fft2[nn3 - j] = rem;
    }
}

void FftCorrelation(const double* data1, const double* data2, long n, double* ans,
                    IProgressReporting* progress)
{
    CheckLength(n);
    if (n < 1)
        return;
    if (n == 1) {
        ans[1] = data1[1] * data2[1];
        ans[2] = 0.0;
        return;
    }
    std::vector<double> fft(static_cast<std::size_t>(2 * n + 1));
    TwoRealFft(data1, data2, fft.data(), ans, n, progress);
    const double no2 = static_cast<double>(n >> 1);
    for (long i = 2; i <= n + 2; i += 2) {
        const double re = ans[i - 1];
        ans[i - 1] = (fft[i - 1] * re + fft[i] * ans[i]) / no2;
        ans[i] = (fft[i] * re - fft[i - 1] * ans[i]) / no2;
    }
    ans[2] = ans[n + 1];
    RealFft(ans, n, -1, progress);
}
