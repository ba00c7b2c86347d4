/*
 * Checks that a CStorageUnit tree survives being stored in a CArchive and loaded again, that one
 * record has an exact byte layout, and that a cut stream raises CArchiveException. MakeUnit fills
 * the nodes, the tests hang them under a root, and ExpectSameTree walks the original and the copy
 * side by side. Each storing archive sits in a block of its own, so it is destroyed before the
 * byte vector is read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ByteBuilder.h"
#include "document/StorageUnit.h"

namespace {

// The caller owns the returned unit. Values follow from depth and name so that nodes differ: depth
// 2 gives m_Int2 -2, m_Number 2.5 and a last byte of 2.
CStorageUnit* MakeUnit(const std::string& name, int depth)
{
    auto* u = new CStorageUnit;
    u->m_Int1 = depth;
    u->m_Name = name;
    u->m_Int2 = -depth;
    u->m_Number = depth + 0.5;
    u->m_Text = "text of " + name;
    u->m_Ints = {depth, 2};
    u->m_Doubles = {1.25};
    u->m_Strings = {name, ""};
    u->m_Bytes = {0, 255, static_cast<uint8_t>(depth)};
    return u;
}

void ExpectSameTree(const CStorageUnit& a, const CStorageUnit& b)
{
    EXPECT_EQ(a.m_Int1, b.m_Int1);
    EXPECT_EQ(a.m_Name, b.m_Name);
    EXPECT_EQ(a.m_Int2, b.m_Int2);
    EXPECT_EQ(a.m_Number, b.m_Number);
    EXPECT_EQ(a.m_Text, b.m_Text);
    EXPECT_EQ(a.m_Ints, b.m_Ints);
    EXPECT_EQ(a.m_Doubles, b.m_Doubles);
    EXPECT_EQ(a.m_Strings, b.m_Strings);
    EXPECT_EQ(a.m_Bytes, b.m_Bytes);
    // A fatal check, since the loop indexes b by the size of a. It ends only this call; the
    // callers higher up the tree go on comparing.
    ASSERT_EQ(a.m_Children.size(), b.m_Children.size());
    for (size_t i = 0; i < a.m_Children.size(); ++i)
        ExpectSameTree(*a.m_Children[i], *b.m_Children[i]);
}

} // namespace

TEST(StorageUnit, DefaultsAndRegistration)
{
    CStorageUnit u;
    EXPECT_EQ(u.m_Int1, 0);
    EXPECT_EQ(u.m_Int2, 0);
    EXPECT_EQ(u.m_Number, 0.0);
    EXPECT_TRUE(u.m_Name.empty());
    EXPECT_TRUE(u.m_Children.empty());
    const CRuntimeClass* cls = CRuntimeClass::FromName("CStorageUnit");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->GetSchema(), 256u);
    EXPECT_TRUE(cls->IsVersionable());
}

TEST(StorageUnit, TreeRoundTrip)
{
    std::unique_ptr<CStorageUnit> root(MakeUnit("root", 0));
    for (const char* name : {"a", "b"}) {
        CStorageUnit* child = MakeUnit(name, 1);
        child->m_Children.push_back(MakeUnit(std::string(name) + "1", 2));
        root->m_Children.push_back(child);
    }
    std::vector<unsigned char> bytes;
    {
        CArchive ar(CArchive::store, bytes);
        ar.WriteObject(root.get());
    }
    CArchive in(bytes.data(), bytes.size());
    std::unique_ptr<CStorageUnit> back(in.ReadObjectOf<CStorageUnit>());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(in.BytesLeft(), 0u);
    ExpectSameTree(*root, *back);
}

TEST(StorageUnit, RecordBytesAndUncheckedMarker)
{
    CStorageUnit u;
    u.m_Int1 = 1;
    u.m_Name = "n";
    u.m_Int2 = 2;
    u.m_Number = 3.0;
    u.m_Text = "t";
    u.m_Ints = {4};
    u.m_Doubles = {5.0};
    u.m_Strings = {"s"};
    u.m_Bytes = {6, 7};
    ByteBuilder expected;
    // Serialize is called without WriteObject, so the marker is the first thing in the stream.
    // Each array is preceded by its count, and the closing Count(0) is the empty list of children.
    expected.U32(0x06BAC18A).I32(1).Str("n").I32(2).F64(3.0).Str("t").Count(1).I32(4).Count(1).F64(5.0)
        .Count(1).Str("s").Count(2).U8(6).U8(7).Count(0);
    std::vector<unsigned char> bytes;
    {
        CArchive ar(CArchive::store, bytes);
        u.Serialize(ar);
    }
    EXPECT_EQ(bytes, expected.v);

    // Any four bytes in the marker's place are accepted.
    bytes[0] = 0xDE;
    bytes[3] = 0xAD;
    CStorageUnit back;
    CArchive in(bytes.data(), bytes.size());
    back.Serialize(in);
    EXPECT_EQ(back.m_Int2, 2);
    EXPECT_EQ(back.m_Bytes, (std::vector<uint8_t>{6, 7}));
}

TEST(StorageUnit, TruncatedStreamRaisesArchiveError)
{
    std::unique_ptr<CStorageUnit> root(MakeUnit("root", 0));
    root->m_Children.push_back(MakeUnit("c", 1));
    std::vector<unsigned char> bytes;
    {
        CArchive ar(CArchive::store, bytes);
        ar.WriteObject(root.get());
    }
    // A cut at 0 bytes must throw too. The delete frees the tree if a short read returns one after
    // all.
    for (size_t n = 0; n < bytes.size(); n += 3) {
        CArchive in(bytes.data(), n);
        EXPECT_THROW(delete in.ReadObjectOf<CStorageUnit>(), CArchiveException) << n;
    }
}
