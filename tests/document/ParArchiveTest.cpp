/*
 * Pins the archive format of a variable byte by byte and checks what loading restores. Store and
 * Load form a pair that goes through the object tag, while Record writes the bare record for
 * comparison with hand-built bytes. A global flag chooses between the short record and the
 * full-state one, which adds further arrays, fields and pointer ids. The remaining tests cover
 * pointers to deleted objects, damaged streams and loading into a variable that already has
 * sub-values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "ByteBuilder.h"
#include "document/Par.h"
#include "document/StorageUnit.h"
#include "platform/ObjectIds.h"

namespace {

// Turns full-state records on for one scope. The end of the scope sets the flag to 0 rather than
// to its earlier value, so two of these must not be nested.
struct FullState {
    FullState() { g_bSerializeFullState = 1; }
    ~FullState() { g_bSerializeFullState = 0; }
};

std::vector<unsigned char> Store(const CObject& object)
{
    std::vector<unsigned char> bytes;
    CArchive ar(CArchive::store, bytes);
    ar.WriteObject(&object);
    ar.Close();
    return bytes;
}

// Needs bytes from Store, since Record leaves out the tag read here. The caller owns the result.
std::unique_ptr<CPar> Load(const std::vector<unsigned char>& bytes)
{
    CArchive ar(bytes.data(), bytes.size());
    return std::unique_ptr<CPar>(ar.ReadObjectOf<CPar>());
}

// Serialize alone, without the object tag.
std::vector<unsigned char> Record(CPar& p)
{
    std::vector<unsigned char> bytes;
    CArchive ar(CArchive::store, bytes);
    p.Serialize(ar);
    ar.Close();
    return bytes;
}

// Expected value of raw limits nobody has set. Comparing bytes works for NaN, where comparing
// doubles would always fail.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(ParArchive, ParameterRecordBytes)
{
    CPar p("Bins", 2, "a\nb\n");
    p.m_Selected = 1;
    // The four closing counts are the empty sub-values, values, timestamps and spare array.
    const std::vector<unsigned char> expected = ByteBuilder()
        .I32(4).Str("Bins").Str("b").I32(2).F64(0.0).Str("a\nb\n").F64(0.0).F64(1.0)
        .I32(1).F64(1.0).F64(0.0).F64(1.0)
        .Count(0).Count(0).Count(0).Count(0)
        .v;
    // Choices count from 0, so entry 1 of "a\nb\n" gives the text "b"; the integer in the record
    // is still the constructor's 2.
    p.SelectChoice(1);
    EXPECT_EQ(Record(p), expected);
}

TEST(ParArchive, WithoutFullStateDataVariablesLoseTheirFullStateArrays)
{
    CPar list("vars", PAR_LIST);
    CPar* intervals = new CPar("iv", PAR_INTERVALS);
    intervals->m_Value = 1000.0;
    intervals->m_Timestamps = {0, 100};
    intervals->m_Ends = {50, 150};
    CPar* wave = new CPar("wf", PAR_WAVEFORMS);
    wave->m_Timestamps = {10};
    wave->m_PointsPerWave = 2;
    wave->m_Samples = {-3, 4};
    wave->m_ADFactor = 0.25;
    wave->m_Y = 40000.0;
    CPar* choice = new CPar("Mode", 1, "x\ny");
    choice->m_Low = -2.0;
    choice->m_High = 3.0;
    choice->m_Extra1 = 9.0; // full state only
    list.m_SubValues = {intervals, wave, choice};

    std::unique_ptr<CPar> back = Load(Store(list));
    ASSERT_EQ(back->m_SubValues.size(), 3u);
    const CPar& iv = *back->m_SubValues[0];
    EXPECT_EQ(iv.m_Type, PAR_INTERVALS);
    EXPECT_EQ(iv.m_Value, 1000.0);
    EXPECT_EQ(iv.m_Timestamps, (std::vector<int32_t>{0, 100}));
    // The short record has the timestamps but not the ends, so an interval variable comes back
    // with starts alone.
    EXPECT_TRUE(iv.m_Ends.empty());
    const CPar& wf = *back->m_SubValues[1];
    EXPECT_EQ(wf.m_Timestamps, (std::vector<int32_t>{10}));
    EXPECT_TRUE(wf.m_Samples.empty());
    // The wave length is left out together with the samples, while the scale and m_Y below are
    // part of the short record.
    EXPECT_EQ(wf.m_PointsPerWave, 0);
    EXPECT_EQ(wf.m_ADFactor, 0.25);
    EXPECT_EQ(wf.m_Y, 40000.0);
    const CPar& ch = *back->m_SubValues[2];
    EXPECT_EQ(ch.m_Name, "Mode");
    EXPECT_EQ(ch.m_Text, "y");
    EXPECT_EQ(ch.m_IntValue, 1);
    EXPECT_EQ(ch.m_Choices, "x\ny");
    EXPECT_EQ(ch.m_Low, -2.0);
    EXPECT_EQ(ch.m_High, 3.0);
    // 0.5 is what a fresh variable holds; the 9.0 set above was never written.
    EXPECT_EQ(ch.m_Extra1, 0.5);
}

TEST(ParArchive, FullStateRecordBytes)
{
    FullState full;
    CPar var("ref", 1000.0, 0);
    // The stream holds this id in place of an address; it is expected in group 3, between two
    // zeros.
    const int32_t varId = CObjectIds::Register(static_cast<const CObject*>(&var));

    CPar p("wf", PAR_WAVEFORMS);
    p.m_Value = 20000.0;
    p.m_Y = 40000.0;
    p.m_Selected = 1;
    p.m_ADFactor = 0.5;
    p.m_Timestamps = {7, -2};
    p.m_PointsPerWave = 1;
    p.m_Samples = {-1, 300};
    p.m_Ends = {9};
    p.m_Strings = {"s1", ""};
    p.m_EnvMin = {-5};
    p.m_EnvMax = {6};
    p.m_EnvLevelStart = {0};
    p.m_EnvLevelCount = {1};
    p.m_ExtraInt = 3;
    p.m_MaxLength = 4;
    p.m_MinRaw = -1.0;
    p.m_MVOffset = 0.125;
    p.m_IsNeuron = 1;
    p.m_Extra6 = 6.0;
    p.m_Extra7 = 7.0;
    p.m_pVar = &var;
    p.m_SubValues.push_back(new CPar("sub", 2.0));

    ByteBuilder b;
    // Group 1 and 2 of the variable.
    b.I32(10).Str("wf").Str("").I32(0).F64(20000.0).Str("").F64(0.0).F64(40000.0).I32(1).F64(0.5)
        .F64(0.0).F64(1.0);
    b.Count(1).NewClass("CPar", 256);
    // The sub-value, full state as well.
    b.I32(1).Str("sub").Str("").I32(0).F64(2.0).Str("").F64(0.0).F64(1.0).I32(0).F64(1.0).F64(0.0)
        .F64(1.0);
    b.Count(0).Count(0).Count(0).Count(0);
    // Group 3 of the sub-value shows the defaults: an unset raw minimum is NaN, not 0.
    b.I32(0).F64(0.5).F64(0.0).F64(1.0).I32(0).F64(kNaN).F64(kNaN).F64(kNaN).F64(0.0).I32(0)
        .Str("sub").I32(0).F64(0.0).F64(1.0).I32(0).I32(0).I32(0);
    // Seven empty arrays in the order used for the outer variable below: ends, samples, strings,
    // then the four envelope arrays.
    b.Count(0).Count(0).Count(0).Count(0).Count(0).Count(0).Count(0);
    // Back to the variable: values, timestamps, spare.
    b.Count(0).Count(2).I32(7).I32(-2).Count(0);
    // Group 3.
    b.I32(3).F64(0.5).F64(0.0).F64(1.0).I32(4).F64(-1.0).F64(kNaN).F64(kNaN).F64(0.125).I32(1)
        .Str("wf").I32(1).F64(6.0).F64(7.0).I32(0).I32(varId).I32(0);
    b.Count(1).I32(9);
    // Samples take 16 bits each, unlike the 32-bit ends before them.
    b.Count(2).I16(-1).I16(300);
    b.Count(2).Str("s1").Str("");
    b.Count(1).I16(-5).Count(1).I16(6).Count(1).I32(0).Count(1).I32(1);

    const std::vector<unsigned char> bytes = Record(p);
    EXPECT_EQ(bytes, b.v);

    // Read back: every member of the record, the variable pointer through its id.
    CPar back;
    CArchive in(bytes.data(), bytes.size());
    back.Serialize(in);
    // Nothing may be left over: the reader has to consume exactly what the writer produced.
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(back.m_Type, PAR_WAVEFORMS);
    EXPECT_EQ(back.m_Samples, p.m_Samples);
    EXPECT_EQ(back.m_Ends, p.m_Ends);
    EXPECT_EQ(back.m_Strings, p.m_Strings);
    EXPECT_EQ(back.m_EnvLevelCount, p.m_EnvLevelCount);
    EXPECT_EQ(back.m_PointsPerWave, 1);
    EXPECT_EQ(back.m_MinRaw, -1.0);
    EXPECT_TRUE(std::isnan(back.m_MaxRaw));
    EXPECT_EQ(back.m_pVar, &var);
    EXPECT_EQ(back.m_pRefVar, nullptr);
    EXPECT_EQ(back.m_pObject, nullptr);
    ASSERT_EQ(back.m_SubValues.size(), 1u);
    EXPECT_EQ(back.m_SubValues[0]->m_Value, 2.0);
    // Writing the copy again also covers the fields not compared one by one above.
    EXPECT_EQ(Record(back), bytes);
}

TEST(ParArchive, FullStatePointersResolveOnlyToLiveObjects)
{
    FullState full;
    auto var = std::make_unique<CPar>("var", 1000.0, 0);
    // A plain int will do, because the pointer is only turned into an id and back, never followed.
    // Nothing registers it beforehand, so saving has to give it an id.
    int document = 0;
    CPar p("result", PAR_LIST);
    p.m_pVar = var.get();
    p.m_pRefVar = var.get();
    p.m_pObject = &document;
    const std::vector<unsigned char> bytes = Store(p);

    std::unique_ptr<CPar> back = Load(bytes);
    EXPECT_EQ(back->m_pVar, var.get());
    EXPECT_EQ(back->m_pRefVar, var.get());
    EXPECT_EQ(back->m_pObject, &document);

    // A deleted variable gives its id up: the snapshot then points nowhere.
    var.reset();
    back = Load(bytes);
    EXPECT_EQ(back->m_pVar, nullptr);
    EXPECT_EQ(back->m_pRefVar, nullptr);
    EXPECT_EQ(back->m_pObject, &document);
    // An int has no destructor to give up its id, so this is done by hand.
    CObjectIds::Unregister(&document);
    EXPECT_EQ(Load(bytes)->m_pObject, nullptr);
}

TEST(ParArchive, BadStreamsRaiseArchiveErrors)
{
    CPar p("grp", PAR_LIST);
    p.m_SubValues.push_back(new CPar("a", "text"));
    p.m_SubValues.push_back(new CPar("ts", 1000.0, 3));
    const std::vector<unsigned char> good = Store(p);
    // Tries every proper prefix, from no bytes to all but the last, so the cut also falls inside
    // the tags, strings and nested sub-values.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(Load(cut), CArchiveException) << n;
    }

    // Unknown type code.
    std::vector<unsigned char> badType = ByteBuilder().NewClass("CPar", 256).I32(99).v;
    EXPECT_THROW(Load(badType), CArchiveException);

    // A sub-value of another class.
    CPar holder("h", PAR_LIST);
    // The outer record is well formed and announces one sub-value, but the tag that follows names
    // CStorageUnit.
    std::vector<unsigned char> foreign = ByteBuilder()
        .NewClass("CPar", 256).I32(9).Str("h").Str("").I32(0).F64(0).Str("").F64(0).F64(1).I32(0)
        .F64(1).F64(0).F64(1).Count(1).NewClass("CStorageUnit", 256)
        .U32(CStorageUnit::kMarker).I32(0).Str("").I32(0).F64(0).Str("")
        .Count(0).Count(0).Count(0).Count(0).Count(0)
        .Count(0).Count(0).Count(0)
        .v;
    EXPECT_THROW(Load(foreign), CArchiveException);

    // A huge count with nothing behind it is refused before anything is allocated.
    std::vector<unsigned char> huge = ByteBuilder()
        .NewClass("CPar", 256).I32(7).Str("v").Str("").I32(0).F64(0).Str("").F64(0).F64(1).I32(0)
        .F64(1).F64(0).F64(1).Count(0).U16(0xFFFF).U32(0x7FFFFFFF)
        .v;
    // After zero sub-values, 0xFFFF says that a 32-bit count follows, here 2147483647 values.
    EXPECT_THROW(Load(huge), CArchiveException);
}

TEST(ParArchive, LoadingReplacesExistingSubValues)
{
    CPar source("s", PAR_LIST);
    source.m_SubValues.push_back(new CPar("new", 1));
    std::vector<unsigned char> bytes;
    {
        // The inner scope ends the archive before its bytes are read.
        CArchive ar(CArchive::store, bytes);
        source.Serialize(ar);
    }
    CPar target("t", PAR_LIST);
    // Two old entries against one new tell the outcomes apart: appending would give three, and
    // overwriting in place would leave two.
    target.m_SubValues.push_back(new CPar("old", 1));
    target.m_SubValues.push_back(new CPar("old2", 1));
    CArchive in(bytes.data(), bytes.size());
    target.Serialize(in);
    ASSERT_EQ(target.m_SubValues.size(), 1u);
    EXPECT_EQ(target.m_SubValues[0]->m_Name, "new");
}
