/*
 * Draws pseudo-random numbers from one shared 32-bit state and finds positions in ascending int
 * arrays. The range and nearest searches rest on FindFirstAtOrAfter, which brackets the answer by
 * galloping from the hint and then narrows the bracket by interpolation or halving. The vector
 * forms answer for empty input themselves and hand the rest to the pointer forms. Each draw
 * advances the state, so the same seed and order of calls repeat the same numbers.
 */
#include "platform/RandomAndSearch.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
std::uint32_t g_randomState = 17;

// Sizes beyond INT_MAX are cut to it, since the searches count positions in int; values past that
// point are not looked at.
int VectorCount(const std::vector<int>& values)
{
    return values.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(values.size());
}
} // namespace

void SetRandomSeed(int seed) { g_randomState = static_cast<std::uint32_t>(seed); }

double RandomUniform()
{
    // Unsigned arithmetic wraps, so the state is taken modulo 2^32.
    g_randomState = g_randomState * 1664525u + 1013904223u;
    // A float in [1, 2) whose mantissa is the low 23 bits of the state.
    const std::uint32_t bits = 0x3F800000u | (g_randomState & 0x007FFFFFu);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return static_cast<double>(f) - 1.0;
}

// Inverts the exponential distribution. RandomUniform can return 0, whose logarithm is minus
// infinity; the tiny addend bounds the result at about 87.4 times mean.
double RandomExponential(double mean) { return -std::log(RandomUniform() + 1.1e-38) * mean; }

int FindFirstAtOrAfter(const int* values, int n, int t, int hint)
{
    if (!values || n <= 0 || values[0] >= t)
        return 0;
    if (values[n - 1] < t)
        return n;
    // From here values[lo] < t <= values[hi].
    int lo = 0;
    int hi = n - 1;
    if (hint >= 0 && hint < n) {
        const int h = hint;
        if (values[h] < t) {
            // Gallop forward: h + 1, h + 3, h + 7, ...
            int prev = h + 1;
            // Position h + 1 exists: the last value is at least t and values[h] is not, so h < n -
            // 1.
            if (values[prev] >= t) {
                lo = h;
                hi = prev;
            } else {
                // Wider than int, so that prev + step cannot overflow near the end of a very long
                // array.
                long long step = 2;
                for (;;) {
                    const long long next = prev + step;
                    if (next >= n) {
                        lo = prev;
                        hi = n - 1;
                        break;
                    }
                    if (values[next] >= t) {
                        lo = prev;
                        hi = static_cast<int>(next);
                        break;
                    }
                    prev = static_cast<int>(next);
                    step *= 2;
                }
            }
        } else {
            // Gallop backward: h - 1, h - 3, h - 7, ...; values[0] < t holds,
            // so h > 0. A value equal to t goes on the upper side, so the
            // first of repeated values is found.
            int prev = h - 1;
            if (values[prev] < t) {
                lo = prev;
                hi = h;
            } else {
                long long step = 2;
                for (;;) {
                    const long long next = prev - step;
                    if (next <= 0) {
                        lo = 0;
                        hi = prev;
                        break;
                    }
                    if (values[next] < t) {
                        lo = static_cast<int>(next);
                        hi = prev;
                        break;
                    }
                    prev = static_cast<int>(next);
                    step *= 2;
                }
            }
        }
    }
    // Ends when lo and hi are neighbours; hi is then the first position whose value is at least t.
    while (hi - lo > 1) {
        int mid;
        if (hi - lo <= 16) {
            mid = lo + (hi - lo) / 2;
        } else {
            // Interpolation: spike trains are spread evenly enough to land close.
            const double span = static_cast<double>(values[hi]) - static_cast<double>(values[lo]);
            // With 0 at lo = 0 and 1000 at hi = 100, t = 250 gives 0.25 and a probe at position
            // 25.
            const double frac = (static_cast<double>(t) - static_cast<double>(values[lo])) / span;
            double c = std::trunc(frac * static_cast<double>(hi - lo));
            // Both limits keep mid strictly between lo and hi, so that each pass shrinks the
            // bracket. When t equals values[hi], c comes out as hi - lo, which would probe hi
            // again without end.
            if (!(c >= 1.0))
                c = 1.0;
            if (c > static_cast<double>(hi - lo - 1))
                c = static_cast<double>(hi - lo - 1);
            mid = lo + static_cast<int>(c);
        }
        // No early return on a value equal to t: markers and operation
        // results may repeat a tick, and the first of the repeats is wanted.
        if (t <= values[mid])
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

int FindTimestampRange(const int* values, int n, int a, int b, int hint, int& first, int& last)
{
    if (!values)
        return 0;
    if (n < 0)
        n = 0;
    first = FindFirstAtOrAfter(values, n, a, hint);
    if (first == n) {
        last = n;
        return 0;
    }
    last = FindFirstAtOrAfter(values, n, b, first);
    if (last == first) {
        // Equal bounds give the same position twice, so the end is searched for with a + 1: in {5,
        // 7, 7, 9}, a = b = 7 gives first = 1, then last = 3.
        if (a == b && values[first] == a) {
            // Every repeat of a, up to the last one.
            last = a == INT_MAX ? n : FindFirstAtOrAfter(values, n, a + 1, first);
            return 1;
        }
        return 0;
    }
    return 1;
}

int FindNearestTimestamp(const int* values, int n, int t)
{
    if (!values)
        return 0;
    if (n <= 0)
        return -1;
    const int i = FindFirstAtOrAfter(values, n, t, 0);
    if (i >= n)
        return n - 1;
    if (i == 0)
        return 0;
    // The distance between two ints may not fit in an int, hence the wider type. For 10 and 20
    // with t = 15 both distances are 5, and the earlier position wins.
    const long long after = static_cast<long long>(values[i]) - t;
    const long long before = static_cast<long long>(t) - values[i - 1];
    return after >= before ? i - 1 : i;
}

int FindFirstAtOrAfterInVector(const std::vector<int>& values, int t, int hint)
{
    if (values.empty())
        return 0;
    return FindFirstAtOrAfter(values.data(), VectorCount(values), t, hint);
}

int FindNearestTimestampInVector(const std::vector<int>& values, int t)
{
    if (values.empty())
        return -1;
    return FindNearestTimestamp(values.data(), VectorCount(values), t);
}

int FindTimestampRangeInVector(const std::vector<int>& values, int a, int b, int hint, int& first, int& last)
{
    if (values.empty()) {
        first = last = 0;
        return 0;
    }
    return FindTimestampRange(values.data(), VectorCount(values), a, b, hint, first, last);
}
