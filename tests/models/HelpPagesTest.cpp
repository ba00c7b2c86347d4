// The help's pages put together from their sources: group markers take their
// group's text (groups inside groups too), the contents' marker takes a link
// per analysis type from the type rows, and a missing piece says what to add.
#include "models/HelpPages.h"

#include "analyses/AnalysisTypes.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Sources held in memory: path -> text.
HelpSourceReader Reader(const std::map<std::string, std::string>& files)
{
    return [files](const std::string& path) -> std::optional<std::string> {
        auto it = files.find(path);
        return it == files.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

// Every analysis page of the rows, titled "Title <short name>".
std::map<std::string, std::string> AnalysisPages()
{
    std::map<std::string, std::string> pages;
    for (int type = 0; type < kAnalysisTypeCount; ++type)
        pages[AnalysisHelpPage(type)] =
            std::string("<html><head><title>Title ") + GetAnalysisShortName(type) + "</title></head></html>\n";
    return pages;
}

TEST(HelpPagesTest, GroupMarkersTakeTheirGroupsText)
{
    const std::map<std::string, std::string> groups = {
        {"groups/one.html", "<dt>One</dt>\n<dt>Two</dt>\n"},
        {"groups/outer.html", "<dt>Outer</dt>\n<!--#group one-->\n"},
        {"groups/bare.html", "no line break"},
    };
    const struct {
        const char* source;
        const char* page;
    } cases[] = {
        // The group stands on the marker's line; its own last line break is that line's.
        {"<dl>\n<!--#group one-->\n</dl>\n", "<dl>\n<dt>One</dt>\n<dt>Two</dt>\n</dl>\n"},
        {"<dl>\n<!--#group outer-->\n</dl>\n", "<dl>\n<dt>Outer</dt>\n<dt>One</dt>\n<dt>Two</dt>\n</dl>\n"},
        {"a<!--#group bare-->b<!--#group bare-->", "ano line breakbno line break"},
        {"<p>No markers, <!-- a plain comment --></p>\n", "<p>No markers, <!-- a plain comment --></p>\n"},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> files = groups;
        files["page.html"] = c.source;
        const HelpPageText page = AssembleHelpPage("page.html", Reader(files));
        EXPECT_EQ(page.m_Error, "") << c.source;
        EXPECT_EQ(page.m_Text, c.page) << c.source;
    }
}

TEST(HelpPagesTest, AMissingPieceSaysWhatToAdd)
{
    const struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"<!--#group nowhere-->", "page.html includes the group \"nowhere\": add resources/help/groups/nowhere.html"},
        {"<!--#group inner-->", "groups/inner.html includes the group \"gone\": add resources/help/groups/gone.html"},
        {"<!--#group open", "page.html: a group marker without its end \"-->\""},
        {"<!--#group loop-->", "groups inside groups deeper than 8"},
    };
    const std::map<std::string, std::string> groups = {
        {"groups/inner.html", "<!--#group gone-->"},
        {"groups/loop.html", "<!--#group loop-->"},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> files = groups;
        files["page.html"] = c.source;
        const HelpPageText page = AssembleHelpPage("page.html", Reader(files));
        EXPECT_NE(page.m_Error.find(c.error), std::string::npos) << c.source << ": " << page.m_Error;
        EXPECT_EQ(page.m_Text, "") << c.source;
    }
    EXPECT_EQ(AssembleHelpPage("absent.html", Reader({})).m_Error, "no page absent.html: add resources/help/absent.html");
}

// The contents list the analyses from the type rows, in type order, each
// named by its page's title: a new row brings its link with no hand edit.
TEST(HelpPagesTest, ContentsListEveryTypeOfTheRows)
{
    std::map<std::string, std::string> files = AnalysisPages();
    files["index.html"] = "<h2>Analyses</h2><ul><!--#analysis-pages--></ul>\n";
    const HelpPageText index = AssembleHelpPage("index.html", Reader(files));
    ASSERT_EQ(index.m_Error, "");
    std::string items;
    size_t at = 0;
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        const std::string link = "<li><a href=\"analysis-" + std::string(GetAnalysisTypeInfo(type)->m_ShortName) +
                                 ".html\">Title " + GetAnalysisShortName(type) + "</a></li>";
        const size_t found = index.m_Text.find(link);
        ASSERT_NE(found, std::string::npos) << "the contents have no link for analysis type " << type;
        EXPECT_GE(found, at) << "analysis type " << type << " is out of type order";
        at = found;
        items += link;
    }
    EXPECT_EQ(index.m_Text, "<h2>Analyses</h2><ul>" + items + "</ul>\n");
    EXPECT_EQ(AnalysisHelpPage(0), "analysis-Rate.html");
    EXPECT_EQ(AnalysisHelpPage(kAnalysisTypeCount), "");
    EXPECT_EQ(AnalysisHelpPage(-1), "");
}

TEST(HelpPagesTest, ATypeWithoutItsPageOrTitleSaysWhatToAdd)
{
    const int last = kAnalysisTypeCount - 1;
    const std::string page = AnalysisHelpPage(last);
    std::map<std::string, std::string> files = AnalysisPages();
    files.erase(page);
    EXPECT_EQ(AnalysisContentsItems(Reader(files)).m_Error,
              "analysis type " + std::to_string(last) + " (" + GetAnalysisShortName(last) +
                  ") has no help page: add resources/help/" + page);
    files[page] = "<html><body>untitled</body></html>";
    EXPECT_EQ(AnalysisContentsItems(Reader(files)).m_Error, page + " has no <title>: the contents name the page by it");
}

} // namespace
