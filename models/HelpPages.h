#pragma once
// The help's pages as the program shows them, put together from their
// sources in resources/help when the program is built: a marker
// <!--#group name--> takes the text of groups/<name>.html (whose own markers
// are put in as well), so text that several pages share is written once, and
// the contents' marker <!--#analysis-pages--> takes one link per analysis
// type, in type order, named by the <title> of the type's page.
// resources/help/README.md explains the sources and how a page is made.
#include <functional>
#include <optional>
#include <string>

// A file of the help's sources by its path below resources/help
// ("groups/select-data.html", "analysis-Rate.html"); nothing when missing.
using HelpSourceReader = std::function<std::optional<std::string>(const std::string& path)>;

// A page put together, or what stopped it: m_Error says what to add or mend.
struct HelpPageText
{
    std::string m_Text;
    std::string m_Error;
};

// The page of an analysis type, "analysis-<short name>.html"; "" outside the types.
std::string AnalysisHelpPage(int type);

// The contents' list of analyses, "<li><a href=\"analysis-Rate.html\">Rate
// Histograms</a></li>" and so on, one item per type in type order.
HelpPageText AnalysisContentsItems(const HelpSourceReader& read);

// A page ("index.html", "analysis-Rate.html") read from the sources, its
// markers replaced.
HelpPageText AssembleHelpPage(const std::string& page, const HelpSourceReader& read);
