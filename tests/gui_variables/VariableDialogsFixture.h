#pragma once
// A started application with the small data file of the data-window tests
// open in its data window, and the hooks of the variable dialogs cleared
// after each test.
#include "tests/gui_data/DataWindowTestUtil.h"

#include "dialogs/CopyVarsDlg.h"
#include "dialogs/MkExtrDlg.h"
#include "dialogs/OpDlg.h"
#include "dialogs/ScriptFileSave.h"
#include "dialogs/UniqNameDlg.h"

#include <QImage>

#include <fstream>
#include <iterator>
#include <string>

class VariableDialogsTest : public DataWindowTest {
protected:
  void SetUp() override {
    DataWindowTest::SetUp();
    m_Frame = OpenFixture();
    ASSERT_NE(m_Frame, nullptr);
    m_Doc = m_Frame->ActiveSheet()->GetDocument();
    ASSERT_NE(m_Doc, nullptr);
  }
  void TearDown() override {
    SetOpDlgHook({});
    SetMkExtrDlgHook({});
    SetUniqNameDlgHook({});
    SetCopyVarsDlgHook({});
    SetScriptSavePathHook({});
    DataWindowTest::TearDown();
  }

  // The bytes the document would write now.
  std::string DocBytes() {
    const std::string path = GuiTestRoot() + "/snapshot.qel";
    CQelDoc* doc = m_Doc;
    const std::string oldPath = doc->GetPathName();
    const bool modified = doc->IsModified();
    EXPECT_EQ(doc->SaveToPath(path), 1);
    doc->SetPathName(oldPath, false);
    doc->SetModifiedFlag(modified);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static void SavePicture(QWidget* widget, const std::string& name) {
    EXPECT_TRUE(widget->grab().save(QString::fromStdString(ArtifactPath(name))));
  }

  static std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  CDataChildFrame* m_Frame = nullptr;
  CQelDoc* m_Doc = nullptr;
};
