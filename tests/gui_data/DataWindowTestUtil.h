/*
 * Provides the fixture for the data window tests. SetUp starts the application, and OpenFixture
 * writes a small document to disk, opens it through m_App and hands back the data window in front.
 * Row numbers, counts and names expected by the tests follow from what WriteFixture stores, so a
 * change there has to be carried over to them.
 */
#pragma once
// A started application with captured message boxes and a small .qel file
// written by the program's own writer, opened into its data window.
#include "tests/support/gui/StartedApp.h"

#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "dialogs/ChooserLists.h"
#include "dialogs/SelVarsBar.h"
#include <QListWidget>
#include "document/Par.h"
#include "document/QelDoc.h"
#include "models/sheets/VariablesSheet.h"
#include "qtplatform/MessageBox.h"
#include "views/data/DataChildFrame.h"
#include "views/data/FileSumView.h"
#include "widgets/sheets/SheetModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class DataWindowTest : public StartedAppTest {
protected:
  void SetUp() override {
    StartedAppTest::SetUp();
    Start();
    // m_App is used only after Start.
    m_App->MainFrame()->resize(1200, 800);
  }

  // Two neurons (5 and 3 spikes), two events and "AllFile" over ten seconds.
  std::string WriteFixture(const std::string& name = "rat12.qel") {
    const std::string dir = GuiTestRoot() + "/files";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/" + name;
    CQelDoc doc;
    doc.m_TimestampFrequency = 1000.0;
    doc.m_EndTick = 10000;
    doc.m_Comment = "rat 12, session 3";
    auto add = [](ParList& list, const char* var, int count, int first) {
      auto* par = new CPar(var, 1000.0, 0);
      // Spikes are 100 ticks apart: count 5 and first 10 give 10, 110, 210, 310 and 410, all below
      // the end tick of 10000.
      for (int i = 0; i < count; ++i)
        par->m_Timestamps.push_back(first + 100 * i);
      list.push_back(par);
    };
    add(doc.m_Neurons, "sig001a", 5, 10);
    add(doc.m_Neurons, "sig002a", 3, 20);
    add(doc.m_Events, "ev1", 2, 30);
    add(doc.m_Events, "ev2", 1, 40);
    doc.UpdateVariableLists(SELECT_NEURONS);
    EXPECT_EQ(doc.SaveToPath(path), 1);
    return path;
  }

  CDataChildFrame* OpenFixture() {
    // The file is rewritten on each call, so changes saved by an earlier step are lost.
    const std::string path = WriteFixture();
    EXPECT_TRUE(m_App->OpenDocumentFile(path));
    QCoreApplication::processEvents();
    // Null when the active subwindow is missing or of another type.
    return qobject_cast<CDataChildFrame*>(m_App->MainFrame()->MdiArea()->activeSubWindow());
  }

  static std::string ArtifactPath(const std::string& name) { return GuiTestOutputDir() + "/" + name; }
};
