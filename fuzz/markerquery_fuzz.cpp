// Any bytes as a MarkerExtract query, matched against a few events: a query
// or a refusal with its text, never a crash.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scripting/MarkerQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CMarkerQuery query;
    std::string error;
    if (!ParseMarkerQuery(text, query, error)) {
        if (error.rfind("MarkerExtract: ", 0) != 0)
            __builtin_trap();
        return 0;
    }
    if (!error.empty() || query.m_Groups.empty() || query.m_Or.size() + 1 != query.m_Groups.size())
        __builtin_trap();
    const std::string a = "Left";
    const std::string b = "2.5";
    const std::string c;
    const std::vector<std::vector<const std::string*>> events = {{&a}, {&a, &b}, {&b, &c, &a}, {}};
    for (const auto& fields : events)
        (void)MatchesMarkerQuery(query, fields);
    return 0;
}
