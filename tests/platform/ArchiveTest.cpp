/*
 * Checks the byte layout CArchive writes and the exception causes it raises on bad input. Store
 * runs a writer over a memory buffer and returns the bytes, which the tests compare with
 * hand-built ones and read back through a loading archive; CauseOf does the same for damaged bytes
 * and returns the cause. The small classes supply object trees with shared links, a fixed schema
 * and a class that cannot be archived. Reads must follow the order of the writes, because scalars
 * and arrays are stored with no names or types.
 */
#include "platform/Archive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <memory>
#include <string>
#include <vector>

namespace {
// A small tree of archivable nodes, like the value lists of the program.
class CTestNode : public CObject {
    QEL_DECLARE_SERIAL(CTestNode);

public:
    // Only the children are deleted. A link points at a node that some parent owns, so deleting it
    // here would free that node twice.
    ~CTestNode() override
    {
        for (CTestNode* c : m_Children)
            delete c;
    }
    // Both branches must handle the fields in the same order. The children come before the link,
    // so a link to an earlier sibling is stored as a back-reference and not as a second copy.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << m_Value << m_Name;
            ar.WriteObjectArray(m_Children);
            ar.WriteArray(m_Numbers);
            ar.WriteObject(m_pLink);
        } else {
            m_LoadedSchema = ar.GetObjectSchema();
            ar >> m_Value >> m_Name;
            ar.ReadObjectArray(m_Children);
            ar.ReadArray(m_Numbers);
            // ReadObjectRef accepts a back-reference to a node that already has an owner. Passing
            // the class is what makes the static_cast valid.
            m_pLink = static_cast<CTestNode*>(ar.ReadObjectRef(GetThisClass()));
        }
    }
    int m_Value = 0;
    std::string m_Name;
    std::vector<CTestNode*> m_Children;
    std::vector<double> m_Numbers;
    CTestNode* m_pLink = nullptr; // not owned
    unsigned m_LoadedSchema = 0;
};
// The versionable flag is kept apart from the number: GetSchema gives 256, and the class record
// stores it as the bytes 00 01.
QEL_IMPLEMENT_SERIAL(CTestNode, CObject, QEL_VERSIONABLE_SCHEMA | 256);

// Reads only its own schema.
class CFixedSchema : public CObject {
    QEL_DECLARE_SERIAL(CFixedSchema);
};
// The wrong schema case below feeds it schema 4 and expects badSchema.
QEL_IMPLEMENT_SERIAL(CFixedSchema, CObject, 3);

// Known to the registry but not archivable.
class CPlainDynamic : public CObject {
    QEL_DECLARE_DYNCREATE(CPlainDynamic);
};
// Being creatable by name is not enough for an archive: storing an object of this class throws,
// and loading one gives badClass.
QEL_IMPLEMENT_DYNCREATE(CPlainDynamic, CObject);

using Bytes = std::vector<unsigned char>;

// Casts each int to a byte, so characters and values such as 0xE9 can stand in one list.
Bytes Make(std::initializer_list<int> list)
{
    Bytes v;
    for (int b : list)
        v.push_back(static_cast<unsigned char>(b));
    return v;
}

// Adds the bare characters, without a length or a terminator; the caller must have written the
// matching length before.
void Append(Bytes& v, std::string_view text) { v.insert(v.end(), text.begin(), text.end()); }

template <class F> Bytes Store(F&& write)
{
    Bytes buf;
    CArchive ar(CArchive::store, buf);
    write(ar);
    return buf;
}

// Takes the bytes by value, so the archive works on its own copy and the case tables stay
// unchanged. Only CArchiveException is caught; another exception type escapes and fails the test.
CArchiveException::Cause CauseOf(Bytes bytes, void (*read)(CArchive&))
{
    CArchive in(CArchive::load, bytes);
    try {
        read(in);
    } catch (const CArchiveException& e) {
        EXPECT_NE(std::string(e.what()), "");
        return e.m_cause;
    }
    // Reached only when the read succeeded, which is a failure here; the value returned after it
    // is just a filler.
    ADD_FAILURE() << "no exception";
    return CArchiveException::generic;
}

