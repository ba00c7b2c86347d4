// Any bytes given to the template reader: an error or a block, never a crash.
// What loads must write, and the written stream must load and write again to
// the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>
#include <vector>

#include "block/Block.h"
#include "platform/Archive.h"

namespace {

bool Load(CBlock& block, const uint8_t* data, size_t size)
{
    try {
        CArchive ar(data, size);
        block.Serialize(ar);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<unsigned char> Store(CBlock& block)
{
    std::vector<unsigned char> bytes;
    CArchive ar(CArchive::store, bytes);
    block.Serialize(ar);
    ar.Close();
    return bytes;
}

// Where two streams part, for the report of a finding.
void ReportDifference(const char* what, const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    std::fprintf(stderr, "%s: streams of %zu and %zu bytes differ at byte %td\n", what, a.size(), b.size(),
                 x - a.begin());
    // Both streams to files for a closer look when asked for.
    if (const char* prefix = std::getenv("QEL_TEMPLATE_FUZZ_DUMP"))
        for (const auto* bytes : {&a, &b})
            if (std::FILE* f = std::fopen((prefix + std::to_string(bytes == &a ? 1 : 2)).c_str(), "wb")) {
                std::fwrite(bytes->data(), 1, bytes->size(), f);
                std::fclose(f);
            }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto block = std::make_unique<CBlock>();
    if (!Load(*block, data, size))
        return 0;
    const std::vector<unsigned char> first = Store(*block);
    auto again = std::make_unique<CBlock>();
    if (!Load(*again, first.data(), first.size()))
        __builtin_trap();
    if (const std::vector<unsigned char> second = Store(*again); second != first) {
        ReportDifference("written again", first, second);
        __builtin_trap();
    }
    return 0;
}
