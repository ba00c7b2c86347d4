#pragma once
// A test with private folders, captured message boxes and, once Start ran,
// a started application with a hand-moved clock.
#include "app/QelApp.h"
#include "dialogs/AnalysisSheetDlg.h"
#include "qtplatform/MessageBox.h"
#include "tests/support/gui/GuiAppEnv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class StartedAppTest : public ::testing::Test {
protected:
  struct Shown {
    int flags;
    std::string text;
  };

  void SetUp() override {
    GuiTestRoot();
    ResetGuiTestFolders();
    SetMessageBoxHook([this](int flags, const std::string& text) {
      m_Shown.push_back({flags, text});
      return m_Answer;
    });
    // Analysis sheets answer OK without a change.
    CAnalysisSheetDlg::SetRunHook([](CAnalysisSheetDlg& sheet) {
      sheet.accept();
      return sheet.result() == QDialog::Accepted ? 1 : 0;
    });
  }
  void TearDown() override {
    if (m_App) {
      m_App->ExitInstance();
      m_App.reset();
    }
    SetMessageBoxHook({});
    CAnalysisSheetDlg::SetRunHook({});
  }
  void Start(std::vector<std::string> args = {"-nologo"}) {
    m_App = std::make_unique<CQelApp>();
    m_App->m_TickSource = [this] { return m_Now; };
    ASSERT_TRUE(m_App->InitInstance(args));
  }

  std::unique_ptr<CQelApp> m_App;
  std::vector<Shown> m_Shown;
  int m_Answer = kAnswerOk;
  uint32_t m_Now = 1000;
};
