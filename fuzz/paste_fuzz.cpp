// Any bytes as clipboard text pasted into the Timestamps, Intervals and
// Pop. Vectors sheets: the document changes only as a paste may, never
// crashes, and keeps its rules (sorted timestamps, ordered intervals).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "models/sheets/SheetPaste.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the sheet and the current column.
    const int mode = data[0] % 3;
    const int column = (data[0] / 3) % 6;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    CQelDoc doc;
    doc.m_TimestampFrequency = 40000.0;
    auto* neuron = new CPar("n1", 40000.0, 0);
    neuron->m_Timestamps = {10, 20, 30};
    doc.m_Neurons.push_back(neuron);
    doc.m_Events.push_back(new CPar("ev1", 40000.0, 0));
    auto* vector = new CPar("pv1", PAR_POPVECTOR);
    vector->m_Values.assign(3, 0.0);
    doc.m_PopVectors.push_back(vector);
    doc.UpdateVariableLists(SELECT_FROM_FLAGS);

    const size_t intervalsBefore = doc.m_Intervals.size();
    switch (mode) {
    case 0: PasteTimestamps(doc, column, text); break;
    case 1: PasteIntervals(doc, text); break;
    default: PastePopVectors(doc, column, text); break;
    }

    for (const ParList* list : {&doc.m_Neurons, &doc.m_Events})
        for (const CPar* var : *list)
            for (size_t i = 0; i < var->m_Timestamps.size(); ++i)
                Check(var->m_Timestamps[i] >= 0 && (i == 0 || var->m_Timestamps[i - 1] < var->m_Timestamps[i]));
    for (size_t k = intervalsBefore; k < doc.m_Intervals.size(); ++k) {
        const CPar* var = doc.m_Intervals[k];
        Check(var->m_Timestamps.size() == var->m_Ends.size());
        for (size_t i = 0; i < var->m_Timestamps.size(); ++i)
            Check(var->m_Timestamps[i] <= var->m_Ends[i] && (i == 0 || var->m_Ends[i - 1] <= var->m_Timestamps[i]));
    }
    for (const CPar* var : doc.m_PopVectors)
        for (double weight : var->m_Values)
            Check(std::isfinite(weight));
    return 0;
}
