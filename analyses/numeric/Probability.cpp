/*
 * Computes Poisson tail probabilities, surprises and confidence limits from gamma functions and an
 * inverse error function. PoissonCumulative sums terms directly for k below 20 and goes through
 * IncompleteGammaP from there on, which picks the series or the continued fraction by the size of
 * x. PoissonConfidenceLimits searches those tails for small means and uses TwoSidedZ for larger
 * ones. The reporter is passed down to the two iterative expansions, the one place it is used.
 */
#include "analyses/numeric/Probability.h"

#include "platform/Reporting.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxIterations = 10000;
constexpr double kEpsilon = 3e-14;
constexpr double kTiny = 1e-300;

void ReportNoConvergence(IErrorReporting* reporter)
{
    // The reporter may be null; either way the caller goes on with the value reached so far.
    if (reporter)
        reporter->ReportWarning("Poisson Probability Function did not converge");
}

} // namespace

double LogGamma(double x)
{
    static const double c[6] = {76.18009172947146,     -86.50532032941677,    24.01409824083091,
                                -1.231739572450155,    0.1208650973866179e-2, -0.5395239384953e-5};
    double tmp = x + 5.5;
    tmp -= (x + 0.5) * std::log(tmp);
    double ser = 1.000000000190015;
    double y = x;
    for (double cj : c)
        ser += cj / ++y;
    return std::log(2.5066282746310007 * ser / x) - tmp;
}

double IncompleteGammaSeries(double a, double x, double& gln, IErrorReporting* reporter)
{
    gln = LogGamma(a);
    // Returns before std::log(x) is needed; gln is already set by then.
    if (x <= 0.0)
        return 0.0;
    double ap = a;
    double del = 1.0 / a;
    double sum = del;
    bool converged = false;
    for (int n = 1; n <= kMaxIterations; ++n) {
        ++ap;
        del *= x / ap;
        sum += del;
        // Stops once a term no longer matters relative to the sum. For x < a + 1 each factor x /
        // ap is below 1, so the terms shrink from the start.
        if (std::fabs(del) < std::fabs(sum) * kEpsilon) {
            converged = true;
            break;
        }
    }
    if (!converged)
        ReportNoConvergence(reporter);
    return sum * std::exp(-x + a * std::log(x) - gln);
}

double IncompleteGammaFraction(double a, double x, double& gln, IErrorReporting* reporter)
{
    gln = LogGamma(a);
    // Modified Lentz evaluation: c and d carry the ratios of successive numerators and
    // denominators. IncompleteGammaP comes here with x >= a + 1, so b starts at 2 or more and 1 /
    // b is finite.
    double b = x + 1.0 - a;
    double c = 1.0 / kTiny;
    double d = 1.0 / b;
    double h = d;
    bool converged = false;
    for (int i = 1; i <= kMaxIterations; ++i) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        // A vanishing d or c is replaced by a tiny value, since both end up as divisors.
        if (std::fabs(d) < kTiny)
            d = kTiny;
        c = b + an / c;
        if (std::fabs(c) < kTiny)
            c = kTiny;
        d = 1.0 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1.0) < kEpsilon) {
            converged = true;
            break;
        }
    }
    if (!converged)
        ReportNoConvergence(reporter);
    return std::exp(-x + a * std::log(x) - gln) * h;
}

double IncompleteGammaP(double a, double x, IErrorReporting* reporter)
{
    double gln = 0.0;
    // Each expansion converges quickly on its own side of a + 1.
    if (x < a + 1.0)
        return IncompleteGammaSeries(a, x, gln, reporter);
    return 1.0 - IncompleteGammaFraction(a, x, gln, reporter);
}