// The smart pointer frees the object if the read succeeds after all.
void ReadNode(CArchive& ar) { std::unique_ptr<CObject> o(ar.ReadObject()); }
} // namespace

TEST(Archive, ScalarsAreLittleEndian)
{
    const Bytes b = Store([](CArchive& ar) {
        ar << std::int16_t(-2) << std::int32_t(0x01020304) << 1.0 << std::uint8_t(9) << std::int64_t(-1);
    });
    // The values follow each other without padding or type marks: 2 + 4 + 8 + 1 + 8 = 23 bytes.
    // The double 1.0 is 0x3FF0000000000000, so its F0 3F comes last.
    const Bytes expected = Make({0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 9, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(b, expected);
    Bytes copy = b;
    CArchive in(CArchive::load, copy);
    std::int16_t s;
    std::int32_t i;
    double d;
    std::uint8_t u;
    std::int64_t l;
    in >> s >> i >> d >> u >> l;
    EXPECT_EQ(s, -2);
    EXPECT_EQ(i, 0x01020304);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(u, 9);
    EXPECT_EQ(l, -1);
}

TEST(Archive, CountedStringThresholds)
{
    struct Case {
        size_t length;
        Bytes prefix;
    };
    // Lengths up to 254 take one byte. From 255 on, 0xFF announces a 16-bit length, and from
    // 0xFFFE on, 0xFF 0xFFFF announces a 32-bit one. The 16-bit form has to stop at 0xFFFD because
    // 0xFFFE marks a 16-bit string and 0xFFFF the longer form. For example, 70000 is 0x00011170,
    // stored as 70 11 01 00.
    const Case cases[] = {
        {0, Make({0})},
        {254, Make({254})},
        {255, Make({0xFF, 0xFF, 0x00})},
        {0xFFFD, Make({0xFF, 0xFD, 0xFF})},
        {0xFFFE, Make({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, Make({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        const std::string text(c.length, 'x');
        Bytes b = Store([&](CArchive& ar) { ar << text; });
        // This must stop the test on a mismatch: the comparison below takes no end for b and could
        // run past it.
        ASSERT_EQ(b.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), b.begin())) << c.length;
        CArchive in(CArchive::load, b);
        std::string back;
        in >> back;
        EXPECT_EQ(back, text) << c.length;
        EXPECT_EQ(in.BytesLeft(), 0u);
    }
}

TEST(Archive, ElementCountThresholds)
{
    struct Case {
        size_t count;
        Bytes prefix;
    };
    // Element counts have their own rule: 16 bits up to 0xFFFE, and from 0xFFFF on the marker
    // 0xFFFF followed by 32 bits. The count 0xFFFF itself needs the long form, since its short
    // form would be the marker.
    const Case cases[] = {
        {0, Make({0, 0})},
        {0xFFFE, Make({0xFE, 0xFF})},
        {0xFFFF, Make({0xFF, 0xFF, 0xFF, 0xFF, 0, 0})},
        {0x10000, Make({0xFF, 0xFF, 0, 0, 1, 0})},
    };
    for (const Case& c : cases) {
        std::vector<std::int16_t> values(c.count);
        for (size_t i = 0; i < c.count; ++i)
            values[i] = static_cast<std::int16_t>(i * 7);
        Bytes b = Store([&](CArchive& ar) { ar.WriteArray(values); });
        ASSERT_EQ(b.size(), c.prefix.size() + 2 * c.count);
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), b.begin())) << c.count;
        CArchive in(CArchive::load, b);
        // Starts with three elements to show that reading replaces the old contents and does not
        // append to them.
        std::vector<std::int16_t> back{1, 2, 3};
        in.ReadArray(back);
        EXPECT_EQ(back, values);
    }
}

TEST(Archive, ArraysAndTextArraysRoundTrip)
{
    const std::vector<std::int32_t> ints{-5, 0, 2147483647};
    const std::vector<double> doubles{0.5, -1e300};
    const std::vector<std::string> texts{"", "a", std::string(300, 'z')};
    Bytes b = Store([&](CArchive& ar) {
        ar.WriteArray(ints);
        ar.WriteArray(doubles);
        ar.WriteStringArray(texts);
    });
    // Each array has a 2-byte count. The texts take 1 byte for the empty one, 2 for "a" and 303
    // for the long one, whose 300 characters need a 3-byte length.
    EXPECT_EQ(b.size(), (2 + 12) + (2 + 16) + (2 + 1 + 2 + 303));
    CArchive in(CArchive::load, b);
    std::vector<std::int32_t> i2;
    std::vector<double> d2;
    std::vector<std::string> t2;
    in.ReadArray(i2);
    in.ReadArray(d2);
    in.ReadStringArray(t2);
    EXPECT_EQ(i2, ints);
    EXPECT_EQ(d2, doubles);
    EXPECT_EQ(t2, texts);
}

TEST(Archive, LegacyTextIsDecoded)
{
    // Windows-1252 "caf\xe9 \x80" and a 16-bit string (0xFF 0xFFFE marker).
    Bytes b = Make({6, 'c', 'a', 'f', 0xE9, ' ', 0x80, 0xFF, 0xFE, 0xFF, 2, 'h', 0, 0xE9, 0});
    CArchive in(CArchive::load, b);
    // Text is handed out as UTF-8: 0xE9 becomes C3 A9, and 0x80, the euro sign in Windows-1252,
    // becomes E2 82 AC.
    EXPECT_EQ(in.ReadString(), "caf\xC3\xA9 \xE2\x82\xAC");
    // The length of a 16-bit string counts units, not bytes: 2 stands for the four bytes that
    // follow.
    EXPECT_EQ(in.ReadString(), "h\xC3\xA9");
}

TEST(Archive, ObjectTagsAndBackReferences)
{
    CTestNode root;
    root.m_Name = "root";
    // Allocated with new because the destructor of root deletes its children; root itself stays on
    // the stack.
    auto* a = new CTestNode;
    auto* b = new CTestNode;
    a->m_Name = "a";
    b->m_Name = "b";
    b->m_pLink = a; // second reference to a
    root.m_Children = {a, b};
    Bytes bytes = Store([&](CArchive& ar) { ar.WriteObject(&root); });

    // root: new class (index 1), object 2; a: class tag 0x8001, object 3;
    // b: class tag 0x8001, object 4; b's link: back-reference 3.
    Bytes expected = Make({0xFF, 0xFF, 0x00, 0x01, 9, 0});
    Append(expected, "CTestNode");
    // Value 0 in four bytes, the name with its length, then the child count of 2. The rest of the
    // root's fields follow only after both children.
    const Bytes rootFields = Make({0, 0, 0, 0, 4, 'r', 'o', 'o', 't', 2, 0});
    expected.insert(expected.end(), rootFields.begin(), rootFields.end());
    // Tag 0x8001 is the class bit 0x8000 with class index 1. Classes and objects share one
    // numbering, so the first object is 2. The last two zero bytes are the null link.
    const Bytes aBytes = Make({0x01, 0x80, 0, 0, 0, 0, 1, 'a', 0, 0, 0, 0, 0, 0});
    expected.insert(expected.end(), aBytes.begin(), aBytes.end());
    const Bytes bBytes = Make({0x01, 0x80, 0, 0, 0, 0, 1, 'b', 0, 0, 0, 0, 3, 0});
    expected.insert(expected.end(), bBytes.begin(), bBytes.end());
    // The root's empty number array and its null link.
    const Bytes rootTail = Make({0, 0, 0, 0});
    expected.insert(expected.end(), rootTail.begin(), rootTail.end());
    EXPECT_EQ(bytes, expected);

    CArchive in(CArchive::load, bytes);
    std::unique_ptr<CTestNode> back(in.ReadObjectOf<CTestNode>());
    ASSERT_EQ(back->m_Children.size(), 2u);
    // Comparing pointers shows that the link leads to the loaded sibling itself and not to an
    // equal copy.
    EXPECT_EQ(back->m_Children[1]->m_pLink, back->m_Children[0]);
    EXPECT_EQ(back->m_Children[0]->m_Name, "a");
}

TEST(Archive, BigIndexForms)
{
    // From index 0x7FFF on, tags take the 0x7FFF + 32-bit form.
    std::vector<std::unique_ptr<CTestNode>> nodes;
    for (int i = 0; i < 0x7FFF; ++i)
        nodes.push_back(std::make_unique<CTestNode>()); // class 1, objects 2 .. 0x8000
    CTestNode late;                                      // object 0x8001
    CFixedSchema fixedA, fixedB;                         // class 0x8002, objects 0x8003, 0x8004
    Bytes bytes = Store([&](CArchive& ar) {
        for (auto& n : nodes)
            ar.WriteObject(n.get());
        ar.WriteObject(&late);
        ar.WriteObject(&late);
        ar.WriteObject(&fixedA);
        ar.WriteObject(&fixedB);
        ar.WriteObject(&fixedB);
    });
    // Each node takes 13 bytes: a 2-byte tag and 11 bytes of fields.
    const size_t lateAgain = 13 + 13 * 0x7FFF + 13; // class record, nodes, late
    // The first 13 in the sum is what the class record adds: 15 bytes in place of a 2-byte tag.
    // The node late still has a short tag, since that names class 1; only its own index, 0x8001,
    // needs the long form.
    EXPECT_EQ(Bytes(bytes.begin() + lateAgain, bytes.begin() + lateAgain + 6), Make({0xFF, 0x7F, 0x01, 0x80, 0, 0}));
    const Bytes tail(bytes.end() - 12, bytes.end());
    // In the long form the class bit moves to bit 31, so class 0x8002 is stored as 0x80008002.
    // CFixedSchema adds no fields, so the last two writes are just these two 6-byte tags.
    EXPECT_EQ(tail, Make({0xFF, 0x7F, 0x02, 0x80, 0x00, 0x80,    // class of fixedB
                          0xFF, 0x7F, 0x04, 0x80, 0x00, 0x00})); // fixedB again
    CArchive in(CArchive::load, bytes);
    std::vector<std::unique_ptr<CObject>> owned;
    // Reads the 0x7FFF nodes and late, 0x8000 objects in all.
    for (int i = 0; i < 0x8000; ++i)
        owned.emplace_back(in.ReadObject());
    // A repeated object is read as a reference and not added to owned, which would delete it
    // twice.
    EXPECT_EQ(in.ReadObjectRef(), owned.back().get());
    owned.emplace_back(in.ReadObject());
    owned.emplace_back(in.ReadObject());
    EXPECT_TRUE(owned.back()->IsKindOf(QEL_RUNTIME_CLASS(CFixedSchema)));
    EXPECT_EQ(in.ReadObjectRef(), owned.back().get());
    EXPECT_EQ(in.BytesLeft(), 0u);
}

TEST(Archive, NullObjectAndNonArchivableClass)
{
    Bytes bytes = Store([](CArchive& ar) { ar.WriteObject(nullptr); });
    // A null pointer is just the 16-bit tag 0, and it reads back as null.
    EXPECT_EQ(bytes, Make({0, 0}));
    CArchive in(CArchive::load, bytes);
    EXPECT_EQ(in.ReadObject(), nullptr);

    CPlainDynamic plain;
    Bytes sink;
    CArchive out(CArchive::store, sink);
    EXPECT_THROW(out.WriteObject(&plain), CArchiveException);
}

TEST(Archive, RegistryCreatesByName)
{
    EXPECT_EQ(CRuntimeClass::FromName("CTestNode"), QEL_RUNTIME_CLASS(CTestNode));
    // Names are matched with case.
    EXPECT_EQ(CRuntimeClass::FromName("ctestnode"), nullptr);
    std::unique_ptr<CObject> o(CRuntimeClass::CreateObject("CTestNode"));
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->IsKindOf(QEL_RUNTIME_CLASS(CObject)));
    EXPECT_EQ(o->GetRuntimeClass()->GetSchema(), 256u);
    EXPECT_TRUE(o->GetRuntimeClass()->IsVersionable());
    EXPECT_EQ(CRuntimeClass::CreateObject("NoSuchClass"), nullptr);
}

TEST(Archive, BadInputRaisesArchiveException)
{
    // A class record is 0xFFFF, a 16-bit schema, a 16-bit name length and the name. The lengths
    // given here must match the appended names, or the case would fail for another reason than the
    // one it tests.
    Bytes unknownClass = Make({0xFF, 0xFF, 1, 0, 4, 0});
    Append(unknownClass, "CNop");
    Bytes wrongSchema = Make({0xFF, 0xFF, 4, 0, 12, 0});
    Append(wrongSchema, "CFixedSchema");
    Bytes notArchivable = Make({0xFF, 0xFF, 1, 0, 13, 0});
    Append(notArchivable, "CPlainDynamic");
    Bytes twice = Make({0xFF, 0xFF, 0, 1, 9, 0});
    Append(twice, "CTestNode");
    // root with a child list of two: a new node, then the root again.
    const Bytes twiceRest = Make({0, 0, 0, 0, 0, 2, 0, 0x01, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0});
    twice.insert(twice.end(), twiceRest.begin(), twiceRest.end());

    struct Case {
        const char* name;
        Bytes bytes;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*read)(CArchive&);
        CArchiveException::Cause cause;
    };
    // A count that asks for more than the remaining data is badCount: three int32_t values need 12
    // bytes and only 8 follow. When the count itself is cut short, as in 0xFF with a single byte
    // after it, the cause is endOfFile. The truncated object keeps 20 bytes, the 15-byte class
    // record, the value and the name length, so its child count is missing.
    const Case cases[] = {
        {"short scalar", Make({1, 2}), [](CArchive& ar) { std::int32_t v; ar >> v; }, CArchiveException::endOfFile},
        {"short string", Make({5, 'a'}), [](CArchive& ar) { ar.ReadString(); }, CArchiveException::badCount},
        {"short string length", Make({0xFF, 0x10}), [](CArchive& ar) { ar.ReadString(); },
         CArchiveException::endOfFile},
        {"huge string", Make({0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F}), [](CArchive& ar) { ar.ReadString(); },
         CArchiveException::badCount},
        {"huge array", Make({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 1, 2}),
         [](CArchive& ar) { std::vector<double> v; ar.ReadArray(v); }, CArchiveException::badCount},
        {"array longer than data", Make({3, 0, 1, 0, 0, 0, 2, 0, 0, 0}),
         [](CArchive& ar) { std::vector<std::int32_t> v; ar.ReadArray(v); }, CArchiveException::badCount},
        {"huge text array", Make({0xFF, 0xFF, 0, 0, 0, 0x10}),
         [](CArchive& ar) { std::vector<std::string> v; ar.ReadStringArray(v); }, CArchiveException::badCount},
        {"huge object array", Make({0xFF, 0xFF, 0, 0, 0, 0x10, 0, 0}),
         [](CArchive& ar) { std::vector<CTestNode*> v; ar.ReadObjectArray(v); }, CArchiveException::badCount},
        {"unknown class", unknownClass, ReadNode, CArchiveException::badClass},
        {"class not archivable", notArchivable, ReadNode, CArchiveException::badClass},
        {"wrong schema", wrongSchema, ReadNode, CArchiveException::badSchema},
        {"unseen object", Make({0x05, 0x00}), ReadNode, CArchiveException::badIndex},
        {"unseen class", Make({0x01, 0x80}), ReadNode, CArchiveException::badIndex},
        {"unseen big index", Make({0xFF, 0x7F, 0x00, 0x00, 0x01, 0x00}), ReadNode, CArchiveException::badIndex},
        {"object stored twice", twice, ReadNode, CArchiveException::badIndex},
        {"name length zero", Make({0xFF, 0xFF, 0, 1, 0, 0}), ReadNode, CArchiveException::badClass},
        {"truncated object", Bytes(twice.begin(), twice.begin() + 20), ReadNode, CArchiveException::endOfFile},
        {"empty archive", Bytes(), ReadNode, CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CauseOf(c.bytes, c.read), c.cause);
    }
}

