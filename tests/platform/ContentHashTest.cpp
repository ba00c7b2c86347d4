// The checksum of a stream of bytes: the same however the stream is cut,
// different for different bytes, lengths or order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "platform/ContentHash.h"

namespace {

// Passes the bytes to Add in chunks of `piece`, the last cut short by the min: 1000 bytes in
// pieces of 999 make one Add of 999 and one of 1. A piece of 0 would never advance the loop.
uint64_t HashInPieces(const std::string& bytes, size_t piece)
{
    CContentHash hash;
    for (size_t at = 0; at < bytes.size(); at += piece)
        hash.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
    return hash.Value();
}

TEST(ContentHashTest, TheSameHoweverTheBytesComeAndDifferentForOtherBytes)
{
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.push_back(static_cast<char>(i * 7 + i / 13));
    const uint64_t whole = HashInPieces(bytes, bytes.size());
    for (size_t piece : {1, 3, 31, 32, 33, 64, 999})
        EXPECT_EQ(HashInPieces(bytes, piece), whole) << piece;

    // The set starts with the whole stream's value, so each insert below demands a value unlike
    // that one and unlike those of the earlier variants.
    std::set<uint64_t> seen{whole};
    std::string changed = bytes;
    changed[500] ^= 1;
    EXPECT_TRUE(seen.insert(HashInPieces(changed, 7)).second);
    EXPECT_TRUE(seen.insert(HashInPieces(bytes + std::string(1, '\0'), 7)).second);
    EXPECT_TRUE(seen.insert(HashInPieces(bytes.substr(1), 7)).second);
    std::string swapped = bytes;
    // Byte 0 is 0 and byte 40 is 27 (280 + 3 = 283, less 256), so the swap does change the stream.
    std::swap(swapped[0], swapped[40]);
    EXPECT_TRUE(seen.insert(HashInPieces(swapped, 7)).second);
    EXPECT_TRUE(seen.insert(CContentHash().Value()).second);
}

} // namespace