double PoissonCumulative(int k, double a, double b, IErrorReporting* reporter)
{
    if (k == 0)
        return 1.0;
    const double lambda = a * b;
    // The chance of k or more events equals P(k, lambda).
    if (k >= 20)
        return IncompleteGammaP(k, lambda, reporter);
    if (lambda < k) {
        // The tail summed directly: 1 minus the head would lose every digit
        // of a small probability, and burst surprises live there.
        if (!(lambda > 0.0))
            return 0.0;
        // The loop below builds the probability of exactly k events: k = 2, lambda = 1 gives
        // 0.3679 * 1 * 1/2 = 0.1839. Adding the later terms 0.0613, 0.0153 and so on leads to
        // 0.2642.
        double term = std::exp(-lambda);
        for (int i = 1; i <= k; ++i)
            term *= lambda / i;
        double sum = 0.0;
        for (int i = k; term > sum * 1e-17 && i < k + 1000; ++i) {
            sum += term;
            term *= lambda / (i + 1);
        }
        return sum;
    }
    // One minus the chance of fewer than k events: k = 2, lambda = 3 sums 1 + 3 = 4 and gives 1 -
    // 0.0498 * 4 = 0.801.
    double term = 1.0;
    double sum = 0.0;
    for (int i = 0; i < k; ++i) {
        if (i > 0)
            term *= lambda / i;
        sum += term;
    }
    return 1.0 - std::exp(-lambda) * sum;
}

double PoissonSurprise(int k, double a, double b, IErrorReporting* reporter)
{
    const double p = PoissonCumulative(k, a, b, reporter);
    // Written as a negation so that NaN takes this branch too.
    if (!(p > 0.0))
        return 300.0;
    return -std::log10(p);
}

double InverseErf(double y)
{
    const double ay = std::fabs(y);
    if (ay >= 1.0)
        return 0.0;
    if (ay <= 0.7) {
        const double z = y * y;
        return y * (((0.914624893 - 0.140543331 * z) * z - 1.645349621) * z + 0.886226899) /
               ((((0.012229801 * z - 0.329097515) * z + 1.442710462) * z - 2.118377725) * z + 1.0);
    }
    if (!(ay < 1.0))
        return y; // NaN
    const double t = std::sqrt(-std::log((1.0 - ay) / 2.0));
    const double x = (((1.641345311 * t + 3.429567803) * t - 1.624906493) * t - 1.970840454) /
                     ((1.6370678 * t + 3.5438892) * t + 1.0);
    return y < 0.0 ? -x : x;
}

double TwoSidedZ(double p)
{
    if (!(p > 0.0))
        return 0.0;
    if (p >= 100.0)
        return 100.0;
    return InverseErf(p / 100.0) * std::sqrt(2.0);
}

void PoissonConfidenceLimits(double mean, double p, double& low, double& high, IErrorReporting* reporter)
{
    if (!(mean > 0.0)) {
        low = high = 0.0;
        return;
    }
    // Probability left in each tail: p = 95 gives 0.025.
    const double e = (1.0 - p / 100.0) / 2.0;
    if (mean >= 30.0) {
        const double z = TwoSidedZ(p);
        low = mean - z * std::sqrt(mean);
        high = mean + z * std::sqrt(mean);
        return;
    }
    const int bound = std::max(static_cast<int>(5.0 * mean), 1000);
    low = 0.0;
    for (int i = 0; i < bound; ++i) {
        // The tail falls as i grows, so the first i below 1 - e ends the search. Mean 3 at 95
        // percent: P(1 or more) = 0.950 < 0.975, so low = 0.
        if (PoissonCumulative(i, mean, 1.0, reporter) < 1.0 - e) {
            low = i - 1;
            break;
        }
    }
    // Stands if the search below finds no crossing before bound.
    high = low + 1.0;
    for (int j = static_cast<int>(0.9 * mean); j < bound; ++j) {
        // For mean 3 at 95 percent, 7 or more has 0.034 and 8 or more 0.012, so j stops at 8 and
        // high = 7.
        if (PoissonCumulative(j, mean, 1.0, reporter) < e) {
            high = std::max(static_cast<double>(j - 1), low);
            break;
        }
    }
}
