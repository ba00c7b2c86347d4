// Qel and the editor in one process: a script run from the editor while the
// editor's window has the focus still finds the data window Qel shows.
#include "app/MainFrame.h"
#include "tests/support/EventWait.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "editor/EditorChildFrame.h"
#include "editor/EditorMainFrame.h"
#include "editor/PadView.h"
#include "editor/QelScriptApp.h"
#include "tests/support/gui/StartedApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QTest>

#include <unistd.h>

#include <memory>

namespace {

class ActiveDocumentTest : public StartedAppTest {
protected:
  void SetUp() override {
    StartedAppTest::SetUp();
    qelscript::CQelScriptApp::s_MessageHook = [this](const QString& text) { m_EditorMessages.push_back(text); };
  }
  void TearDown() override {
    if (m_Editor) {
      for (qelscript::CChildFrame* frame : m_Editor->ScriptWindows())
        frame->Doc().SetModifiedFlag(false);
      m_Editor->MainFrame()->close();
      m_Editor->ExitInstance();
      m_Editor.reset();
    }
    qelscript::CQelScriptApp::s_MessageHook = nullptr;
    // The panes' settings are read once per start: the next test's own.
    qelscript::CPadView::s_Settings = {};
    qelscript::CPadOutView::s_Settings = {};
    StartedAppTest::TearDown();
  }

  // A recording with two neurons, saved by the program's own writer.
  static std::string WriteTwoNeurons() {
    const std::string path = GuiTestRoot() + "/two-neurons.qel";
    CQelDoc doc;
    doc.m_TimestampFrequency = 1000.0;
    for (const char* name : {"n1", "n2"}) {
      auto* var = new CPar(name, 1000.0, 0);
      var->m_Timestamps = {100, 200, 300};
      doc.m_Neurons.push_back(var);
    }
    doc.m_EndTick = 1000;
    doc.UpdateVariableLists(SELECT_NEURONS);
    EXPECT_EQ(doc.SaveToPath(path), 1);
    return path;
  }

  static void Pump(const std::function<bool()>& done, int ms = kEventWaitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  std::unique_ptr<qelscript::CQelScriptApp> m_Editor;
  QStringList m_EditorMessages;
};

TEST_F(ActiveDocumentTest, ScriptFromTheFocusedEditorFindsTheDataWindowOfQel) {
  Start();
  QWidget* qel = m_App->MainFrame();
  qel->show();
  ASSERT_TRUE(m_App->OpenDocumentFile(WriteTwoNeurons()));
  qel->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(qel, kEventWaitMs));
  ASSERT_NE(m_App->GetActiveDoc(), nullptr);

  // The editor that Qel would start, talking to this process.
  m_Editor = std::make_unique<qelscript::CQelScriptApp>();
  ASSERT_TRUE(m_Editor->InitInstance({"@" + std::to_string(::getpid())}));
  m_Editor->m_SaveSetting = 0; // run a temporary copy of the untitled script
  QWidget* editor = m_Editor->MainFrame();
  editor->resize(700, 500);
  editor->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor, kEventWaitMs));
  Pump([this] { return m_App->m_EditorWnd != 0; });
  ASSERT_NE(m_App->m_EditorWnd, 0);
  ASSERT_NE(QApplication::activeWindow(), qel);
  // The editor is another program: Qel's application loses the focus.
  QEvent deactivate(QEvent::ApplicationDeactivate);
  QCoreApplication::sendEvent(qApp, &deactivate);

  ASSERT_EQ(m_Editor->ScriptWindows().size(), 1u);
  qelscript::CChildFrame* script = m_Editor->ScriptWindows().front();
  script->Editor()->setPlainText(QStringLiteral("d = GetActiveDocument()\nTrace(d > 0, GetVarCount(d, \"neuron\"))\n"));
  script->Doc().OnScriptRun();
  ASSERT_EQ(m_Editor->m_Running, 1);
  Pump([this] { return m_Editor->m_Running == 0; });
  EXPECT_EQ(m_Editor->m_Running, 0);
  EXPECT_EQ(script->Output()->Text(), " 1 2\r\n");
  EXPECT_TRUE(m_EditorMessages.isEmpty()) << m_EditorMessages.join(QLatin1Char('\n')).toStdString();
  editor->grab().save(QString::fromStdString(GuiTestOutputDir() + "/qelscript_active_document.png"));
}

} // namespace
