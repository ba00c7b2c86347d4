#include "analyses/numeric/Fft.h"
#include "analyses/numeric/FftBuilds.h"

#include "analyses/numeric/NumericException.h"
#include "analyses/numeric/ProgressStep.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// Complex points per cache block: the passes over up to this many points run
// block by block while the block stays in the cache. Larger passes run over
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

struct Complex {
    double re;
    double im;
};

Complex Multiply(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

// exp(2 pi i k / m), from the angle itself so that every factor is exact to
// rounding whatever the length.
Complex UnitRoot(long k, long m)
{
    const double angle = (std::numbers::pi * 2.0) * static_cast<double>(k) / static_cast<double>(m);
    return {std::cos(angle), std::sin(angle)};
}

// The three factors of one radix-4 butterfly: w^k, w^2k, w^3k.
struct Twiddle3 {
    Complex w1;
    Complex w2;
    Complex w3;
};

Twiddle3 MakeTwiddle3(Complex w1)
{
    const Complex w2 = Multiply(w1, w1);
    return {w1, w2, Multiply(w1, w2)};
}

// Factors of every radix-4 pass inside a block (forward direction): those of
// the pass over quarters of h points (w = exp(2 pi i / 4h)) start at h - 1.
// Built once per process.
const Twiddle3* BlockTwiddles()
{
    static const std::vector<Twiddle3> table = [] {
        std::vector<Twiddle3> t(static_cast<std::size_t>(kBlockPoints / 2));
        for (long h = 1; 4 * h <= kBlockPoints; h <<= 1)
            for (long k = 0; k < h; ++k)
                t[static_cast<std::size_t>(h - 1 + k)] = {UnitRoot(k, 4 * h), UnitRoot(2 * k, 4 * h),
                                                          UnitRoot(3 * k, 4 * h)};
        return t;
    }();
    return table.data();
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

// The radix-2 stage of half-length 1 (factor 1) over `points` points.
template <typename T>
void FirstRadix2Pass(T* d, long points)
{
    for (long g = 0; g < 2 * points; g += 4) {
        const T ar = d[g], ai = d[g + 1], br = d[g + 2], bi = d[g + 3];
        d[g] = ar + br;
        d[g + 1] = ai + bi;
        d[g + 2] = ar - br;
        d[g + 3] = ai - bi;
    }
}

// Two radix-2 stages at once, of half-lengths h and 2h, on the four points
// k, k + h, k + 2h, k + 3h of a group of 4h: a and the turned b, c, d in, the
// four results out to p0 .. p3. Sums in double for both precisions. S = 1
// forward, -1 inverse.
template <int S, typename T>
inline void Radix4(T* p0, T* p1, T* p2, T* p3, double ar, double ai, double br, double bi, double cr, double ci,
                   double dr, double di)
{
    const double sr = ar + br, si = ai + bi, tr = ar - br, ti = ai - bi;
    const double ur = cr + dr, ui = ci + di, vr = cr - dr, vi = ci - di;
    p0[0] = static_cast<T>(sr + ur);
    p0[1] = static_cast<T>(si + ui);
    p2[0] = static_cast<T>(sr - ur);
    p2[1] = static_cast<T>(si - ui);
    p1[0] = static_cast<T>(tr - S * vi);
    p1[1] = static_cast<T>(ti + S * vr);
    p3[0] = static_cast<T>(tr + S * vi);
    p3[1] = static_cast<T>(ti - S * vr);
}

// With w = exp(S 2 pi i / 4h), the points at k + h, k + 2h, k + 3h are
// turned by w^2k, w^k, w^3k (conjugate factors when inverse).
template <int S, typename T>
inline void Butterfly4(T* p0, T* p1, T* p2, T* p3, const Twiddle3& w)
{
    const double xr = p1[0], xi = p1[1];
    const double yr = p2[0], yi = p2[1];
    const double zr = p3[0], zi = p3[1];
    Radix4<S>(p0, p1, p2, p3, p0[0], p0[1], w.w2.re * xr - S * w.w2.im * xi, w.w2.re * xi + S * w.w2.im * xr,
              w.w1.re * yr - S * w.w1.im * yi, w.w1.re * yi + S * w.w1.im * yr, w.w3.re * zr - S * w.w3.im * zi,
              w.w3.re * zi + S * w.w3.im * zr);
}

// The first radix-4 pass (h = 1): every factor is 1.
template <int S, typename T>
void FirstRadix4Pass(T* d, long points)
{
    for (long g = 0; g < 2 * points; g += 8) {
        T* p = d + g;
        Radix4<S>(p, p + 2, p + 4, p + 6, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    }
}

// Butterflies k0 .. k0 + count - 1 of every group of 4h among `points`
// points, with the factors tw[0 .. count - 1].
template <int S, typename T>
void Radix4Pass(T* d, long points, long h, long k0, long count, const Twiddle3* tw)
{
    for (long g = 0; g < points; g += 4 * h) {
        T* p0 = d + 2 * (g + k0);
        T* p1 = p0 + 2 * h;
        T* p2 = p1 + 2 * h;
        T* p3 = p2 + 2 * h;
        for (long k = 0; k < count; ++k)
            Butterfly4<S>(p0 + 2 * k, p1 + 2 * k, p2 + 2 * k, p3 + 2 * k, tw[k]);
    }
}

// All stages of one block of `points` points, bit-reversed already.
template <int S, typename T>
void TransformBlock(T* d, long points)
{
    const Twiddle3* tw = BlockTwiddles();
    long h = 1;
    if (Log2(points) % 2 == 1) {
        FirstRadix2Pass(d, points);
        h = 2;
    } else {
        FirstRadix4Pass<S>(d, points);
        h = 4;
    }
    for (; 4 * h <= points; h *= 4)
        Radix4Pass<S>(d, points, h, 0, h, tw + (h - 1));
}

// Factors of a pass over the whole array, made a run of kRun at a time from
// two short tables (w^k = w^(hi kRun) w^lo): exact to a few roundings
// without a table as long as the array.
constexpr long kRun = 64;

class CLongTwiddles {
public:
    // Factors exp(2 pi i k / m) for k < count.
    CLongTwiddles(long count, long m)
    {
        for (long lo = 0; lo < std::min(count, kRun); ++lo)
            m_Low.push_back(UnitRoot(lo, m));
        for (long hi = 0; hi * kRun < count; ++hi)
            m_High.push_back(UnitRoot(hi * kRun, m));
    }
    Complex Factor(long k) const
    {
        return Multiply(m_High[static_cast<std::size_t>(k / kRun)], m_Low[static_cast<std::size_t>(k % kRun)]);
    }

private:
    std::vector<Complex> m_Low;
    std::vector<Complex> m_High;
};

// Hands pass(k0, len, run) the factors exp(2 pi i k / m), k < count, a run
// at a time, each run made into what the pass needs by make.
template <class Make, class Pass>
void ForEachFactorRun(long count, long m, Make make, Pass pass)
{
    const CLongTwiddles factors(count, m);
    decltype(make(Complex{})) run[kRun];
    for (long k0 = 0; k0 < count; k0 += kRun) {
        const long len = std::min(kRun, count - k0);
        for (long k = 0; k < len; ++k)
            run[k] = make(factors.Factor(k0 + k));
        pass(k0, len, run);
    }
}

// The radix-2 stage of half-length `half` over all n points: one run of
// factors at a time, each applied to every group.
template <int S, typename T>
void LongRadix2Pass(T* d, long n, long half)
{
    ForEachFactorRun(half, 2 * half, [](Complex w) { return w; }, [&](long k0, long len, const Complex* run) {
        for (long g = 0; g < n; g += 2 * half) {
            T* p = d + 2 * (g + k0);
            T* q = p + 2 * half;
            for (long k = 0; k < len; ++k) {
                const double wr = run[k].re, wi = S * run[k].im;
                const double qr = q[2 * k], qi = q[2 * k + 1];
                const double tr = wr * qr - wi * qi;
                const double ti = wr * qi + wi * qr;
                const double pr = p[2 * k], pi = p[2 * k + 1];
                q[2 * k] = static_cast<T>(pr - tr);
                q[2 * k + 1] = static_cast<T>(pi - ti);
                p[2 * k] = static_cast<T>(pr + tr);
                p[2 * k + 1] = static_cast<T>(pi + ti);
            }
        }
    });
}

template <int S, typename T>
void LongRadix4Pass(T* d, long n, long h)
{
    ForEachFactorRun(h, 4 * h, MakeTwiddle3,
                     [&](long k0, long len, const Twiddle3* run) { Radix4Pass<S>(d, n, h, k0, len, run); });
}

template <int S, typename T>
void ComplexTransform(T* d, long n, IProgressReporting* progress)
{
    // A stopped calculation leaves the transform unfinished.
    CProgressStep step(progress);
    BitReverse(d, n);
    const long block = std::min(n, kBlockPoints);
    const auto points = static_cast<std::uint64_t>(n);
    if (step.AfterStage(points))
        return;
    for (long start = 0; start < n; start += block) {
        TransformBlock<S>(d + 2 * start, block);
        if (step.AfterStage(static_cast<std::uint64_t>(block)))
            return;
    }
    long half = block;
    if (Log2(n / block) % 2 == 1) {
        LongRadix2Pass<S>(d, n, half);
        if (step.AfterStage(points))
            return;
        half *= 2;
    }
    for (; half < n; half *= 4) {
        LongRadix4Pass<S>(d, n, half);
        if (step.AfterStage(points))
            return;
    }
}

template <typename T>
void ComplexFftImpl(T* data, long n, int isign, IProgressReporting* progress)
{
    CheckLength(n);
    if (n < 2)
        return;
    if (isign >= 0)
        ComplexTransform<1>(data + 1, n, progress);
    else
        ComplexTransform<-1>(data + 1, n, progress);
}

template <typename T>
void RealFftImpl(T* data, long n, int isign, IProgressReporting* progress)
{
    CheckLength(n);
    if (n < 2)
        return;
    const long half = n >> 1;
    const T c1 = static_cast<T>(0.5);
    T c2;
    double sign = 1.0;
    if (isign >= 0) {
        c2 = static_cast<T>(-0.5);
        ComplexFftImpl(data, half, 1, progress);
    } else {
        c2 = static_cast<T>(0.5);
        sign = -1.0;
    }
    // Point k pairs with point half - k, turned by exp(+-2 pi i k / n).
    const CLongTwiddles factors(n >> 2, n);
    for (long i = 2; i <= (n >> 2); ++i) {
        const Complex w = factors.Factor(i - 1);
        const double wr = w.re;
        const double wi = sign * w.im;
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

// The real transforms are built whole (every pass inlined) once for
// processors with AVX2 and once for the rest; the first call picks one. The
// two builds round alike, so a spectrum does not depend on the processor it
// ran on: the AVX2 build is made without FMA, because GCC fuses the
// butterflies' complex products into multiply-add-subtract instructions
// (one rounding where the other build has two) even under -ffp-contract=off.
// Wider vectors alone change no result.
#if defined(__GNUC__) && defined(__x86_64__)
#define QEL_FFT_AVX2_BUILD __attribute__((target("avx2"), flatten))
#else
#define QEL_FFT_AVX2_BUILD __attribute__((flatten))
#endif

namespace fftbuild {

bool HasAvx2Build()
{
#if defined(__GNUC__) && defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

QEL_FFT_AVX2_BUILD void RealFftAvx2(double* data, long n, int isign, IProgressReporting* progress)
{
    RealFftImpl(data, n, isign, progress);
}

QEL_FFT_AVX2_BUILD void RealFftAvx2(float* data, long n, int isign, IProgressReporting* progress)
{
    RealFftImpl(data, n, isign, progress);
}

__attribute__((flatten)) void RealFftBaseline(double* data, long n, int isign, IProgressReporting* progress)
{
    RealFftImpl(data, n, isign, progress);
}

__attribute__((flatten)) void RealFftBaseline(float* data, long n, int isign, IProgressReporting* progress)
{
    RealFftImpl(data, n, isign, progress);
}

} // namespace fftbuild

namespace {

const bool kUseAvx2Build = fftbuild::HasAvx2Build();

} // namespace

void RealFft(double* data, long n, int isign, IProgressReporting* progress)
{
    if (kUseAvx2Build)
        fftbuild::RealFftAvx2(data, n, isign, progress);
    else
        fftbuild::RealFftBaseline(data, n, isign, progress);
}

void RealFft(float* data, long n, int isign, IProgressReporting* progress)
{
    if (kUseAvx2Build)
        fftbuild::RealFftAvx2(data, n, isign, progress);
    else
        fftbuild::RealFftBaseline(data, n, isign, progress);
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
    std::vector<double> fft(n >= 2 ? static_cast<std::size_t>(2 * n + 1) : 0);
    FftCorrelation(data1, data2, n, ans, fft.data(), progress);
}

void FftCorrelation(const double* data1, const double* data2, long n, double* ans, double* fft,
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
    TwoRealFft(data1, data2, fft, ans, n, progress);
    const double no2 = static_cast<double>(n >> 1);
    for (long i = 2; i <= n + 2; i += 2) {
        const double re = ans[i - 1];
        ans[i - 1] = (fft[i - 1] * re + fft[i] * ans[i]) / no2;
        ans[i] = (fft[i] * re - fft[i - 1] * ans[i]) / no2;
    }
    ans[2] = ans[n + 1];
    RealFft(ans, n, -1, progress);
}
