// F1 opens the page of the dialog in front, whichever window opened it; the
// help window is titled after the page it shows and goes Back and Forward;
// each analysis page names the analysis's parameters.
#include "tests/gui_app/GraphViewFixture.h"
#include "tests/support/EventWait.h"

#include "analyses/AnalysisTypes.h"
#include "analyses/DefaultParameters.h"
#include "app/HelpCommands.h"
#include "app/MainFrame.h"
#include "models/HelpPages.h"
#include "viewers/oned/OneDView.h"
#include "widgets/PropertySheet.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace {

class HelpWindowTest : public GraphViewTest {
protected:
  void SetUp() override {
    GraphViewTest::SetUp();
    SetHelpFolder(QEL_HELP_DIR);
  }
  void TearDown() override {
    if (QTextBrowser* help = HelpWindow())
      delete help->window();
    SetHelpFolder("");
    GraphViewTest::TearDown();
  }
  static std::string Shown() {
    QTextBrowser* help = HelpWindow();
    return help && help->window()->isVisible() ? help->source().fileName().toStdString() : std::string();
  }
  // F1 pressed on a widget of the dialog in front; the page the help shows.
  static std::string F1On(QWidget* widget) {
    if (QTextBrowser* help = HelpWindow())
      delete help->window();
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_F1);
    return Shown();
  }
  // Runs `inside` over the next modal dialog, which it must close.
  static void OverNextDialog(std::function<void(QDialog&)> inside) {
    QTimer::singleShot(0, [inside] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      inside(*dialog);
      dialog->reject();
    });
  }
  static void SaveHelpPicture(const char* name) {
    if (QTextBrowser* help = HelpWindow())
      help->window()->grab().save(QString::fromStdString(GuiTestOutputDir() + "/" + name));
  }
};

TEST_F(HelpWindowTest, F1OpensThePageOfTheDialogInFront) {
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  QWidget* dataWindow = m_App->GetActiveView();
  ASSERT_NE(dataWindow, nullptr);
  ASSERT_EQ(dynamic_cast<CQelView*>(dataWindow), nullptr) << "the data window is in front";

  // An analysis sheet opened from the data window's buttons: from its
  // buttons, from a field of its first page and from its other pages.
  struct Case {
    int type;
    std::string topic;
  } cases[] = {{0, "analysis-Rate.html"}, {1, "analysis-IIH.html"}, {3, "analysis-Peri.html"},
               {4, "analysis-Cross.html"}, {14, "analysis-Spectrum.html"}};
  for (const Case& c : cases) {
    std::vector<std::string> shown;
    CAnalysisSheetDlg::SetRunHook([&](CAnalysisSheetDlg& sheet) {
      QTimer::singleShot(0, &sheet, [&] {
        shown.push_back(F1On(sheet.Buttons()->button(QDialogButtonBox::Ok)));
        if (c.type == 1)
          SaveHelpPicture("help_from_analysis_sheet.png");
        if (QWidget* field = sheet.Tabs()->currentWidget()->findChild<QLineEdit*>())
          shown.push_back(F1On(field));
        for (int page = 1; page < sheet.Tabs()->count(); ++page) {
          sheet.Tabs()->setCurrentIndex(page);
          shown.push_back(F1On(sheet.Tabs()->tabBar()));
        }
        sheet.reject();
      });
      return sheet.exec() == QDialog::Accepted ? 1 : 0;
    });
    m_App->SelectAnalysis(doc, c.type); // as the data window's button does
    ASSERT_GE(shown.size(), 2u) << c.topic;
    for (size_t i = 0; i < shown.size(); ++i)
      EXPECT_EQ(shown[i], c.topic) << "analysis type " << c.type << ", F1 number " << i + 1;
  }
  EXPECT_EQ(m_App->GetActiveView(), dataWindow);
  // (The recording has no event: the perievent types said so as they bound
  // their reference.)
  m_Shown.clear();

  // Page Setup, from the data window.
  std::string pageSetup;
  OverNextDialog([&](QDialog& dialog) {
    pageSetup = F1On(dialog.findChild<QLineEdit*>());
    SaveHelpPicture("help_from_page_setup.png");
  });
  m_App->OnPageSetup();
  EXPECT_EQ(pageSetup, "page-setup.html");

  // Template Options, from a graph window's Save As New Template.
  CQelView* graph = nullptr;
  CAnalysisSheetDlg::SetRunHook([](CAnalysisSheetDlg& sheet) {
    sheet.accept();
    return sheet.result() == QDialog::Accepted ? 1 : 0;
  });
  OpenRateHistograms(doc, graph);
  std::string templateOptions;
  OverNextDialog([&](QDialog& dialog) {
    templateOptions = F1On(dialog.findChild<QCheckBox*>());
    SaveHelpPicture("help_from_template_options.png");
  });
  graph->OnCommand(CQelView::kSaveAsNewTemplateCommand);
  EXPECT_EQ(templateOptions, "template-options.html");
  EXPECT_TRUE(m_Shown.empty()) << (m_Shown.empty() ? std::string() : m_Shown.front());
}

