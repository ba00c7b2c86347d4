// The bounded little-endian reader and the growing array the readers share.

#include <gtest/gtest.h>

#include <numeric>

#include "io/BinaryReader.h"
#include "io/GrowingArray.h"
#include "tests/support/BinaryFileBuilder.h"

namespace {

// 34 bytes in all: 22 of numbers, a text field padded to 6, and three 16-bit values. The offsets
// in the tests below depend on this order.
CBinaryFileBuilder Sample()
{
    CBinaryFileBuilder b;
    b.Int8(-2).UInt8(200).Int16(-12345).UInt16(54321).Int32(-2000000000).UInt32(4000000000u).Double(-1.5);
    b.Text("abc", 6).Int16s({1, -2, 3});
    return b;
}

TEST(BinaryReader, ReadsLittleEndianFieldsWhateverTheBufferSize)
{
    const CBinaryFileBuilder b = Sample();
    // 64 holds the whole sample at once, 7 is less than the double's 8 bytes and makes fields
    // straddle refills, and 1 << 20 is far larger than the source.
    for (int64_t buffer : {64, 7, 1 << 20}) {
        CQelMemorySource source(b.Data().data(), b.Size());
        CBinaryReader r(source, buffer);
        EXPECT_EQ(r.Size(), static_cast<int64_t>(b.Size()));
        EXPECT_EQ(r.ReadInt8(), -2);
        EXPECT_EQ(r.ReadUInt8(), 200);
        EXPECT_EQ(r.ReadInt16(), -12345);
        EXPECT_EQ(r.ReadUInt16(), 54321);
        EXPECT_EQ(r.ReadInt32(), -2000000000);
        EXPECT_EQ(r.ReadUInt32(), 4000000000u);
        EXPECT_EQ(r.ReadDouble(), -1.5);
        EXPECT_EQ(r.ReadText(6), "abc");
        int16_t v[3];
        r.ReadInt16s(v, 3);
        EXPECT_EQ(v[0], 1);
        EXPECT_EQ(v[1], -2);
        EXPECT_EQ(v[2], 3);
        EXPECT_EQ(r.Remaining(), 0);
    }
}

TEST(BinaryReader, EveryReadIsCheckedAgainstWhatRemains)
{
    const CBinaryFileBuilder b = Sample();
    CQelMemorySource source(b.Data().data(), b.Size());
    CBinaryReader r(source, 64);
    // Three bytes remain, one too few for an Int32 or for two Int16 values. Negative counts and
    // positions must be refused as well.
    r.Seek(r.Size() - 3);
    EXPECT_TRUE(r.Has(3));
    EXPECT_FALSE(r.Has(4));
    EXPECT_THROW(r.ReadInt32(), CBinaryReadError);
    int16_t two[2];
    EXPECT_THROW(r.ReadInt16s(two, 2), CBinaryReadError);
    EXPECT_THROW(r.ReadInt16s(two, -1), CBinaryReadError);
    EXPECT_THROW(r.Skip(4), CBinaryReadError);
    EXPECT_THROW(r.Seek(-1), CBinaryReadError);
    EXPECT_THROW(r.Seek(r.Size() + 1), CBinaryReadError);
    EXPECT_THROW(r.ReadText(-5), CBinaryReadError);
    EXPECT_THROW(r.ReadRecord(1 << 30), CBinaryReadError);
    // A failed read moves nothing.
    EXPECT_EQ(r.Remaining(), 3);
    // The end itself is a valid position; only one past it was refused above.
    r.Seek(r.Size());
    EXPECT_EQ(r.Remaining(), 0);
}

// A source that says it is larger than it is, as a file cut while it is read.
class ShrunkSource : public IQelByteSource {
public:
    explicit ShrunkSource(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    // Claims 100 bytes too many, so the reader's check against the size passes and the shortage
    // shows only in ReadAt.
    int64_t Size() const override { return static_cast<int64_t>(m_Bytes.size()) + 100; }
    int64_t ReadAt(int64_t offset, void* dst, int64_t n) override
    {
        // Cuts the request to what is really there: with 34 bytes, 8 wanted at offset 32 give 2.
        // The lower bound of 0 keeps a position past the end from giving a negative count.
        const int64_t have = std::max<int64_t>(0, std::min<int64_t>(n, static_cast<int64_t>(m_Bytes.size()) - offset));
        std::memcpy(dst, m_Bytes.data() + offset, static_cast<size_t>(have));
        return have;
    }
    std::vector<uint8_t> m_Bytes;
};

TEST(BinaryReader, AFileThatShrinksGivesAnErrorNotZeros)
{
    ShrunkSource source(Sample().Data());
    CBinaryReader r(source, 64);
    std::vector<uint8_t> all(static_cast<size_t>(r.Size()));
    EXPECT_THROW(r.ReadBytes(all.data(), r.Size()), CBinaryReadError);
    CBinaryReader small(source, 8);
    // Stops two bytes before the real end. The reader still believes 102 remain, so only the short
    // read can reveal that the Int32 is incomplete.
    small.Skip(static_cast<int64_t>(source.m_Bytes.size()) - 2);
    EXPECT_THROW(small.ReadInt32(), CBinaryReadError);
}

TEST(BinaryRecord, FieldsAreReadByOffsetInsideTheRecord)
{
    const CBinaryFileBuilder b = Sample();
    CQelMemorySource source(b.Data().data(), b.Size());
    CBinaryReader r(source);
    // Passes the two one-byte fields, so the 12-byte record holds exactly the next four: 2 + 2 + 4
    // + 4.
    r.Skip(2);
    const CBinaryRecord rec = r.ReadRecord(12);
    EXPECT_EQ(rec.Int16At(0), -12345);
    EXPECT_EQ(rec.UInt16At(2), 54321);
    EXPECT_EQ(rec.Int32At(4), -2000000000);
    EXPECT_EQ(rec.UInt32At(8), 4000000000u);
    // -12345 is 0xCFC7, stored low byte first.
    EXPECT_TRUE(rec.BytesEqual(0, "\xC7\xCF", 2));
    // The last offset with room for four bytes in this record is 8. At 9 one byte is missing, at
    // 12 all four.
    for (int64_t offset : {-1, 9, 12, 1 << 30})
        EXPECT_THROW(rec.Int32At(offset), CBinaryReadError) << offset;
    EXPECT_THROW(rec.TextAt(10, 4), CBinaryReadError);
    // A text field ends at its first zero or its width.
    CBinaryFileBuilder t;
    // The first text fills its field and has no closing zero, so reading must stop at the width
    // and not run on into the second.
    t.Bytes("abcd").Text("xy", 4);
    CQelMemorySource ts(t.Data().data(), t.Size());
    CBinaryReader tr(ts);
    const CBinaryRecord text = tr.ReadRecord(8);
    EXPECT_EQ(text.TextAt(0, 4), "abcd");
    EXPECT_EQ(text.TextAt(4, 4), "xy");
}

TEST(GrowingArray, KeepsEveryValueInOrderAndHandsThemOverExactly)
{
    CGrowingArray<int16_t> a;
    std::vector<int16_t> expected;
    // The count runs beyond the int16_t range, so the values wrap and repeat; the expected vector
    // gets the same cast.
    for (int i = 0; i < 100000; ++i) {
        a.Append(static_cast<int16_t>(i));
        expected.push_back(static_cast<int16_t>(i));
    }
    std::vector<int16_t> block(3000);
    std::iota(block.begin(), block.end(), int16_t{7});
    a.Append(block.data(), static_cast<int64_t>(block.size()));
    expected.insert(expected.end(), block.begin(), block.end());
    a.AppendZeros(700000);
    expected.resize(expected.size() + 700000, 0);
    EXPECT_EQ(a.Size(), static_cast<int64_t>(expected.size()));
    // The old contents must be replaced, not added to.
    std::vector<int16_t> out = {9, 9};
    a.MoveTo(out);
    EXPECT_EQ(out, expected);
    // The vector handed over has no spare room left from growing.
    EXPECT_EQ(out.capacity(), out.size());
    EXPECT_TRUE(a.Empty());
    // Moving from the now empty array has to clear the target too.
    a.MoveTo(out);
    EXPECT_TRUE(out.empty());
}

} // namespace
