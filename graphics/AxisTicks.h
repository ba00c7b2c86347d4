#pragma once
// Round tick steps and the label format of an axis.

#include <string>

// Round step for the range min..max with its number of minor intervals and
// the decimals it needs. size < 4 aims at 2 to 4 steps, size >= 4 at 3 to 7.
// A range that is empty, reversed or not finite is taken as 1 wide.
void NiceTickStep(double min, double max, double& step, int& minor, int& decimals, int size);

// printf format for every label of an axis with this tick step: "%.5e" below
// 1e-8, else "%.Nf" with the decimals the step shows.
void MakeTickLabelFormat(double step, std::string& format);

// A tick label: value in a format made by MakeTickLabelFormat ("%.Nf" or
// "%.Ne"), trailing zeros cut. Any other format gives "%g". A zero is "0"
// whatever its sign; a number below 1e-3 in a format of 5 decimals or more,
// or a label of more than 7 characters for a number from 1e7 up, takes the
// exponent form with the digits it showed ("0.00000012" -> "1.2e-07").
std::string FormatTickLabel(const std::string& format, double value);
