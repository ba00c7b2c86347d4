#pragma once
// Help: the program's own HTML help (the "help" folder beside the program)
// shown in a help window, at the topic of an analysis, a window or a help
// context.
#include "platform/CommandIds.h"

#include <set>
#include <string>

class CQelApp;
class QString;
class QTextBrowser;
class QWidget;

void InstallHelpCommands(CQelApp& app);

// Contexts of the windows and pages, each taken to the one that has a topic.
int RemapHelpContext(int context, bool crosscorrSheetShown);
// The topic file of a (remapped) context; "index.html" when it has none.
std::string HelpTopicForContext(int context);
// The topic of an analysis type; "index.html" outside the types.
std::string HelpTopicForAnalysis(int type);
// The topic of a view: its analysis in a graph window, else its window kind.
std::string HelpTopicForView(const QWidget* view);
// Every topic the program opens: the contents, the windows' and the
// contexts' topics and each analysis type's page. Each must be a page of the
// help folder, or F1 says the help files are missing.
std::set<std::string> HelpTopicsShown();

// The folder of the topics, ending with '/'; tests point it elsewhere (an
// empty folder restores the program's).
std::string HelpFolder(const CQelApp& app);
void SetHelpFolder(const std::string& folder);

// Shows a topic in the help window (made on first use); false after a
// message when the topic's file is missing.
bool ShowHelpTopic(CQelApp& app, const std::string& topic);
// The help of a context, as the dialogs and pages ask for it.
bool ShowHelpContext(CQelApp& app, int context);
// F1 in a dialog: the topic of the help context (DialogHelpContext) of the
// widget or of the nearest parent that has one, else of the sheet's page in
// front; an analysis sheet's page without a topic shows its analysis, any
// other dialog without one the contents, never the window behind it.
std::string DialogHelpTopic(const CQelApp& app, const QWidget* from);
bool ShowDialogHelp(CQelApp& app, const QWidget* from);
// The page of the help window (its window() has Back, Forward and Contents
// and is titled after the page shown); null before the first topic.
QTextBrowser* HelpWindow();
// "Velmora Help - <topic>", or the topic's title alone when it already
// names the help.
QString HelpWindowTitle(const QString& topicTitle);
// Moves a window, no larger than the screen, over the owner's centre and
// wholly onto the owner's screen.
void PlaceOnScreen(QWidget& window, const QWidget* owner);

// Help commands: the contents, the active window's topic (F1) and the web
// site, which is the help's front page.
enum HelpCommand : int {
  ID_HELP_FINDER = CommandId::kHelpTopics,
  ID_HELP = CommandId::kHelpActiveWindow,
  ID_HELP_WEB_SITE = CommandId::kHelpWebSite,
};