TEST(Archive, DeepNestingIsRefused)
{
    // Each level: tag, value, name, a one-element child list.
    Bytes bytes = Make({0xFF, 0xFF, 0, 1, 9, 0});
    Append(bytes, "CTestNode");
    const Bytes level = Make({0, 0, 0, 0, 0, 1, 0});
    bytes.insert(bytes.end(), level.begin(), level.end());
    // The levels go past the limit, and the data end after the last one. Without the depth check
    // the read would recurse through every level and end with endOfFile instead.
    for (int i = 0; i < CArchive::kMaxDepth + 5; ++i) {
        const Bytes next = Make({0x01, 0x80, 0, 0, 0, 0, 0, 1, 0});
        bytes.insert(bytes.end(), next.begin(), next.end());
    }
    EXPECT_EQ(CauseOf(bytes, ReadNode), CArchiveException::tooDeep);
}

TEST(Archive, FileRoundTripAndMissingFile)
{
    const std::string path = std::string(QEL_TEST_OUTPUT_DIR) + "/archive-roundtrip.bin";
    const std::vector<std::int16_t> samples(100000, 5);
    {
        CArchive ar(path, CArchive::store);
        ar << std::string("file") << 2.5;
        ar.WriteArray(samples);
        ar.Close();
    }
    {
        CArchive ar(path, CArchive::load);
        // The text takes 1 + 4 bytes and the double 8. With 100000 elements the count needs the
        // 6-byte form, and the samples take 2 bytes each.
        EXPECT_EQ(ar.BytesLeft(), 5u + 8u + 6u + 200000u);
        std::string s;
        double d;
        std::vector<std::int16_t> back;
        ar >> s >> d;
        ar.ReadArray(back);
        EXPECT_EQ(s, "file");
        EXPECT_EQ(d, 2.5);
        EXPECT_EQ(back, samples);
        // Everything has been read by now, so one more double must throw.
        EXPECT_THROW(ar >> d, CArchiveException);
    }
    std::remove(path.c_str());
    try {
        CArchive ar(path + ".missing", CArchive::load);
        // Opening a missing file has to fail in the constructor; this line is reached only if it
        // does not.
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::fileError);
    }
}

