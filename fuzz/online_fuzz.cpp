// Random record batches for the online clients' fetch logic. The first byte
// picks the client and its options; then each batch is one byte (the count
// the library claims) followed by as many records as the input holds. After
// every batch the document's variables must be sound: times in order and
// not negative, marker fields in step with their timestamps, fragments of
// the position variables in step with their samples.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/ReaderOptions.h"
#include "io/online/NeuralynxOnline.h"
#include "io/online/PlexonOnline.h"

namespace {

void Check(const CQelDoc& doc)
{
    for (const ParList* list : {&doc.m_Neurons, &doc.m_Events, &doc.m_Markers}) {
        for (const CPar* var : *list) {
            for (size_t i = 0; i < var->m_Timestamps.size(); ++i)
                if (var->m_Timestamps[i] < 0 || (i > 0 && var->m_Timestamps[i] <= var->m_Timestamps[i - 1]))
                    __builtin_trap();
            for (const CPar* field : var->m_SubValues)
                if (list == &doc.m_Markers && field->m_Strings.size() != var->m_Timestamps.size())
                    __builtin_trap();
        }
    }
    for (const CPar* var : doc.m_Continuous) {
        if (var->m_Timestamps.empty() && var->m_Ends.empty() && var->m_Samples.empty())
            continue;
        if (var->m_Ends.size() != var->m_Timestamps.size() + 1 ||
            var->m_Ends.back() != static_cast<int32_t>(var->m_Samples.size()))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    size_t at = 1;
    CQelDoc doc;
    doc.m_TimestampFrequency = 40000.0;
    if (flags & 1) {
        ImportOptions options;
        options.m_PlexonOnline.m_ResetType = (flags >> 1) & 3;
        options.m_PlexonOnline.m_ResetIntDouble = 0.01 * (flags >> 6);
        options.m_PlexonOnline.m_UpdateInt = 10;
        options.m_PlexonOnline.m_OnlinePosData = (flags >> 3) & 1;
        options.m_PlexonOnline.m_CreateStrobed = (flags >> 4) & 1;
        options.m_Plexon.m_SE_Format = (flags >> 5) & 1;
        CPlexonOnlineState state;
        doc.m_PlexonOnline = 1;
        while (at < size) {
            const int claimed = data[at++] * 41;
            const size_t records = std::min<size_t>((size - at) / sizeof(PL_Event), data[at - 1]);
            std::memcpy(state.m_Buffer.data(), data + at, records * sizeof(PL_Event));
            at += records * sizeof(PL_Event);
            ++state.m_UpdateCounter;
            state.ApplyBatch(doc, claimed, options);
            Check(doc);
            if (records == 0)
                break;
        }
    } else {
        CNeuralynxDocState state;
        doc.m_NeuralynxOnline = 1;
        doc.m_TimestampFrequency = (flags & 2) ? 1000000.0 : 50000.0;
        while (at < size) {
            const int claimed = data[at++] * 41;
            const size_t records = std::min<size_t>((size - at) / sizeof(NlxRecord), data[at - 1]);
            std::memcpy(state.m_Buffer.data(), data + at, records * sizeof(NlxRecord));
            at += records * sizeof(NlxRecord);
            state.ApplyBatch(doc, claimed);
            Check(doc);
            if (records == 0)
                break;
        }
    }
    return 0;
}
