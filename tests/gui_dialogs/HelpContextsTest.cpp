// F1 in a dialog or on a property page shows the help of that dialog's own
// context, after the application's remaps, not the window behind it.
#include "app/HelpCommands.h"
#include "app/MainFrame.h"
#include "qtplatform/HelpContexts.h"
#include "dialogs/ElementPages.h"
#include "dialogs/ImportPages.h"
#include "dialogs/LabelsDlg.h"
#include "dialogs/ProgramDialogs.h"
#include "dialogs/ScriptParsDlg.h"
#include "dialogs/TemplateSaveOptionsDlg.h"
#include "dialogs/VariableDialogs.h"
#include "tests/support/gui/StartedApp.h"
#include "viewers/threed/GLPages.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

class HelpContextsTest : public StartedAppTest {
protected:
  void TearDown() override {
    SetHelpFolder("");
    StartedAppTest::TearDown();
  }
  // Help files named after their topics.
  void WriteTopics() {
    const QString folder = QString::fromStdString(GuiTestRoot()) + QStringLiteral("/help-topics/");
    QDir().mkpath(folder);
    for (const char* topic : {"index.html", "import.html", "window-main.html", "window-viewer3d.html",
                              "analysis-Burst.html", "analysis-Cross.html", "analysis-Peri.html"}) {
      QFile file(folder + QString::fromLatin1(topic));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray("<html><head><title>") + topic + "</title></head><body></body></html>");
    }
    SetHelpFolder(folder.toStdString());
  }
  // Presses F1 in an edit on the page inside a modal dialog; the topic shown.
  std::string F1On(QWidget* page) {
    QDialog dialog(m_App->MainFrame());
    auto* layout = new QVBoxLayout(&dialog);
    page->setParent(&dialog);
    layout->addWidget(page);
    auto* edit = new QLineEdit(page);
    std::string topic;
    QTimer::singleShot(0, &dialog, [&] {
      edit->setFocus();
      QTest::keyClick(edit, Qt::Key_F1);
      if (QTextBrowser* help = HelpWindow())
        topic = help->source().fileName().toStdString();
      dialog.reject();
    });
    dialog.exec();
    return topic;
  }
};

QWidget* Named(const char* name) {
  auto* page = new QWidget;
  page->setObjectName(QString::fromLatin1(name));
  return page;
}

TEST_F(HelpContextsTest, F1ShowsTheTopicOfTheDialogsOwnContext) {
  Start();
  WriteTopics();
  struct Case {
    std::function<QWidget*()> make;
    int crosscorrFlag;
    std::string topic;
  } cases[] = {
      // Import option pages share the import topic.
      {[] { return new CPlxImpPage; }, 0, "import.html"},
      {[] { return new CMCSPage; }, 0, "import.html"},
      // The 3D viewer's pages show the viewer's topic.
      {[] { return new CGLGenPage; }, 0, "window-viewer3d.html"},
      // Analysis pages (built from their descriptions, named after them).
      {[] { return Named("CBurstPage"); }, 0, "analysis-Burst.html"},
      {[] { return Named("CPeriPage"); }, 0, "analysis-Peri.html"},
      {[] { return Named("CPeriPage"); }, 1, "analysis-Cross.html"},
      // A dialog without a topic of its own: the contents, not the window behind.
      {[] { return new CNewIntDlg; }, 0, "index.html"},
  };
  for (const Case& c : cases) {
    m_App->m_CrosscorrHelpFlag = c.crosscorrFlag;
    QWidget* page = c.make();
    const int context = DialogHelpContext(page);
    EXPECT_GT(context, kHelpResourceBase) << c.topic;
    EXPECT_EQ(F1On(page), c.topic) << std::hex << context;
  }
  m_App->m_CrosscorrHelpFlag = 0;
  EXPECT_EQ(DialogResourceId("CMPageSetup"), 117);
  EXPECT_EQ(DialogResourceId("CNoSuchDlg"), 0);
  EXPECT_TRUE(m_Shown.empty());
  if (QTextBrowser* help = HelpWindow())
    help->grab().save(QString::fromStdString(GuiTestOutputDir() + "/help_of_dialog.png"));
}

// Each element page and small dialog of the graph window has its own
// template's context, so F1 never falls through to the window behind it.
TEST_F(HelpContextsTest, ElementPagesAndGraphDialogsHaveTheirOwn) {
  const CScriptDialogRequest request{};
  struct Case {
    std::function<QWidget*()> make;
    int resource;
  } cases[] = {
      {[] { return new CTextProp; }, 108},
      {[] { return new CTextProp(QStringLiteral("Label")); }, 108},
      {[] { return new CLineProp; }, 109},
      {[] { return new CRectProp; }, 112},
      {[] { return new CFontsAutoScaleDlg; }, 260},
      {[] { return new CTemplateSaveOptionsDlg(0, 0); }, 297},
      {[&request] { return new CScriptParsDlg(request); }, 119},
      {[] { return new CLabelsDlg(false, {QStringLiteral("Title")}); }, 190},
      {[] { return new CLabelsDlg(true, {}); }, 189},
  };
  for (const Case& c : cases) {
    std::unique_ptr<QWidget> widget(c.make());
    EXPECT_EQ(DialogHelpContext(widget.get()), kHelpResourceBase + c.resource)
        << widget->metaObject()->className() << " " << widget->windowTitle().toStdString();
  }
}

} // namespace
