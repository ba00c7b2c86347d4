#include <gtest/gtest.h>

#include <memory>

#include "platform/Format.h"
#include "platform/Object.h"
#include "platform/ObjectIds.h"
#include "platform/Options.h"
#include "platform/TextCodec.h"
#include "platform/Version.h"

TEST(ObjectIds, RegisterLookupUnregister)
{
    EXPECT_EQ(CObjectIds::Register(nullptr), 0);
    EXPECT_EQ(CObjectIds::Lookup(0), nullptr);
    auto a = std::make_unique<int>(1);
    auto b = std::make_unique<int>(2);
    const std::int32_t ida = CObjectIds::Register(a.get());
    const std::int32_t idb = CObjectIds::Register(b.get());
    EXPECT_GT(ida, 0);
    EXPECT_NE(ida, idb);
    EXPECT_EQ(CObjectIds::Register(a.get()), ida);
    EXPECT_EQ(CObjectIds::Find(b.get()), idb);
    EXPECT_EQ(CObjectIds::LookupAs<int>(ida), a.get());
    CObjectIds::Unregister(a.get());
    EXPECT_EQ(CObjectIds::Lookup(ida), nullptr);
    EXPECT_EQ(CObjectIds::Find(a.get()), 0);
    // The same address registered again gets a new id; the old one stays dead.
    const std::int32_t again = CObjectIds::Register(a.get());
    EXPECT_NE(again, ida);
    EXPECT_EQ(CObjectIds::Lookup(ida), nullptr);
    CObjectIds::Unregister(a.get());
    CObjectIds::Unregister(b.get());
    EXPECT_EQ(CObjectIds::Lookup(-5), nullptr);
}

TEST(Options, DefaultsAndProfileRoundTrip)
{
    CCoreOptions defaults;
    EXPECT_EQ(defaults.m_DeafultTSFrequency, 20000.0);
    EXPECT_EQ(defaults.m_OnlineDelay, 20);
    EXPECT_EQ(defaults.m_SortUsingChannelNumbers, 0);
    EXPECT_EQ(defaults.m_ContVarMergeFragments, 1);
    EXPECT_EQ(defaults.m_GenerateUniqueName, 0);
    EXPECT_EQ(defaults.m_XPos, -0.05);
    EXPECT_EQ(defaults.m_YPos, -0.05);
    EXPECT_EQ(defaults.m_ScriptDir.substr(defaults.m_ScriptDir.size() - 13), "/Qel/Scripts/");

    CMemoryProfile profile;
    CCoreOptions changed;
    changed.m_DeafultTSFrequency = 40000.5;
    changed.m_OnlineDelay = 7;
    changed.m_GenerateUniqueName = 1;
    changed.m_ScriptDir = "/tmp/s/";
    changed.m_YPos = -0.125;
    changed.Save(profile);
    EXPECT_TRUE(profile.Has("Plexon Client", "XPos"));
    EXPECT_TRUE(profile.Has("General", "DeafultTSFrequency"));
    EXPECT_TRUE(profile.Has("Operations", "m_GenerateUniqueName"));
    CCoreOptions loaded;
    loaded.Load(profile);
    EXPECT_EQ(loaded.m_DeafultTSFrequency, 40000.5);
    EXPECT_EQ(loaded.m_OnlineDelay, 7);
    EXPECT_EQ(loaded.m_GenerateUniqueName, 1);
    EXPECT_EQ(loaded.m_ScriptDir, "/tmp/s/");
    EXPECT_EQ(loaded.m_YPos, -0.125);

    profile.WriteProfileString("General", "OnlineDelay", "junk");
    loaded.Load(profile);
    EXPECT_EQ(loaded.m_OnlineDelay, 20);

    CNewVariablesDialogProfile dialog;
    dialog.Load(CMemoryProfile());
    EXPECT_EQ(dialog.m_Operation, -1);
    EXPECT_EQ(dialog.m_Par1, "0");
    EXPECT_EQ(dialog.m_Par2, "0");
    EXPECT_EQ(dialog.m_NewVarName, "NewEvent");
    dialog.m_Operation = 3;
    dialog.m_NewVarName = "Bursts";
    dialog.Save(profile);
    EXPECT_EQ(profile.GetProfileInt("NewVariablesDialog", "Operation", 0), 3);
    EXPECT_EQ(profile.GetProfileString("NewVariablesDialog", "NewVarName", ""), "Bursts");
}

TEST(Format, ExponentsAndText)
{
    EXPECT_EQ(FixExponentDigits("1.5e+03"), "1.5e+003");
    EXPECT_EQ(FixExponentDigits("-2.000000E-9 and 7e+100"), "-2.000000E-009 and 7e+100");
    EXPECT_EQ(FixExponentDigits("name e+5"), "name e+5");
    EXPECT_EQ(FormatString("%.2f|%s", 1.5, "x"), "1.50|x");
    EXPECT_EQ(FormatString("%s", std::string(2000, 'y').c_str()).size(), 2000u);
    EXPECT_EQ(DecodeLegacyText("\xC3\xA9"), "\xC3\xA9");
    EXPECT_EQ(DecodeLegacyText("\xE9\x99"), "\xC3\xA9\xE2\x84\xA2");
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));
    EXPECT_STREQ(qel::kProgramTitle, "Velmora");
}

TEST(ObjectIds, DestroyedObjectLosesItsId)
{
    auto object = std::make_unique<CObject>();
    const std::int32_t id = CObjectIds::Register(object.get());
    ASSERT_NE(id, 0);
    object.reset();
    EXPECT_EQ(CObjectIds::Lookup(id), nullptr);
}
