#pragma once

// Import through an outside library that implements the Neuroshare API
// (CQelDoc::ImportNeuroshare): the library is loaded from its full path for
// one import. Event entities become markers, neural entities neurons, analog
// entities continuous variables and segment entities waveforms (or
// continuous variables when their length varies), with neurons on request.

#include <cstdint>
#include <string>

class CQelDoc;

struct CNeuroshareOptions {
    int m_ImportNeuronalEntities = 1;   // on when exactly 1
    int m_CreateNeuronsForSegments = 1; // on when not 0
};

// segmentOption and analogOption count as on when exactly 1. Returns 1 when
// the whole file was read.
int ImportNeuroshare(CQelDoc& doc, const std::string& library, const std::string& path, int segmentOption,
                     int analogOption, const CNeuroshareOptions& options);

// The 16-bit coding of values of one analog entity or segment source:
// value in millivolts = sample * m_Factor + m_Offset.
struct CNeuroshareScale {
    double m_Step = 1.0;
    double m_Factor = 1.0;
    double m_Offset = 0.0;
    double m_Smallest = 0.0;
    bool m_Wide = false;
    int16_t Sample(double value) const;
};
CNeuroshareScale NeuroshareScale(double smallest, double largest, double resolution, const std::string& units);
