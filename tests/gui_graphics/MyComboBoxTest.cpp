#include "graphics/gui/MyComboBox.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "test_gui_graphics";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) app = new QApplication(argc, argv);
    return *app;
}

} // namespace

TEST(MyComboBox, ListComesFromTheChoicesAndCloseUpReachesTheOwner)
{
    App();
    CMyComboBox combo;
    combo.SetChoiceList("Graph Size\nGraph Data\nInches From Left\nInches From Right\n");
    EXPECT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(3), QStringLiteral("Inches From Right"));
    combo.SetChoiceList("");
    EXPECT_EQ(combo.count(), 0);

    std::vector<int> commands;
    combo.SetOwner([&](int command) { commands.push_back(command); });
    int closeUps = 0;
    QObject::connect(&combo, &CMyComboBox::CloseUp, [&] { ++closeUps; });
    combo.hidePopup();
    combo.EndEdit();
    EXPECT_EQ(commands, (std::vector<int>{kMyComboCloseUpCommand, kMyComboCloseUpCommand}));
    EXPECT_EQ(closeUps, 1);
}
