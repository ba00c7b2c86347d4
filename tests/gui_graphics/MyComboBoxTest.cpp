/*
 * Checks how a combo box takes its items from newline-separated text and tells its owner that the
 * list has closed. Each test calls App() first, since a widget needs a QApplication, then drives
 * the box through its own methods or through key events sent to its list. Owner callbacks record
 * what they receive, and events are processed before the records are compared.
 */
#include "widgets/MyComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

QApplication& App()
{
    // QApplication keeps referring to argc and argv, so they are static and outlive this call.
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
    // The newline after the last choice does not add an empty fifth item.
    EXPECT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.itemText(3), QStringLiteral("Inches From Right"));
    combo.SetChoiceList("");
    EXPECT_EQ(combo.count(), 0);

    std::vector<int> commands;
    combo.SetOwner([&](int command) { commands.push_back(command); });
    int closeUps = 0;
    QObject::connect(&combo, &CMyComboBox::CloseUp, [&] { ++closeUps; });
    combo.hidePopup();
    QCoreApplication::processEvents();
    combo.EndEdit();
    // Closing the popup and ending the edit each count for the owner, giving two commands, while
    // CloseUp is emitted just once over both.
    EXPECT_EQ(commands, (std::vector<int>{kMyComboCloseUpCommand, kMyComboCloseUpCommand}));
    EXPECT_EQ(closeUps, 1);
}

TEST(MyComboBox, OwnerReadsTheNewChoiceAtCloseUp)
{
    App();
    CMyComboBox combo;
    combo.SetChoiceList("Left\nCenter\nRight\n");
    combo.show();
    std::vector<int> seen;
    combo.SetOwner([&](int) { seen.push_back(combo.currentIndex()); });
    combo.showPopup();
    QAbstractItemView* list = combo.view();
    // This only highlights row 2 in the list; the Return key below makes it the combo's choice.
    list->setCurrentIndex(list->model()->index(2, 0));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &enter); // closes the list and chooses
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, std::vector<int>{2}); // once, with the choice in place

    combo.showPopup();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(list, &escape); // dismissed without a choice
    QCoreApplication::processEvents();
    // Escape notifies the owner too, and the index it reads is still 2.
    EXPECT_EQ(seen, (std::vector<int>{2, 2}));
}

TEST(MyComboBox, GridCellSetsListAndValue)
{
    App();
    CMyComboBox combo;
    combo.InitForCell("Fixed\nTable (row)\nTable (col)", 2);
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentIndex(), 2);
    // A cell without a choice list shows an empty list.
    combo.InitForCell("", 1);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.currentIndex(), -1);
}
