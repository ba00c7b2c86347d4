/*
 * Checks several small platform parts: object ids, saved options, number and text formatting, the
 * legacy text encoding and the record of changed options. The option tests write through a profile
 * interface into a CMemoryProfile or a COptionRecord, then read values back by section and key.
 * The text tests pair encoding with decoding, so that what is stored must read back as the same
 * text. Object ids are reached by static calls, without an instance, so a test that registers an
 * address has to see it dropped before the memory goes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/Format.h"
#include "platform/Object.h"
#include "platform/ObjectIds.h"
#include "platform/OptionRecord.h"
#include "platform/Options.h"
#include "platform/TextCodec.h"
#include "platform/Version.h"

TEST(ObjectIds, RegisterLookupUnregister)
{
    // Zero means "no id" both ways: null registers as 0, 0 looks up as null, and Find gives 0 for
    // an address that is not registered.
    EXPECT_EQ(CObjectIds::Register(nullptr), 0);
    EXPECT_EQ(CObjectIds::Lookup(0), nullptr);
    auto a = std::make_unique<int>(1);
    auto b = std::make_unique<int>(2);
    const std::int32_t ida = CObjectIds::Register(a.get());
    const std::int32_t idb = CObjectIds::Register(b.get());
    EXPECT_GT(ida, 0);
    EXPECT_NE(ida, idb);
    // Registering twice gives the same id and is not counted: the single Unregister below ends it.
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
    // An int cannot drop its own id when it is freed, as a CObject does, so both go by hand.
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
    // 13 is the length of "/Qel/Scripts/" (15 for the templates below). A shorter path would wrap
    // the subtraction, and substr would throw.
    EXPECT_EQ(defaults.m_ScriptDir.substr(defaults.m_ScriptDir.size() - 13), "/Qel/Scripts/");
    EXPECT_EQ(defaults.m_TemplateDir.substr(defaults.m_TemplateDir.size() - 15), "/Qel/Templates/");
    EXPECT_EQ(defaults.m_AlwaysSaveDefPars, 1);
    EXPECT_EQ(defaults.m_UseDefAxisLabels, 1);
    EXPECT_EQ(defaults.m_SaveAllParsInDefaultTemplate, 0);
    EXPECT_EQ(defaults.m_FontAutoScale, 1);
    // Stops the test here on a wrong size, since the next line indexes the table.
    ASSERT_EQ(defaults.m_ColorTable.size(), 20u);
    EXPECT_EQ(defaults.m_ColorTable[3], 0x008080u);

    CMemoryProfile profile;
    CCoreOptions changed;
    // Each value set here differs from its default, so a field that Save or Load leaves out shows
    // up as the default in `loaded`. The fractions .5 and -0.125 are exact in binary, so they can
    // be compared with ==.
    changed.m_DeafultTSFrequency = 40000.5;
    changed.m_OnlineDelay = 7;
    changed.m_GenerateUniqueName = 1;
    changed.m_ScriptDir = "/tmp/s/";
    changed.m_TemplateDir = "/tmp/t/";
    changed.m_FontAutoScale = 0;
    changed.m_AlwaysSaveDefPars = 0;
    changed.m_YPos = -0.125;
    changed.Save(profile);
    // Section and key names are part of the saved format, odd spellings included: under a changed
    // name, options saved earlier would not be found.
    EXPECT_TRUE(profile.Has("Plexon Client", "XPos"));
    EXPECT_TRUE(profile.Has("General", "DeafultTSFrequency"));
    EXPECT_TRUE(profile.Has("Operations", "m_GenerateUniqueName"));
    CCoreOptions loaded;
    loaded.Load(profile);
    EXPECT_EQ(loaded.m_DeafultTSFrequency, 40000.5);
    EXPECT_EQ(loaded.m_OnlineDelay, 7);
    EXPECT_EQ(loaded.m_GenerateUniqueName, 1);
    EXPECT_EQ(loaded.m_ScriptDir, "/tmp/s/");
    EXPECT_EQ(loaded.m_TemplateDir, "/tmp/t/");
    EXPECT_EQ(loaded.m_FontAutoScale, 0);
    EXPECT_EQ(loaded.m_AlwaysSaveDefPars, 0);
    EXPECT_EQ(loaded.m_YPos, -0.125);

    // Text that is no number gives the default 20, not 0 and not the 7 that `loaded` still holds
    // from the first Load.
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
    // The fallbacks 0 and "" differ from the saved values, so a missing key cannot pass.
    EXPECT_EQ(profile.GetProfileInt("NewVariablesDialog", "Operation", 0), 3);
    EXPECT_EQ(profile.GetProfileString("NewVariablesDialog", "NewVarName", ""), "Bursts");
}

TEST(Format, ExponentsAndText)
{
    // Exponents are padded to at least three digits: 03 becomes 003, 9 becomes 009, 100 stays. An
    // "e+5" with no digit before it is text and is left alone.
    EXPECT_EQ(FixExponentDigits("1.5e+03"), "1.5e+003");
    EXPECT_EQ(FixExponentDigits("-2.000000E-9 and 7e+100"), "-2.000000E-009 and 7e+100");
    EXPECT_EQ(FixExponentDigits("name e+5"), "name e+5");
    EXPECT_EQ(FormatString("%.2f|%s", 1.5, "x"), "1.50|x");
    EXPECT_EQ(FormatString("%s", std::string(2000, 'y').c_str()).size(), 2000u);
    EXPECT_EQ(DecodeLegacyText("\xC3\xA9"), "\xC3\xA9");
    // E9 opens a three-byte UTF-8 sequence, but only one byte follows. The text is therefore read
    // as Windows-1252: E9 becomes U+00E9 (C3 A9) and 99 the trade mark sign U+2122 (E2 84 A2).
    EXPECT_EQ(DecodeLegacyText("\xE9\x99"), "\xC3\xA9\xE2\x84\xA2");
    // C0 AF is an overlong form of '/', which UTF-8 forbids.
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));
    EXPECT_STREQ(qel::kProgramTitle, "Velmora");
}

TEST(TextCodec, EncodeLegacyTextStoresWindows1252WheneverItReadsBack)
{
    struct Case {
        const char* text;
        // Counts stored bytes, not those of the input; 255 leaves every row that uses it uncut.
        // With a limit of 4, "a" and two two-byte letters (5 bytes) store as 3, since a fourth
        // byte would split the second letter.
        size_t maxBytes;
        std::string stored;
        // True where the stored bytes are UTF-8, false where they are Windows-1252 or plain ASCII.
        bool utf8;
    } cases[] = {
        {"plain", 255, "plain", false},
        {"plain", 3, "pla", false},
        {"caf\xC3\xA9", 255, "caf\xE9", false},
        {"\xE2\x82\xAC \xC5\xB8 \xE2\x84\xA2", 255, "\x80 \x9F \x99", false},
        {"\xC2\x81", 255, "\x81", false},                // an unassigned code, as the reader gives it
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xE9\xE9", false}, // limits count stored bytes
        {"\xCE\xA9", 255, "\xCE\xA9", true},            // no Windows-1252 form
        {"a\xCE\xA9\xCE\xA9", 4, "a\xCE\xA9", true},      // cut between characters
        {"\xC2\x80", 255, "\xC2\x80", true},            // U+0080: the byte 0x80 is the euro sign
        {"\xC3\x83\xC2\xA9", 255, "\xC3\x83\xC2\xA9", true}, // its bytes C3 A9 would read back as one letter
        {"\xE9t\xE9", 255, "\xE9t\xE9", false},         // 8-bit bytes already
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so a call that never sets the flag fails.
        bool utf8 = !c.utf8;
        EXPECT_EQ(EncodeLegacyText(c.text, c.maxBytes, &utf8), c.stored) << c.text;
        EXPECT_EQ(utf8, c.utf8) << c.text;
        // A cut text can neither read back whole nor match the length, which is asked for without
        // a limit.
        if (c.maxBytes == 255) {
            // Both sides are decoded because the input may itself be 8-bit: E9 74 E9 reads back as
            // UTF-8, not as the bytes given.
            EXPECT_EQ(DecodeLegacyText(c.stored), DecodeLegacyText(c.text)) << c.text;
            EXPECT_EQ(EncodedLegacyLength(c.text), c.stored.size()) << c.text;
        }
    }
}

TEST(ObjectIds, DestroyedObjectLosesItsId)
{
    auto object = std::make_unique<CObject>();
    const std::int32_t id = CObjectIds::Register(object.get());
    // Id 0 looks up as null anyway, so without this the last check could pass with nothing
    // registered.
    ASSERT_NE(id, 0);
    object.reset();
    EXPECT_EQ(CObjectIds::Lookup(id), nullptr);
}

// A record of saved options tells the values a later save changed, with
// their types, whatever order the save wrote them in.
TEST(OptionRecord, WritesOnOnlyWhatTheLastSaveChanged)
{
    // Takes the interface, so the record is filled by the same calls that would fill a real store.
    const auto save = [](IProfileStore& p, int n, double d, const std::string& t) {
        p.WriteProfileInt("A", "n", n);
        p.WriteProfileDouble("A", "d", d);
        p.WriteProfileString("B", "t", t);
    };
    // Begin starts a new save, and Changed compares it with the one before; the first has nothing
    // before it, so it counts as changed.
    COptionRecord record;
    record.Begin();
    save(record, 1, 0.5, "x");
    EXPECT_TRUE(record.Changed()) << "a first save is all new";
    record.Begin();
    save(record, 1, 0.5, "x");
    EXPECT_FALSE(record.Changed());
    record.Begin();
    save(record, 2, 0.5, "x");
    record.WriteProfileString("C", "new", "y");
    EXPECT_TRUE(record.Changed());
    CMemoryProfile store;
    // Of the four values in the third save, two go out: A/n, which went from 1 to 2, and C/new,
    // which was not there before.
    record.WriteChanged(store);
    EXPECT_EQ(store.GetProfileInt("A", "n", 0), 2);
    EXPECT_FALSE(store.Has("A", "d"));
    EXPECT_FALSE(store.Has("B", "t"));
    EXPECT_EQ(store.GetProfileString("C", "new", ""), "y");
    // Another order: the same values are no change.
    record.Begin();
    record.WriteProfileString("C", "new", "y");
    record.WriteProfileString("B", "t", "x");
    record.WriteProfileDouble("A", "d", 0.5);
    // 2 matches the third save, not the first two: the comparison is with the latest save, and
    // WriteChanged has not cleared it.
    record.WriteProfileInt("A", "n", 2);
    EXPECT_FALSE(record.Changed());
    EXPECT_DOUBLE_EQ(record.GetProfileDouble("A", "d", 0), 0.5);
}

