// Any bytes as the format of printf and NumToStr, with numbers and texts in a
// few mixes: a text or a refusal, never a crash or a read past the values.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "scripting/ScriptFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string format(reinterpret_cast<const char*>(data), size);
    const std::string text = "text";
    const std::string empty;
    const std::vector<std::vector<CScriptFormatValue>> mixes = {
        {},
        {{1.5, nullptr}},
        {{-2.0, nullptr}, {0.0, &text}},
        {{std::numeric_limits<double>::quiet_NaN(), nullptr}, {std::numeric_limits<double>::infinity(), nullptr},
         {1e300, nullptr}, {0.0, &empty}},
    };
    std::string out;
    std::string problem;
    for (const std::vector<CScriptFormatValue>& values : mixes) {
        for (int limit : {-1, 1}) {
            const bool done = FormatScriptText(format, values, limit, out, problem);
            if (done != problem.empty())
                std::abort();
        }
    }
    return 0;
}
