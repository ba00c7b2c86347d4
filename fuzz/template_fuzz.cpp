// Any bytes given to the template reader: an error or a block, never a crash.
// What loads must write, and the written stream must load and write again to
// the same bytes.

#include <cstddef>
#include <cstdint>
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
    if (Store(*again) != first)
        __builtin_trap();
    return 0;
}
