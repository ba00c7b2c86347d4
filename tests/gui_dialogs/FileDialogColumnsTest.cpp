// The file dialogs' detailed list shows its size, type and date whole
// beside the names, instead of giving the names half the width.
#include "tests/support/gui/GuiAppEnv.h"
#include "tests/support/EventWait.h"

#include "widgets/DialogSizing.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

TEST(FileDialogColumnsTest, SizeTypeAndDateShowWhole) {
  const QString folder = QString::fromStdString(GuiTestRoot()) + QStringLiteral("/recordings");
  QDir().mkpath(folder);
  for (const char* name : {"opx141spl_session_2023_03.qel", "rat12_day4_tetrodes.plx", "notes.txt"}) {
    QFile file(folder + QLatin1Char('/') + QString::fromLatin1(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(12345, 'x'));
  }
  QDir().mkpath(folder + QStringLiteral("/older sessions"));

  CDialogSizing::Install();
  QFileDialog dialog(nullptr, QStringLiteral("Open"), folder);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setViewMode(QFileDialog::Detail);
  dialog.resize(624, 412);
  // The columns are fitted again once the folder's entries have come in:
  // the test waits for the folder to have been read.
  auto* files = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(files, nullptr);
  bool loaded = false;
  QObject::connect(files, &QFileSystemModel::directoryLoaded, &dialog,
                   [&](const QString& path) { loaded = loaded || QDir(path) == QDir(folder); });
  dialog.show();
  QTreeView* list = nullptr;
  for (QTreeView* view : dialog.findChildren<QTreeView*>())
    if (view->isVisible() && view->header() && view->header()->count() >= 4)
      list = view;
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 4; }, kEventWaitMs))
      << "the file list showed the folder's four files";
  ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, kEventWaitMs)) << "the folder was never read whole";
  // What the show and the reading posted (a fit once the dialog is laid
  // out) is handled before the columns are measured: two rounds of events.
  for (int round = 0; round < 2; ++round) {
    bool reached = false;
    QTimer::singleShot(0, &dialog, [&reached] { reached = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return reached; }, kEventWaitMs));
  }

  const QHeaderView* header = list->header();
  const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
  int total = 0;
  for (int c = 0; c < header->count(); ++c) {
    if (header->isSectionHidden(c))
      continue;
    total += header->sectionSize(c);
    const QString title = list->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(title))
        << "the title \"" << title.toStdString() << "\" is cut";
    if (c == 0)
      continue;
    for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r) {
      const QString text = list->model()->index(r, c, list->rootIndex()).data().toString();
      EXPECT_GE(header->sectionSize(c), list->fontMetrics().horizontalAdvance(text) + margin)
          << title.toStdString() << ": \"" << text.toStdString() << "\" is cut";
    }
  }
  // Every column lies in view, and the names take what is left.
  EXPECT_LE(total, list->viewport()->width());
  EXPECT_GE(header->sectionSize(0), list->fontMetrics().horizontalAdvance(QStringLiteral("opx141spl_session_2023_03.qel")));
  dialog.grab().save(QString::fromStdString(GuiTestOutputDir() + "/file_dialog_columns.png"));
  dialog.reject();
}

} // namespace
