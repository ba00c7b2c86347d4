/*
 * Checks what page elements ask of the block that holds them and of the property sheets they open.
 * CFakeBlock is the parent and records undo snapshots and title updates, while CSheets acts as
 * graphics host and dialogs in one and answers each sheet with a fixed edit. The fixture installs
 * CSheets as the global host before a test and removes it afterwards, so an element's
 * EditProperties ends up in the canned answers.
 */
#include "document/Par.h"
#include "graphics/Line.h"
#include "graphics/Parent.h"
#include "graphics/Text.h"
#include "platform/RecordingDrawingContext.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the analysis block: records what its children ask of it.
class CFakeBlock : public CParent {
public:
    CFakeBlock() : CParent(DRect(1.0, 1.0, 5.0, 5.0), nullptr, 96.0) {}
    void SaveUndoSnapshot(int kind) override { snapshots.push_back(kind); }
    void UpdateTitleTemplate(const std::string& title) override { titles.push_back(title); }
    std::vector<int> snapshots;
    std::vector<std::string> titles;

protected:
    // Reports the block's kind, so an element that asks its parent for it sees an analysis block.
    int KindCode() const override { return KIND_BLOCK; }
};

class CSheets : public IElementDialogs, public IGraphicsHost {
public:
    bool EditRectangle(CRectPropData&, CCoordData&) override { return true; }
    bool EditText(CTextPropData& t, CCoordData* loc) override
    {
        sawLocation = loc != nullptr;
        t.text = "New title";
        // Deliberately tiny: the title test expects a size of 1.0 afterwards, not 0.1.
        t.font.size = 0.1;
        return true;
    }
    bool EditLine(CLinePropData& l, CCoordData& loc) override
    {
        l.arrow = 2;
        std::swap(loc.x, loc.width); // swap the X ends
        return true;
    }
    const std::vector<std::string>& GetTokenNames() const override { return DefaultTokenNames(); }
    CPageSetupDefaults GetPageSetupDefaults() const override { return {}; }
    bool IsValidView(const IPageView*) const override { return true; }
    IDrawingContext& GetScreenContext() override { return screen; }
    IElementDialogs* GetElementDialogs() override { return this; }
    CRecordingDrawingContext screen;
    bool sawLocation = false;
};

class BlockHooks : public ::testing::Test {
protected:
    void SetUp() override { SetGraphicsHost(&sheets); }
    // The host is a pointer to a member of the fixture, so it must be cleared before that member
    // is destroyed.
    void TearDown() override { SetGraphicsHost(nullptr); }
    CSheets sheets;
    CFakeBlock block;
};

} // namespace

TEST_F(BlockHooks, BaseParameterListTakesAnUndoSnapshotInABlock)
{
    CElement e(DRect(2.0, 2.0, 3.0, 3.0), &block, 96.0);
    CParList list;
    e.FillParameterList(list);
    e.ApplyParameterList(list);
    EXPECT_EQ(block.snapshots, std::vector<int>{0});
    CText t(DRect(2.0, 2.0, 3.0, 3.0), &block, "x", 0, 8.0, 96.0);
    CParList tl;
    t.FillParameterList(tl);
    t.ApplyParameterList(tl);
    EXPECT_EQ(block.snapshots.size(), 1u); // texts take none
    // The lists hold plain pointers, so the test deletes the parameters itself.
    for (CPar* p : list) delete p;
    for (CPar* p : tl) delete p;
}

TEST_F(BlockHooks, EditingTheTitleUpdatesTheTitleTemplateByExactName)
{
    CText title(DRect(2.0, 2.0, 3.0, 3.0), &block, "Old", 0, 8.0, 96.0);
    title.m_Name = "Title";
    EXPECT_EQ(title.EditProperties(), 1);
    EXPECT_TRUE(sheets.sawLocation);
    EXPECT_EQ(title.m_FontSpec.size, 1.0);
    EXPECT_EQ(block.titles, std::vector<std::string>{"New title"});
    CText other(DRect(2.0, 2.0, 3.0, 3.0), &block, "Old", 0, 8.0, 96.0);
    // Differs from "Title" only in case, so the template must stay untouched. The locked location
    // makes the sheet receive a null location.
    other.m_Name = "title";
    other.m_LocationLocked = 1;
    EXPECT_EQ(other.EditProperties(), 1);
    EXPECT_FALSE(sheets.sawLocation);
    EXPECT_EQ(block.titles.size(), 1u);
}

TEST_F(BlockHooks, LineSheetSetsEndsAndRederivesCorners)
{
    CLine line(DRect(2.0, 2.0, 4.0, 3.0), &block, 96.0);
    EXPECT_EQ(line.m_StartCorner, 1);
    EXPECT_EQ(line.EditProperties(), 1);
    EXPECT_EQ(line.m_Arrow, 2);
    EXPECT_NEAR(line.m_Rect.left, 4.0, 1e-12);
    // Swapping the X ends moves the start from corner 1 to 2 and puts the end at 8. The handle
    // mask combines both: 2 | 8 = 10.
    EXPECT_EQ(line.m_StartCorner, 2);
    EXPECT_EQ(line.m_EndCorner, 8);
    EXPECT_EQ(line.m_Tracker.GetHandleMask(), 10);
}
