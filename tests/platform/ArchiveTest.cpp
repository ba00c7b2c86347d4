#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
// A small tree of archivable nodes, like the value lists of the program.
class CTestNode : public CObject {
    QEL_DECLARE_SERIAL(CTestNode);

public:
    ~CTestNode() override
    {
        for (CTestNode* c : m_Children)
            delete c;
    }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << m_Value << m_Name;
            ar.WriteObjectArray(m_Children);
            ar.WriteArray(m_Numbers);
        } else {
            m_LoadedSchema = ar.GetObjectSchema();
            ar >> m_Value >> m_Name;
            ar.ReadObjectArray(m_Children);
            ar.ReadArray(m_Numbers);
        }
    }
    int m_Value = 0;
    std::string m_Name;
    std::vector<CTestNode*> m_Children;
    std::vector<double> m_Numbers;
    unsigned m_LoadedSchema = 0;
};
QEL_IMPLEMENT_SERIAL(CTestNode, CObject, QEL_VERSIONABLE_SCHEMA | 256);

std::vector<unsigned char> Bytes(std::initializer_list<int> list)
{
    std::vector<unsigned char> v;
    for (int b : list)
        v.push_back(static_cast<unsigned char>(b));
    return v;
}
} // namespace

TEST(Archive, NodeTreeRoundTrip)
{
    CTestNode root;
    root.m_Value = 7;
    root.m_Name = "root";
    root.m_Numbers = {1.5, -2.0};
    for (int i = 0; i < 3; ++i) {
        auto* c = new CTestNode;
        c->m_Value = i;
        c->m_Name = "child" + std::to_string(i);
        root.m_Children.push_back(c);
    }
    std::vector<unsigned char> buf;
    {
        CArchive ar(CArchive::store, buf);
        ar.WriteObject(&root);
    }
    // New class tag, schema 256, name length 9, "CTestNode".
    ASSERT_GE(buf.size(), 15u);
    EXPECT_EQ(buf[0], 0xFF);
    EXPECT_EQ(buf[1], 0xFF);
    EXPECT_EQ(buf[2], 0x00);
    EXPECT_EQ(buf[3], 0x01);
    EXPECT_EQ(buf[4], 9);
    EXPECT_EQ(std::string(buf.begin() + 6, buf.begin() + 15), "CTestNode");

    CArchive in(CArchive::load, buf);
    std::unique_ptr<CTestNode> back(in.ReadObjectOf<CTestNode>());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_Value, 7);
    EXPECT_EQ(back->m_Name, "root");
    EXPECT_EQ(back->m_LoadedSchema, 256u);
    EXPECT_EQ(back->m_Numbers, root.m_Numbers);
    ASSERT_EQ(back->m_Children.size(), 3u);
    EXPECT_EQ(back->m_Children[2]->m_Name, "child2");
    EXPECT_EQ(in.BytesLeft(), 0u);
}

TEST(Archive, ShortArchiveThrows)
{
    auto bytes = Bytes({0x05, 'a', 'b'});
    CArchive in(CArchive::load, bytes);
    EXPECT_THROW(in.ReadString(), CArchiveException);
}
