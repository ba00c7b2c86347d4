#pragma once
// A started application over a small recording written by the program's own
// writer, for the tests of graph windows.
#include "tests/support/RoomForSnapshots.h"
#include "tests/support/gui/GuiAppEnv.h"

#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "dialogs/AnalysisSheetDlg.h"
#include "qtplatform/MessageBox.h"
#include "views/graph/QelView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// A started application over a small recording written by the program's own
// writer: two neurons and the whole-file interval.
class GraphViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    GuiTestRoot();
    ResetGuiTestFolders();
    SetMessageBoxHook([this](int, const std::string& text) {
      m_Shown.push_back(text);
      return m_Answer;
    });
    // Analysis sheets answer OK without a change.
    CAnalysisSheetDlg::SetRunHook([](CAnalysisSheetDlg& sheet) {
      sheet.accept();
      return sheet.result() == QDialog::Accepted ? 1 : 0;
    });
    m_App = std::make_unique<CQelApp>();
    ASSERT_TRUE(m_App->InitInstance({"-nologo"}));
    // Empty for each test: the program's tests share one root, and a file
    // an earlier test left (a slide show, a FIFO) would change this one.
    m_Dir = fs::path(GuiTestRoot()) / "graph";
    fs::remove_all(m_Dir);
    fs::create_directories(m_Dir);
    m_Path = (m_Dir / "rec.qel").string();
    WriteRecording(m_Path);
  }
  void TearDown() override {
    m_App->ExitInstance();
    m_App.reset();
    SetMessageBoxHook({});
    CAnalysisSheetDlg::SetRunHook({});
  }

  static CPar* Neuron(const char* name, std::vector<int32_t> ticks) {
    auto* var = new CPar(name, 1000.0, 0);
    var->m_Timestamps = std::move(ticks);
    return var;
  }
  static void WriteRecording(const std::string& path) {
    CQelDoc doc;
    doc.m_TimestampFrequency = 1000.0;
    // 10 s at 1 kHz: a steady 4 spikes/s neuron and one that fires only in the first half.
    std::vector<int32_t> steady, early;
    for (int32_t t = 0; t < 10000; t += 250)
      steady.push_back(t);
    for (int32_t t = 0; t < 5000; t += 100)
      early.push_back(t);
    doc.m_Neurons.push_back(Neuron("steady", steady));
    doc.m_Neurons.push_back(Neuron("early", early));
    auto* all = new CPar("AllFile", PAR_INTERVALS);
    all->m_Value = 1000.0;
    all->m_Timestamps = {0};
    all->m_Ends = {10000};
    doc.m_Intervals.push_back(all);
    doc.m_EndTick = 10001;
    doc.UpdateVariableLists(SELECT_NEURONS);
    ASSERT_EQ(doc.SaveToPath(path), 1);
  }
  // 10 s at 1 kHz: a sampled sine "FP01", a neuron "sig001a" firing every
  // 90 ms, an event "Event001" every second from 0.5 s and the whole-file
  // interval.
  static void WriteSignalAndSpikes(const std::string& path) {
    CQelDoc doc;
    doc.m_TimestampFrequency = 1000.0;
    const int samples = 10000;
    auto* signal = new CPar("FP01", PAR_CONTINUOUS);
    signal->m_Value = 1000.0;
    signal->m_Timestamps = {0};
    signal->m_Ends = {0};
    signal->m_ADFactor = 1e-3;
    signal->m_Samples.resize(samples);
    for (int i = 0; i < samples; ++i)
      signal->m_Samples[static_cast<size_t>(i)] = static_cast<int16_t>(1000.0 * std::sin(i / 20.0));
    doc.m_Continuous.push_back(signal);
    std::vector<int32_t> ticks, events;
    for (int32_t t = 0; t < samples; t += 90)
      ticks.push_back(t);
    for (int32_t t = 500; t < samples; t += 1000)
      events.push_back(t);
    doc.m_Neurons.push_back(Neuron("sig001a", ticks));
    doc.m_Events.push_back(Neuron("Event001", events));
    auto* all = new CPar("AllFile", PAR_INTERVALS);
    all->m_Value = 1000.0;
    all->m_Timestamps = {0};
    all->m_Ends = {samples};
    doc.m_Intervals.push_back(all);
    doc.m_EndTick = samples + 1;
    doc.UpdateVariableLists(SELECT_NEURONS);
    ASSERT_EQ(doc.SaveToPath(path), 1);
  }
  CQelView* ActiveGraph() const { return dynamic_cast<CQelView*>(m_App->GetActiveView()); }
  CMainFrame* Frame() const { return m_App->MainFrame(); }
  QList<QMdiSubWindow*> Windows() const { return Frame()->MdiArea()->subWindowList(); }
  // Lets closed windows go, as the event loop would.
  static void Settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // Opens the recording in a rate histogram window: its document and view.
  void OpenRateHistograms(CQelDoc*& doc, CQelView*& view) {
    ASSERT_TRUE(m_App->OpenDocumentFile(m_Path));
    doc = m_App->GetActiveDoc();
    m_App->SelectAnalysis(doc, 0);
    view = ActiveGraph();
    ASSERT_NE(view, nullptr);
    AssumeRoomForSnapshots(*view->Block());
  }

  std::unique_ptr<CQelApp> m_App;
  std::vector<std::string> m_Shown;
  int m_Answer = kAnswerOk; // what every box answers
  fs::path m_Dir;
  std::string m_Path;
};
