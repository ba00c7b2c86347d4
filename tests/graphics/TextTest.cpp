/*
 * Follows a text object through token expansion, font and size, drawing, shortening to a given
 * width and the exchange with a parameter list. The text asks its parent for token values and for
 * the cell it has to fit, so the tests vary the parent to vary the outcome. Drawing goes to a
 * recording context, from which the strings, points and alignment are read back. Rectangles are in
 * inches and fonts in points, both turned into pixels at 96 per inch, and a fixed measurer makes
 * the widths predictable.
 */
#include "document/Par.h"
#include "graphics/Parent.h"
#include "graphics/Text.h"
#include "platform/RecordingDrawingContext.h"

#include <gtest/gtest.h>

namespace {

// A parent that knows one token and can ask its texts to fit a cell.
class CTokenParent : public CParent {
public:
    CTokenParent() : CParent(DRect(1.0, 1.0, 3.0, 3.0), nullptr, 96.0) {}
    // Leaves the text as handed in for any other token. The first test sees that as an empty
    // value, and its Bin token disappears.
    void ExpandToken(const std::string& token, std::string& text) override
    {
        if (token == "<VarName>") text = "sig001a";
    }
    // Offers a cell only while fit is set, so the same parent serves texts drawn in full and texts
    // that must be shortened.
    bool GetTextCell(CRect& cell, bool& metafile) override
    {
        if (!fit) return false;
        // The parameter hides the member of the same name, hence the explicit this.
        cell = this->cell;
        metafile = false;
        return true;
    }
    bool fit = false;
    CRect cell{0, 0, 100, 100};

protected:
    int KindCode() const override { return KIND_GRAPH; }
};

// Hands the parent to the constructor and also adds the text as its child. The tests use the
// returned pointer but do not delete it.
CText* AddText(CParent& parent, const std::string& text, int orientation = 0, double size = 8.0)
{
    auto* t = new CText(DRect(1.5, 1.5, 2.0, 2.0), &parent, text, orientation, size, 96.0);
    parent.AddChild(t, 0);
    return t;
}

} // namespace

TEST(Text, TokensComeFromTheParentAndEmptyValuesRemoveThem)
{
    CTokenParent graph;
    CText* t = AddText(graph, "<VarName> at <Bin> and <VarName>");
    t->ExpandTokens();
    // Only the token itself goes. The blanks on both sides of it stay, which leaves two in a row.
    EXPECT_EQ(t->GetShownText(), "sig001a at  and sig001a");

    CParent plain(DRect(1.0, 1.0, 3.0, 3.0), nullptr, 96.0);
    CText* only = AddText(plain, "<FileName>");
    only->UpdateFont(0);
    EXPECT_EQ(only->GetShownText(), "<FileName>"); // measured as typed
    CRecordingDrawingContext dc;
    only->Draw(dc);
    EXPECT_EQ(dc.Texts(), std::vector<std::string>{""}); // drawn empty

    // Without a parent there is nobody to ask, so the token stays as typed instead of being
    // emptied.
    CText orphan;
    orphan.SetText("<VarName>");
    orphan.ExpandTokens();
    EXPECT_EQ(orphan.GetShownText(), "<VarName>");
}

TEST(Text, SizeFollowsFontAndOrientationAndKeepsTheAlignmentPoint)
{
    CParent parent(DRect(1.0, 1.0, 3.0, 3.0), nullptr, 96.0);
    CText* t = AddText(parent, "abcd", 0, 9.0);
    t->SetParent(&parent);
    const CSize ext = CFixedTextMeasurer::Extent(t->GetFont(), "abcd");
    // 9 points at 96 pixels per inch are 9 * 96 / 72 = 12 pixels. The negative sign asks for the
    // height of the characters, not of the line cell.
    EXPECT_EQ(t->GetFont().height, -12);
    t->UpdateFont(1);
    EXPECT_NEAR(t->m_Rect.Width(), ext.cx / 96.0, 1e-12);
    EXPECT_NEAR(t->m_Rect.Height(), ext.cy / 96.0, 1e-12);
    // Twice the letters must double the width while the bottom edge, the alignment point, stays
    // where it was.
    const double bottom = t->m_Rect.bottom; // bottom aligned by default
    t->SetText("abcdefgh");
    t->UpdateSize();
    EXPECT_NEAR(t->m_Rect.bottom, bottom, 1e-12);
    EXPECT_NEAR(t->m_Rect.Width(), 2 * ext.cx / 96.0, 1e-12);

    CText* v = AddText(parent, "abcd", 1, 9.0);
    // Escapement counts tenths of a degree, so 900 is a quarter turn. Width and height of the
    // rectangle change places with it.
    EXPECT_EQ(v->GetFont().escapement, 900);
    EXPECT_NEAR(v->m_Rect.Width(), ext.cy / 96.0, 1e-12);
    EXPECT_NEAR(v->m_Rect.Height(), ext.cx / 96.0, 1e-12);
    CRecordingDrawingContext dc;
    v->Draw(dc);
    const auto out = dc.OpsOf(DrawOpKind::TextOut);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].points[0].y, v->GetPixelRect().bottom); // written upwards from the bottom-left
    EXPECT_EQ(out[0].textAlign, TA_LEFT | TA_TOP);
    EXPECT_TRUE(v->IsXInches());
}

