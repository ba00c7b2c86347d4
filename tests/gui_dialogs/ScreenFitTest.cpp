// Dialogs taller or wider than the screen: each opens with its frame inside
// the screen's free area, and one that cannot shrink that far keeps its
// title bar on the screen; one that fits opens where it did.
#include "DialogFixture.h"

#include "tests/support/gui/GuiAppEnv.h"
#include "widgets/DialogSizing.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <string>

namespace {

// The dialog tests run on a laptop's screen, 1366 x 768.
const bool g_LaptopScreen = UseOffscreenScreens(std::string(QEL_TEST_DATA_DIR) + "/screens/laptop-1366x768.json");

std::string Describe(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

TEST(ScreenFit, WindowsKeepTheirFramesInsideTheFreeArea)
{
    const QRect laptop(0, 0, 1366, 728); // a 1366 x 768 screen less its panel
    const QMargins frame(4, 30, 4, 4);
    const struct {
        QRect client;
        QSize minimum;
        QRect placed;
    } cases[] = {
        {{100, 100, 600, 400}, {0, 0}, {100, 100, 600, 400}},      // inside: unchanged
        {{366, 40, 631, 939}, {0, 0}, {366, 30, 631, 694}},        // too tall: shrunk, frame at the top
        {{1000, 500, 600, 400}, {0, 0}, {762, 324, 600, 400}},     // off the bottom right: moved in
        {{-50, -20, 300, 200}, {0, 0}, {4, 30, 300, 200}},         // off the top left
        {{0, 0, 2000, 300}, {0, 0}, {4, 30, 1358, 300}},           // too wide
        {{200, 100, 400, 900}, {400, 800}, {200, 30, 400, 800}},   // cannot shrink: title bar on screen
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceInsideScreen(c.client, frame, c.minimum, laptop), c.placed) << Describe(c.client);
}

TEST_F(DialogTest, TallDialogsOpenInsideTheScreen)
{
    ASSERT_TRUE(g_LaptopScreen);
    CDialogSizing::Install();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Tall"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("A dialog taller and wider than the screen")));
    dialog.resize(room.width() + 300, room.height() + 400);
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(room.contains(dialog.frameGeometry()))
        << Describe(dialog.frameGeometry()) << " on " << Describe(room);
    SavePicture(dialog, "tall_dialog");
    dialog.hide();

    // One that cannot be made smaller keeps its title bar on the screen.
    QDialog fixed;
    fixed.setWindowTitle(QStringLiteral("Fixed"));
    fixed.setMinimumSize(300, room.height() + 200);
    fixed.move(room.left() + 50, room.top() + 200);
    fixed.show();
    QApplication::processEvents();
    EXPECT_TRUE(room.contains(fixed.frameGeometry().topLeft())) << Describe(fixed.frameGeometry());
    EXPECT_EQ(fixed.frameGeometry().top(), room.top());
    fixed.hide();

    // One that fits still opens where Qt puts it: centred on the screen.
    QDialog small;
    small.setWindowTitle(QStringLiteral("Small"));
    small.resize(300, 200);
    small.show();
    QApplication::processEvents();
    EXPECT_LE((small.frameGeometry().center() - room.center()).manhattanLength(), 4) << Describe(small.frameGeometry());
    small.hide();
}

} // namespace