// F1 over a window opens the page of that window: the data viewer and the
// numerical results have pages of their own, not the data window's.
TEST_F(HelpWindowTest, F1OpensThePageOfTheWindowInFront) {
  CQelDoc* doc = nullptr;
  CQelView* graph = nullptr;
  OpenRateHistograms(doc, graph);
  const struct {
    const char* window;
    std::function<void()> bringForward;
    std::string topic;
  } cases[] = {
      {"numerical results", [&] { graph->OnCommand(CQelView::kResultsWindowCommand); }, "window-results.html"},
      {"1D viewer", [&] { ASSERT_NE(Open1DViewer(doc, &m_App->Shell()), nullptr); }, "window-viewer1d.html"},
      {"graph", [&] { graph->Activate(); }, "analysis-Rate.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    c.bringForward();
    QApplication::processEvents();
    QWidget* view = m_App->GetActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(F1On(view), c.topic);
    SaveHelpPicture((std::string("help_f1_") + c.topic.substr(0, c.topic.size() - 5) + ".png").c_str());
  }
}

TEST_F(HelpWindowTest, TitleFollowsThePageAndBackAndForwardWork) {
  ASSERT_TRUE(ShowHelpTopic(*m_App, "analysis-Rate.html"));
  QTextBrowser* help = HelpWindow();
  ASSERT_NE(help, nullptr);
  QWidget* window = help->window();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora Help - Rate Histograms"));

  // Contents, then The data window, followed as links with the mouse.
  const auto follow = [help](const QString& text) {
    const QTextCursor found = help->document()->find(text);
    ASSERT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor at(found);
    at.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    help->ensureCursorVisible();
    const QPoint point = help->cursorRect(at).center();
    QTest::mouseClick(help->viewport(), Qt::LeftButton, {}, point);
    QApplication::processEvents();
  };
  follow(QStringLiteral("Contents"));
  EXPECT_EQ(help->source().fileName(), QStringLiteral("index.html"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora Help"));
  follow(QStringLiteral("The data window"));
  EXPECT_EQ(help->source().fileName(), QStringLiteral("window-data.html"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora Help - The data window"));

  // Back twice with Alt+Left, Forward with Alt+Right, and the tool bar's buttons.
  QTest::keyClick(help, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(help->source().fileName(), QStringLiteral("index.html"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora Help"));
  QTest::keyClick(help, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(help->source().fileName(), QStringLiteral("analysis-Rate.html"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora Help - Rate Histograms"));
  QTest::keyClick(help, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(help->source().fileName(), QStringLiteral("index.html"));
  QAction* back = window->findChild<QAction*>(QStringLiteral("HelpBack"));
  QAction* forward = window->findChild<QAction*>(QStringLiteral("HelpForward"));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(forward, nullptr);
  EXPECT_TRUE(back->isEnabled());
  EXPECT_TRUE(forward->isEnabled());
  forward->trigger();
  EXPECT_EQ(help->source().fileName(), QStringLiteral("window-data.html"));
  EXPECT_FALSE(forward->isEnabled());
  back->trigger();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora Help"));
  // A topic asked for again from the program is titled as well.
  ASSERT_TRUE(ShowHelpTopic(*m_App, "analysis-IIH.html"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora Help - Interspike Interval Histograms"));
  SaveHelpPicture("help_back_forward.png");
  EXPECT_TRUE(m_Shown.empty());
}

// Esc closes the help window as it closes a dialog.
TEST_F(HelpWindowTest, EscClosesTheHelpWindow) {
  ASSERT_TRUE(ShowHelpTopic(*m_App, "analysis-Rate.html"));
  QTextBrowser* help = HelpWindow();
  ASSERT_NE(help, nullptr);
  QPointer<QWidget> window = help->window();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window, kEventWaitMs));
  SaveHelpPicture("help_before_esc.png");
  help->setFocus();
  QTest::keyClick(help, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(!window || !window->isVisible());
  // Shown again on the next topic.
  ASSERT_TRUE(ShowHelpTopic(*m_App, "index.html"));
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_TRUE(HelpWindow()->window()->isVisible());
  EXPECT_TRUE(m_Shown.empty());
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string HtmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out += c;
  }
  return out;
}

// Every parameter of a type's default list has its line on the type's page:
// the name as a term and a description after it.
TEST_F(HelpWindowTest, EachAnalysisPageNamesItsParameters) {
  ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
  CQelDoc* doc = m_App->GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  for (int type = 0; type < kAnalysisTypeCount; ++type) {
    const std::string topic = HelpTopicForAnalysis(type);
    const std::string page = ReadText(std::string(QEL_HELP_DIR) + "/" + topic);
    ASSERT_FALSE(page.empty()) << topic << ": add resources/help/" << topic;
    ParList list;
    AddDefaultParameters(type, list, *doc, "signal\n");
    std::set<std::string> names;
    for (const CPar* par : list)
      names.insert(par->m_Name);
    DeleteParameters(list);
    ASSERT_FALSE(names.empty()) << topic;
    for (const std::string& name : names) {
      const std::string term = "<dt>" + HtmlEscaped(name) + "</dt><dd>";
      const size_t at = page.find(term);
      ASSERT_NE(at, std::string::npos) << topic << " has no line for \"" << name << "\"";
      const size_t end = page.find("</dd>", at);
      ASSERT_NE(end, std::string::npos) << topic << " " << name;
      EXPECT_GT(end - at - term.size(), 20u) << topic << ": the line for \"" << name << "\" says too little";
    }
  }
}

// Each type of the rows has its page among the sources, and the contents
// beside the program link every page in type order under the page's title.
TEST(HelpSources, ContentsLinkEveryAnalysisPage) {
  const std::string index = ReadText(std::string(QEL_HELP_DIR) + "/index.html");
  ASSERT_FALSE(index.empty());
  size_t at = 0;
  for (int type = 0; type < kAnalysisTypeCount; ++type) {
    const std::string page = AnalysisHelpPage(type);
    ASSERT_TRUE(std::filesystem::exists(std::string(QEL_HELP_SOURCE_DIR) + "/" + page))
        << "analysis type " << type << " (" << GetAnalysisShortName(type) << ") has no help page: add resources/help/"
        << page << ", naming every parameter of its default list";
    const std::string text = ReadText(std::string(QEL_HELP_DIR) + "/" + page);
    const size_t open = text.find("<title>");
    const size_t close = text.find("</title>");
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos) << page;
    const std::string link = "<a href=\"" + page + "\">" + text.substr(open + 7, close - open - 7) + "</a>";
    const size_t found = index.find(link, at);
    ASSERT_NE(found, std::string::npos) << "the contents do not link " << link << " after the type before it";
    at = found;
  }
}

// Text that pages share is written once: no definition line stands in two
// of the sources (pages and groups), each group is included somewhere, and
// the pages beside the program keep no marker.
TEST(HelpSources, SharedTextHasOneSource) {
  namespace fs = std::filesystem;
  const fs::path sources = QEL_HELP_SOURCE_DIR;
  // The groups first, so that a page's copy of a group's line names the group.
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sources))
    if (entry.is_regular_file() && entry.path().extension() == ".html")
      files.push_back(fs::relative(entry.path(), sources).generic_string());
  const auto inGroups = [](const std::string& name) { return name.rfind("groups/", 0) == 0; };
  std::sort(files.begin(), files.end(), [&](const std::string& a, const std::string& b) {
    return inGroups(a) != inGroups(b) ? inGroups(a) : a < b;
  });
  std::map<std::string, std::string> firstAt; // a definition line -> the source holding it
  std::set<std::string> groups, included;
  for (const std::string& name : files) {
    if (inGroups(name))
      groups.insert(fs::path(name).stem().string());
    std::istringstream lines(ReadText((sources / name).string()));
    for (std::string line; std::getline(lines, line);) {
      if (const size_t marker = line.find("<!--#group "); marker != std::string::npos)
        included.insert(line.substr(marker + 11, line.find("-->", marker) - marker - 11));
      if (line.rfind("<dt>", 0) != 0)
        continue;
      const auto [first, added] = firstAt.emplace(line, name);
      const std::string& holder = first->second;
      EXPECT_TRUE(added) << name << " repeats word for word a line of " << holder << ": " << line << "\n"
                         << (inGroups(holder) ? "include it with <!--#group " + fs::path(holder).stem().string() + "-->"
                                              : std::string("write it once in resources/help/groups/<group>.html and "
                                                            "include it with <!--#group <group>--> in both"));
    }
  }
  for (const std::string& group : groups)
    EXPECT_TRUE(included.count(group)) << "no page includes resources/help/groups/" << group << ".html";
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(QEL_HELP_DIR)))
    EXPECT_EQ(ReadText(entry.path().string()).find("<!--#"), std::string::npos) << entry.path();
  EXPECT_FALSE(fs::exists(fs::path(QEL_HELP_DIR) / "groups")) << "the groups are put in, not shipped";
}

// Every link of the help and every topic the program opens (F1 in a window
// or a dialog, the Help menu) is a page of the folder beside the program: a
// page renamed without its links and topics fails here, not at the user's F1.
TEST(HelpSources, EveryLinkAndEveryTopicIsABuiltPage) {
  namespace fs = std::filesystem;
  const fs::path folder = QEL_HELP_DIR;
  for (const std::string& topic : HelpTopicsShown())
    EXPECT_TRUE(fs::exists(folder / topic)) << "the program opens the topic " << topic
                                            << ", which the help does not have: rename it in app/HelpCommands.cpp "
                                               "too, or add resources/help/"
                                            << topic;
  bool linked = false;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".html")
      continue;
    const std::string text = ReadText(entry.path().string());
    for (size_t at = text.find("href=\""); at != std::string::npos; at = text.find("href=\"", at + 1)) {
      std::string target = text.substr(at + 6, text.find('"', at + 6) - at - 6);
      if (target.empty() || target.front() == '#' || target.find(':') != std::string::npos)
        continue; // a place on the same page, or outside the help
      target = target.substr(0, target.find('#'));
      linked = true;
      EXPECT_TRUE(fs::exists(folder / target))
          << entry.path().filename() << " links " << target << ", which the help does not have";
    }
  }
  EXPECT_TRUE(linked) << "no page links another";
}

// The Templates pane leaves the default templates out of its list: the help
// says where they are and how the templates it lists are made.
TEST(HelpSources, TheMainWindowsPageSaysWhereTheTemplatesAre) {
  const std::string page = ReadText(std::string(QEL_HELP_DIR) + "/window-main.html");
  for (const char* words : {"The Templates pane", "folder Default", "Save Template", "Save As New Template",
                            "Save Current Parameters As Defaults"})
    EXPECT_NE(page.find(words), std::string::npos) << "resources/help/window-main.html does not say \"" << words
                                                   << "\"";
}

// The main window's page names each command of the Window menu the way a
// user finds it, "Window > Data Window".
TEST_F(HelpWindowTest, TheMainWindowsPageNamesTheWindowMenu) {
  const std::string page = ReadText(std::string(QEL_HELP_DIR) + "/window-main.html");
  ASSERT_FALSE(page.empty());
  QMenu* window = nullptr;
  for (QAction* a : m_App->MainFrame()->menuBar()->actions())
    if (a->menu() && a->text().remove(QLatin1Char('&')) == QStringLiteral("Window"))
      window = a->menu();
  ASSERT_NE(window, nullptr);
  bool named = false;
  for (QAction* a : window->actions()) {
    const int id = a->data().toInt();
    if (a->isSeparator() || !id || id >= CommandId::kFirstWindowListEntry)
      continue;
    const std::string item = a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0).toStdString();
    named = true;
    EXPECT_TRUE(page.find("Window > " + item) != std::string::npos ||
                page.find("Window &gt; " + item) != std::string::npos)
        << "resources/help/window-main.html does not name Window > " << item;
  }
  EXPECT_TRUE(named);
}

// A group is what two sources share: one that a single page or group
// includes belongs back in it.
TEST(HelpSources, EachGroupIsSharedByTwoSources) {
  namespace fs = std::filesystem;
  const fs::path sources = QEL_HELP_SOURCE_DIR;
  std::map<std::string, std::set<std::string>> users; // a group -> the sources including it
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sources)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".html")
      continue;
    const std::string name = fs::relative(entry.path(), sources).generic_string();
    if (name.rfind("groups/", 0) == 0)
      users[entry.path().stem().string()];
    const std::string text = ReadText(entry.path().string());
    for (size_t marker = text.find("<!--#group "); marker != std::string::npos;
         marker = text.find("<!--#group ", marker + 1))
      users[text.substr(marker + 11, text.find("-->", marker) - marker - 11)].insert(name);
  }
  for (const auto& [group, including] : users)
    EXPECT_GE(including.size(), 2u) << "resources/help/groups/" << group << ".html is included "
                                    << (including.empty() ? std::string("nowhere")
                                                          : "by " + *including.begin() +
                                                                " alone: put its text back where it is included");
}

} // namespace