TEST(Text, LongTitleInAGraphCellIsShortenedWithEllipsis)
{
    CTokenParent graph;
    graph.fit = true;
    CText* t = AddText(graph, "ABCDEFGHIJKLMNOPQRST", 0, 8.0); // 20 characters
    t->SetParent(&graph);
    graph.cell = {0, 0, 60, 100};
    CRecordingDrawingContext dc;
    t->Draw(dc);
    auto texts = dc.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].substr(texts[0].size() - 3), "...");
    // The margin is 8 * 0.8 / 72 * 96 = 8.53 pixels before rounding, taken from the 60 of the
    // cell. Half of it, 4.27, lies to the left of the text.
    const int margin = RoundToPixels(8.0 * 0.8 / 72.0 * 96.0);
    CFont f = t->GetFont();
    EXPECT_LT(CFixedTextMeasurer::Extent(f, texts[0]).cx, 60 - margin);
    EXPECT_EQ(dc.OpsOf(DrawOpKind::TextOut)[0].points[0].x, RoundToPixels(8.0 * 0.8 / 144.0 * 96.0));

    graph.cell = {0, 0, 12, 100}; // even "..." does not fit
    // Drops the recorded output of the first drawing, which would otherwise hide that nothing is
    // drawn now.
    dc.Clear();
    t->SetText("ABCDEFGHIJKLMNOPQRST");
    t->Draw(dc);
    EXPECT_TRUE(dc.Texts().empty());
}

TEST(Text, FitTextTakesOneCharacterAndEllipsisWhenNothingFits)
{
    CParent parent(DRect(1.0, 1.0, 3.0, 3.0), nullptr, 96.0);
    CText* t = AddText(parent, "ABCDEFGH", 0, 8.0);
    CRecordingDrawingContext dc;
    const int ellipsis = CFixedTextMeasurer::Extent(t->GetFont(), "...").cx;
    // One pixel more than the ellipsis leaves no room for a letter, yet one letter is kept. This
    // differs from drawing in a graph cell, where a text that cannot fit is left out.
    t->FitText(dc, ellipsis + 1, 5, 5);
    EXPECT_EQ(dc.Texts(), std::vector<std::string>{"A..."});
}

namespace {

// Denies that it can measure, which forces FitText to estimate widths from the font size.
class CMetafileContext : public CRecordingDrawingContext {
public:
    bool CanMeasureText() const override { return false; }
};

} // namespace

TEST(Text, WidthIsEstimatedWhereTheContextCannotMeasure)
{
    CParent parent(DRect(1.0, 1.0, 3.0, 3.0), nullptr, 96.0);
    CText* t = AddText(parent, "ABCDEFGHIJ", 0, 8.0); // estimated at 58 pixels
    CMetafileContext dc;
    // The estimate of 58 must be strictly below the width given: 59 takes the whole text, 58
    // already shortens it. Three of the nine characters that fit then go to the dots, leaving six
    // letters.
    t->FitText(dc, 59, 0, 0);
    EXPECT_EQ(dc.Texts(), std::vector<std::string>{"ABCDEFGHIJ"});
    dc.Clear();
    t->FitText(dc, 58, 0, 0);
    // 5.87 pixels a character: nine characters (52) are the most below 58.
    EXPECT_EQ(dc.Texts(), std::vector<std::string>{"ABCDEF..."});
}

TEST(Text, ParameterListRaisesSmallFontsAndKeepsTheSize)
{
    CParent parent(DRect(1.0, 1.0, 3.0, 3.0), nullptr, 96.0);
    CText* t = AddText(parent, "Hello", 0, 8.0);
    t->SetParent(&parent);
    CParList list;
    t->FillParameterList(list);
    // Stops here if the count differs, because the lines below reach the entries by position, up
    // to 13.
    ASSERT_EQ(list.size(), 14u);
    EXPECT_EQ(list[0]->m_Name, "Text");
    EXPECT_EQ(list[7]->GetChoiceList(), "Horizontal\nVertical\n");
    EXPECT_EQ(list[13]->m_Name, "Y Corresp. to");
    // Below the smallest size a list may set: applying it raises 0.2 to 1.
    list[2]->SetNumber(0.2);
    list[0]->m_Text = "Bye";
    t->ApplyParameterList(list);
    EXPECT_EQ(t->m_FontSpec.size, 1.0);
    EXPECT_EQ(t->m_Text, "Bye");
    // The test owns the entries and may delete them once they are applied; the text keeps its own
    // values.
    for (CPar* p : list) delete p;
    t->ScaleFonts(0.5); // no lower bound here
    EXPECT_EQ(t->m_FontSpec.size, 0.5);
    // 0.5 points are 0.67 pixels, which round to a height of 1 and not to 0.
    EXPECT_EQ(t->GetFont().height, -1);
}
