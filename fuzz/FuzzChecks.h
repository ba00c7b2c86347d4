#pragma once
// What every fuzzed reader's document must hold to: the arrays of each
// variable fit one another.

#include <cstdint>

#include "document/Par.h"
#include "document/QelDoc.h"

inline void CheckDocument(const CQelDoc& doc)
{
    for (const CPar* var : doc.m_Waveforms) {
        if (var->m_Samples.size() != var->m_Timestamps.size() * static_cast<size_t>(var->m_PointsPerWave))
            __builtin_trap();
    }
    for (const CPar* var : doc.m_Continuous) {
        if (var->m_Ends.size() != var->m_Timestamps.size() + 1 ||
            var->m_Ends.back() != static_cast<int32_t>(var->m_Samples.size()))
            __builtin_trap();
    }
    for (const CPar* var : doc.m_Markers) {
        for (const CPar* field : var->m_SubValues)
            if (field->m_Strings.size() != var->m_Timestamps.size())
                __builtin_trap();
    }
}
