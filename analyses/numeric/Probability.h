#pragma once
// Probability functions behind confidence limits and burst detection.

class IErrorReporting;

// ln Gamma(x) for x > 0 (Lanczos series).
double LogGamma(double x);

// Regularised lower incomplete gamma P(a, x).
double IncompleteGammaP(double a, double x, IErrorReporting* reporter);
// P(a, x) by its series; gln receives ln Gamma(a).
double IncompleteGammaSeries(double a, double x, double& gln, IErrorReporting* reporter);
// Q(a, x) = 1 - P(a, x) by its continued fraction; gln receives ln Gamma(a).
double IncompleteGammaFraction(double a, double x, double& gln, IErrorReporting* reporter);

// Probability of k or more events of a Poisson process with mean a * b.
double PoissonCumulative(int k, double a, double b, IErrorReporting* reporter);
// -log10 of PoissonCumulative, or 300 when that probability is not above 0.
double PoissonSurprise(int k, double a, double b, IErrorReporting* reporter);

// Inverse error function by a rational approximation; 0 for |y| >= 1.
double InverseErf(double y);
// z of a two-sided confidence of p percent: 0 for p <= 0, 100 for p >= 100.
double TwoSidedZ(double p);

// Two-sided limits of a count with expectation `mean` at p percent: the
// normal approximation from a mean of 30 on, the Poisson tails below.
void PoissonConfidenceLimits(double mean, double p, double& low, double& high, IErrorReporting* reporter);