TEST(Archive, DamagedArchivesNeverCrash)
{
    // A valid tree, then many copies with bytes changed or cut off.
    CTestNode root;
    root.m_Name = "root";
    root.m_Numbers = {1, 2, 3};
    // The names have 0, 100, 200 and 300 characters, so both the 1-byte and the 3-byte length
    // forms occur. Each child links to the one before it, which puts back-references into the
    // data.
    for (int i = 0; i < 4; ++i) {
        auto* c = new CTestNode;
        c->m_Name = std::string(i * 100, 'c');
        c->m_pLink = root.m_Children.empty() ? nullptr : root.m_Children.back();
        root.m_Children.push_back(c);
    }
    const Bytes good = Store([&](CArchive& ar) { ar.WriteObject(&root); });
    // The fixed seed gives the same damage in every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int k = 0; k < 3000; ++k) {
        Bytes bad = good;
        const int changes = 1 + static_cast<int>(rng() % 4);
        for (int c = 0; c < changes; ++c)
            bad[rng() % bad.size()] = static_cast<unsigned char>(rng());
        // Every third copy is also cut, to a length from 0 up to one less than the full size.
        if (k % 3 == 0)
            bad.resize(rng() % bad.size());
        CArchive in(CArchive::load, bad);
        try {
            // Damage may leave the data readable, so both outcomes are accepted: a loaded object
            // is freed, and a CArchiveException is ignored. Another exception type would fail the
            // test.
            std::unique_ptr<CObject> o(in.ReadObject());
        } catch (const CArchiveException&) {
        }
    }
}
