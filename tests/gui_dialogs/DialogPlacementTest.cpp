// Where the small dialogs, the file dialogs and the help window open and how
// their parts sit: whole titles, room for columns and header lines, the help
// window on the screen and titled once.
#include "DialogFixture.h"

#include "app/HelpCommands.h"
#include "dialogs/MPageSetup.h"
#include "dialogs/TemplateSaveOptionsDlg.h"
#include "models/AppOptions.h"
#include "widgets/DialogSizing.h"

#include <QApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace {

TEST_F(DialogTest, TemplateOptionsShowsItsWholeTitle)
{
  CDialogSizing::Install();
  CTemplateSaveOptionsDlg dlg(1, 0);
  dlg.show();
  QApplication::processEvents();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Template Options"));
  EXPECT_GE(dlg.width(), TitleWidth(dlg));
  SavePicture(dlg, "CTemplateSaveOptionsDlg");
}

TEST_F(DialogTest, PageSetupEditsAreWideEnoughForAHeaderLine)
{
  CAppOptions options;
  // The hook is static and outlives the dialog, so it is emptied again at the end of the test.
  CMPageSetup::s_MultipagePrinting = [](bool) { return false; };
  CMPageSetup dlg(options, 1);
  dlg.show();
  QApplication::processEvents();
  // Limits are counted in average characters to follow the font: at 7 pixels each, a distance edit
  // may be at most 84 wide and a text edit must be at least 280.
  const int charWidth = dlg.fontMetrics().averageCharWidth();
  int texts = 0;
  for (QLineEdit* edit : dlg.findChildren<QLineEdit*>()) {
    QWidget* label = nullptr;
    // An edit does not know its label, so each form layout is asked; indexOf gives -1 for a layout
    // that does not hold the edit.
    for (QFormLayout* f : dlg.findChildren<QFormLayout*>())
      if (f->indexOf(edit) >= 0)
        label = f->labelForField(edit);
    ASSERT_NE(label, nullptr);
    const QString text = qobject_cast<QLabel*>(label)->text();
    if (text.startsWith(QStringLiteral("Header Location")) || text.startsWith(QStringLiteral("Footer Location"))) {
      // A distance needs a few digits, not the rest of the row.
      EXPECT_LE(edit->width(), 12 * charWidth) << text.toStdString();
    } else {
      ++texts;
      EXPECT_GE(edit->width(), 40 * charWidth) << text.toStdString();
      EXPECT_GE(edit->width(), 2 * label->width()) << text.toStdString();
    }
  }
  // Without this count the loop would also pass for a dialog in which no text edits were found.
  EXPECT_EQ(texts, 6);
  SavePicture(dlg, "CMPageSetup_wide");
  CMPageSetup::s_MultipagePrinting = {};
}

TEST_F(DialogTest, FileDialogsOpenWithRoomForTheirColumns)
{
  // Never larger than the screen, never smaller than asked.
  EXPECT_EQ(FileDialogSize(QSize(624, 412), QSize(1920, 1080)), QSize(900, 560));
  // On the small screen the width stops at 760, 40 below the screen's 800, while the height of 560
  // still fits. The next case asks for more than 900 x 560 and keeps its size.
  EXPECT_EQ(FileDialogSize(QSize(624, 412), QSize(800, 600)), QSize(760, 560));
  EXPECT_EQ(FileDialogSize(QSize(1000, 700), QSize(1920, 1080)), QSize(1000, 700));

  CDialogSizing::Install();
  QFileDialog dialog(nullptr, QStringLiteral("Open"), QString::fromStdString(GuiTestRoot()));
  // Qt's own dialog is made of widgets, which can be measured and grabbed; a native one belongs to
  // the platform.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setViewMode(QFileDialog::Detail);
  dialog.resize(624, 412);
  dialog.show();
  QApplication::processEvents();
  const QSize room = dialog.screen()->availableGeometry().size();
  EXPECT_EQ(dialog.size(), FileDialogSize(QSize(624, 412), room));
  // The comparison above would also hold if the size rule returned what was asked, so growth is
  // checked separately.
  EXPECT_GT(dialog.width(), 624);
  SavePicture(dialog, "file_dialog");
  dialog.reject();
}

TEST_F(DialogTest, HelpWindowIsTitledOnceAndOpensOnTheScreen)
{
  EXPECT_EQ(HelpWindowTitle(QStringLiteral("Velmora Help")), QStringLiteral("Velmora Help"));
  EXPECT_EQ(HelpWindowTitle(QStringLiteral("The graph window")), QStringLiteral("Velmora Help - The graph window"));
  EXPECT_EQ(HelpWindowTitle(QString()), QStringLiteral("Velmora Help"));

  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget owner;
  // The owner's top is about 120 pixels above the bottom edge, so a help window 520 high opened
  // level with it would hang some 400 pixels off the screen.
  owner.setGeometry(room.left() + 10, room.bottom() - 120, 300, 100);
  owner.show();
  QWidget help;
  help.setWindowFlag(Qt::Window);
  help.resize(640, 520);
  help.show();
  PlaceOnScreen(help, &owner);
  QApplication::processEvents();
  // For a window, pos() includes the frame, so it is paired with the frame's size; the title bar
  // and borders must be on the screen too.
  const QRect placed(help.pos(), help.frameGeometry().size());
  EXPECT_TRUE(room.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                     << placed.height() << " on " << room.width() << "x" << room.height();
}

} // namespace
