#pragma once
// Shared pieces of the sheet tests: the offscreen application, a recording
// message-box hook, and pictures of sheets for the artifacts folder.
#include "qtplatform/MessageBox.h"
#include "tests/support/gui/GuiAppEnv.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GuiTestRoot();
        SetMessageBoxHook([this](int, const std::string& text) {
            m_Messages.push_back(text);
            return 1;
        });
    }
    void TearDown() override { SetMessageBoxHook({}); }

    // Saves a picture of the widget as <name>.png in the artifacts folder.
    static void SavePicture(QWidget& w, const std::string& name)
    {
        w.show();
        QApplication::processEvents();
        const QString dir = QString::fromStdString(GuiTestOutputDir());
        QDir().mkpath(dir);
        w.grab().save(dir + "/" + QString::fromStdString(name) + ".png");
    }

    std::vector<std::string> m_Messages;
};
