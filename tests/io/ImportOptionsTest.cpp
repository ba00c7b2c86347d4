// The options handed in with every open: one field per option, read and
// written through the option rows.
#include "io/ReaderOptions.h"
#include "tests/io/ImportTestUtil.h"

#include <set>
#include <variant>

namespace {

const void* DescOf(const OptionBinding& b)
{
    return std::visit([](const auto& f) -> const void* { return f.desc; }, b);
}

TEST(ImportOptionsTest, EachOptionIsOneField)
{
    ImportOptions o;
    const OptionBindings all = o.Bindings();
    std::set<const void*> seen;
    for (const OptionBinding& b : all)
        EXPECT_TRUE(seen.insert(DescOf(b)).second) << "an option bound twice";
    // Options that two readers read live once: the strobed names and the
    // position latency are the Plexon readers', also for the online client.
    for (const void* desc : {static_cast<const void*>(&kPlxSEPrefix), static_cast<const void*>(&kPlxSEFormat),
                             static_cast<const void*>(&kPlxSELength), static_cast<const void*>(&kPlxPositionLatency),
                             static_cast<const void*>(&kLynxUseTT), static_cast<const void*>(&kMapSameTime),
                             static_cast<const void*>(&kMergeGap), static_cast<const void*>(&kTextDialogFrequency),
                             static_cast<const void*>(&kTextImportInTicks),
                             static_cast<const void*>(&kPlxClientUpdateInt), static_cast<const void*>(&kZeroUnits)})
        EXPECT_EQ(seen.count(desc), 1u);
}

TEST_F(ImportTest, OptionsGoThroughTheStoreUnchanged)
{
    ImportOptions written;
    written.m_Plexon.m_SE_Prefix = "Word";
    written.m_Neuralynx.m_LynxRes = 5;
    written.m_Merge.m_Gap = 2.5;
    written.m_Text.m_ContTextStep = 0.0005;
    written.m_PlexonOnline.m_LibraryFolder = "/opt/plexon";
    written.m_Nev.m_ZeroUnits = 0;
    // Unsaved flags stay out of the store.
    written.m_Text.m_FrequencyGiven = 1;
    WriteOptions(GetProfileStore(), written.Bindings());
    ImportOptions read;
    ReadOptions(GetProfileStore(), read.Bindings());
    EXPECT_EQ(read.m_Plexon.m_SE_Prefix, "Word");
    EXPECT_EQ(read.m_Neuralynx.m_LynxRes, 5);
    EXPECT_DOUBLE_EQ(read.m_Merge.m_Gap, 2.5);
    EXPECT_DOUBLE_EQ(read.m_Text.m_ContTextStep, 0.0005);
    EXPECT_EQ(read.m_PlexonOnline.m_LibraryFolder, "/opt/plexon");
    EXPECT_EQ(read.m_Nev.m_ZeroUnits, 0);
    EXPECT_EQ(read.m_Text.m_FrequencyGiven, 0);
    EXPECT_EQ(GetProfileStore().GetProfileDouble("General", "MergeGap", 0.0), 2.5);
    WriteOptions(GetProfileStore(), ImportOptions().Bindings());
}

} // namespace
