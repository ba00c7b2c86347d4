#pragma once
// The dialog tests: the sheets' fixture (offscreen application, recorded
// message boxes, pictures) with answered file and folder dialogs.
#include "dialogs/FileDialogEx.h"
#include "tests/gui_sheets/SheetFixture.h"

#include <string>
#include <vector>

class DialogTest : public SheetTest {
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        CFileDialogEx::s_Hook = [this](const CFileDialogEx&) { return m_ChosenFiles; };
        CFileDialogEx::s_FolderHook = [this](const std::string& title, const std::string&) {
            m_FolderTitles.push_back(title);
            return m_ChosenFolder;
        };
    }
    void TearDown() override
    {
        CFileDialogEx::s_Hook = {};
        CFileDialogEx::s_FolderHook = {};
        SheetTest::TearDown();
    }

    std::vector<std::string> m_ChosenFiles;
    std::string m_ChosenFolder;
    std::vector<std::string> m_FolderTitles;
};
