/*
 * Assembles help pages by replacing markers in their source with group texts or with a generated
 * list of the analysis pages. AssembleHelpPage reads a page and hands it to Expand, which calls
 * itself for groups and AnalysisContentsItems for the list. All reading goes through the caller's
 * reader. The first error ends the work and is passed up in place of the text.
 */
#include "models/HelpPages.h"

#include "analyses/AnalysisTypes.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view kGroupMarker = "<!--#group ";
constexpr std::string_view kAnalysisPagesMarker = "<!--#analysis-pages-->";
constexpr std::string_view kMarkerEnd = "-->";
constexpr std::string_view kTitleStart = "<title>";
constexpr std::string_view kTitleEnd = "</title>";
// Groups inside groups go this deep at the most: a group that includes
// itself stops here instead of running on.
constexpr int kMaxGroupDepth = 8;

// What stands between <title> and </title>, or nothing.
std::optional<std::string> PageTitle(const std::string& page)
{
    const size_t start = page.find(kTitleStart);
    const size_t end = page.find(kTitleEnd);
    // A closing tag before the end of the opening one counts as no title; without this check the
    // unsigned length below would wrap.
    if (start == std::string::npos || end == std::string::npos || end < start + kTitleStart.size())
        return std::nullopt;
    return page.substr(start + kTitleStart.size(), end - start - kTitleStart.size());
}

HelpPageText Expand(const std::string& source, const HelpSourceReader& read, int depth, const std::string& where)
{
    HelpPageText out;
    size_t from = 0;
    for (;;) {
        const size_t group = source.find(kGroupMarker, from);
        const size_t pages = source.find(kAnalysisPagesMarker, from);
        // npos is the largest size_t, so the minimum is the nearer marker, or npos when neither is
        // left. The substr below then takes the rest of the source.
        const size_t at = std::min(group, pages);
        out.m_Text += source.substr(from, at - from);
        if (at == std::string::npos)
            return out;
        if (at == pages) {
            // The list is appended without being scanned for markers, and it is built from
            // unexpanded pages, so a page holding this marker cannot loop through it.
            HelpPageText items = AnalysisContentsItems(read);
            if (!items.m_Error.empty())
                return items;
            out.m_Text += items.m_Text;
            from = at + kAnalysisPagesMarker.size();
            continue;
        }
        const size_t nameStart = at + kGroupMarker.size();
        const size_t end = source.find(kMarkerEnd, nameStart);
        if (end == std::string::npos)
            return {{}, where + ": a group marker without its end \"-->\""};
        const std::string name = source.substr(nameStart, end - nameStart);
        const std::string path = "groups/" + name + ".html";
        // The page itself is depth 0, so eight levels of groups work and a marker inside the
        // eighth is refused.
        if (depth >= kMaxGroupDepth)
            return {{}, where + ": groups inside groups deeper than " + std::to_string(kMaxGroupDepth) +
                            " at \"" + name + "\" (does a group include itself?)"};
        std::optional<std::string> text = read(path);
        if (!text)
            return {{}, where + " includes the group \"" + name + "\": add resources/help/" + path};
        // The group stands where its marker stood: its last line break is the marker line's own.
        if (!text->empty() && text->back() == '\n')
            text->pop_back();
        HelpPageText inner = Expand(*text, read, depth + 1, path);
        if (!inner.m_Error.empty())
            return inner;
        out.m_Text += inner.m_Text;
        // Scanning resumes after the marker in this source; the inserted text was already expanded
        // by the inner call.
        from = end + kMarkerEnd.size();
    }
}

} // namespace

std::string AnalysisHelpPage(int type)
{
    const AnalysisTypeInfo* info = GetAnalysisTypeInfo(type);
    // An unknown type gives an empty name.
    return info ? std::string("analysis-") + info->m_ShortName + ".html" : std::string();
}

HelpPageText AnalysisContentsItems(const HelpSourceReader& read)
{
    HelpPageText out;
    // The list follows the type numbers, and one type without a page or title fails the whole
    // list.
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        const std::string page = AnalysisHelpPage(type);
        const std::optional<std::string> text = read(page);
        if (!text)
            return {{}, "analysis type " + std::to_string(type) + " (" + GetAnalysisShortName(type) +
                            ") has no help page: add resources/help/" + page};
        // The title is looked for in the page's raw source, so one supplied by a group is not
        // found. It goes into the link as it stands, markup included.
        const std::optional<std::string> title = PageTitle(*text);
        if (!title || title->empty())
            return {{}, page + " has no <title>: the contents name the page by it"};
        out.m_Text += "<li><a href=\"" + page + "\">" + *title + "</a></li>";
    }
    return out;
}

HelpPageText AssembleHelpPage(const std::string& page, const HelpSourceReader& read)
{
    const std::optional<std::string> source = read(page);
    if (!source)
        return {{}, "no page " + page + ": add resources/help/" + page};
    return Expand(*source, read, 0, page);
}
