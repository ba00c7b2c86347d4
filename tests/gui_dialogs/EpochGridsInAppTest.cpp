// The grids of epochs and intervals in the running program: "Edit Epochs"
// opened from the Parameters pane, the Epoch Counts page and "Create New
// Interval Variable", driven by clicks and keys sent to their windows.
#include "analyses/AnalysisTypes.h"
#include "tests/support/EventWait.h"
#include "analyses/ParameterNames.h"
#include "app/ControlGrid.h"
#include "app/MainFrame.h"
#include "block/Block.h"
#include "dialogs/AnalysisSheetDlg.h"
#include "dialogs/EpochsDlg.h"
#include "dialogs/FieldDialog.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "tests/support/RoomForSnapshots.h"
#include "tests/support/gui/StartedApp.h"
#include "views/graph/QelView.h"
#include "widgets/EpochGrid.h"
#include "widgets/grids/IntGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using Spans = std::vector<std::pair<double, double>>;

// Generous: a loaded machine may take long, a lost event never comes.
constexpr int kWaitMs = kEventWaitMs;

// The cell editor open on the grid, null when none is.
QLineEdit* OpenEditor(CDialogGrid* grid) {
  for (QLineEdit* edit : grid->viewport()->findChildren<QLineEdit*>())
    if (edit->isVisible())
      return edit;
  return nullptr;
}

// A click on a cell through the window the grid is on.
void ClickCell(CDialogGrid* grid, int row, int col) {
  const QModelIndex index = grid->model()->index(row - 1, col - 1);
  grid->scrollTo(index);
  QWidget* window = grid->window();
  const QPoint at = grid->viewport()->mapTo(window, grid->visualRect(index).center());
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
}

// A click on the cell the grid opened on, which is current already: the
// click starts the cell's editor (after the double-click time), and the
// test goes on once it is open, as a user waits to see it.
QLineEdit* ClickCurrentCellAndWaitForItsEditor(CDialogGrid* grid) {
  const QModelIndex current = grid->currentIndex();
  EXPECT_TRUE(current.isValid());
  if (!current.isValid())
    return nullptr;
  ClickCell(grid, current.row() + 1, current.column() + 1);
  EXPECT_TRUE(QTest::qWaitFor([grid] { return OpenEditor(grid) != nullptr; }, kWaitMs))
      << "the click on the current cell opened no editor";
  return OpenEditor(grid);
}

void Key(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  QTest::keyClick(window->windowHandle(), key, modifiers);
}

// Typed through the window as keys.
void Type(QWidget* window, const QString& text) {
  for (QChar c : text)
    QTest::keyClick(window->windowHandle(), c.toLatin1());
}

// Runs `act` once a modal window of type T is up (the dialog is modal, so
// the call that opens it returns only after it closed).
template <class T>
void WhenModal(const std::function<void(T&)>& act, int tries = 0) {
  QTimer::singleShot(tries ? 10 : 0, [act, tries] {
    if (auto* dlg = dynamic_cast<T*>(QApplication::activeModalWidget()); dlg && dlg->isVisible()) {
      act(*dlg);
      return;
    }
    if (tries * 10 > kWaitMs) {
      ADD_FAILURE() << "no " << typeid(T).name() << " came up";
      if (QWidget* other = QApplication::activeModalWidget())
        other->close();
      return;
    }
    WhenModal<T>(act, tries + 1);
  });
}

Spans SpansOf(const CPar* epochs, double frequency) {
  Spans spans;
  if (epochs)
    for (const CPar* e : epochs->m_SubValues)
      spans.emplace_back(e->m_Low / frequency, e->m_High / frequency);
  return spans;
}

class EpochGridsInAppTest : public StartedAppTest {
protected:
  void TearDown() override {
    CFieldDialog::s_OnShown = nullptr;
    StartedAppTest::TearDown();
  }
  // 10 s at 1 kHz, two neurons.
  CQelDoc* OpenRecording() {
    const std::string path = GuiTestRoot() + "/epochs.qel";
    {
      CQelDoc doc;
      doc.m_TimestampFrequency = 1000.0;
      for (int n = 0; n < 2; ++n) {
        auto* var = new CPar(n ? "n2" : "n1", 1000.0, 0);
        for (int32_t t = 50 * n; t < 10000; t += 100 + 50 * n)
          var->m_Timestamps.push_back(t);
        doc.m_Neurons.push_back(var);
      }
      doc.m_EndTick = 10000;
      doc.UpdateVariableLists(SELECT_NEURONS);
      EXPECT_EQ(doc.SaveToPath(path), 1);
    }
    m_App->MainFrame()->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_App->MainFrame(), kEventWaitMs));
    EXPECT_TRUE(m_App->OpenDocumentFile(path));
    return m_App->GetActiveDoc();
  }
  // An Epoch Counts window; `onPage` acts on the analysis sheet's epoch
  // grid (already shown) before OK.
  CQelView* OpenEpochCounts(CQelDoc* doc, const std::function<void(CAnalysisSheetDlg&, CEpochGrid*)>& onPage) {
    CAnalysisSheetDlg::SetRunHook([&onPage](CAnalysisSheetDlg& sheet) {
      WhenModal<CAnalysisSheetDlg>([&onPage](CAnalysisSheetDlg& shown) {
        auto* grid = shown.findChild<CEpochGrid*>();
        EXPECT_NE(grid, nullptr);
        if (grid)
          onPage(shown, grid);
        if (shown.isVisible())
          Key(&shown, Qt::Key_Return); // OK, the default button
        if (shown.isVisible())
          shown.reject();
      });
      return sheet.DoModal() ? 1 : 0;
    });
    m_App->SelectAnalysis(doc, AnalysisTypeNumber(AnalysisType::EpochCounts));
    CAnalysisSheetDlg::SetRunHook([](CAnalysisSheetDlg& sheet) {
      sheet.accept();
      return sheet.result() == QDialog::Accepted ? 1 : 0;
    });
    auto* view = dynamic_cast<CQelView*>(m_App->GetActiveView());
    if (view)
      AssumeRoomForSnapshots(*view->Block());
    return view;
  }
  CControlGrid* ParGrid() const { return m_App->m_pParGrid.data(); }
  // "Table..." of the Epochs row, clicked in the Parameters pane through the
  // main window; `act` works in "Edit Epochs" while it is up.
  void ClickEpochsTable(const std::function<void(CEpochsDlg&)>& act) {
    CControlGrid* grid = ParGrid();
    const int row = grid->FindParam("Epochs") + 1;
    ASSERT_GT(row, 0) << "the Parameters pane shows no Epochs row";
    const QModelIndex index = grid->CellIndex(row, 2);
    grid->scrollTo(index);
    QWidget* frame = m_App->MainFrame();
    const QPoint at = grid->viewport()->mapTo(frame, grid->visualRect(index).center());
    bool ran = false;
    WhenModal<CEpochsDlg>([&](CEpochsDlg& dlg) {
      ran = true;
      act(dlg);
      if (dlg.isVisible())
        dlg.reject();
    });
    QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(QTest::qWaitFor([&ran] { return ran; }, kWaitMs)) << "Edit Epochs did not open";
    // The window system gives the main window back its keys.
    QApplication::setActiveWindow(frame);
    QCoreApplication::processEvents();
  }
  static void SaveWindow(QWidget& window, const char* name) {
    window.grab().save(QString::fromStdString(GuiTestOutputDir() + "/" + name + ".png"));
  }
};

TEST_F(EpochGridsInAppTest, EditEpochsKeepsWhatTheGridHoldsAndF5UsesIt) {
  Start();
  CQelDoc* doc = OpenRecording();
  ASSERT_NE(doc, nullptr);
  CQelView* view = OpenEpochCounts(doc, [](CAnalysisSheetDlg&, CEpochGrid* grid) {
    grid->SetCellText(1, 1, "0");
    grid->SetCellText(1, 2, "1");
    grid->SetCellText(2, 1, "2");
    grid->SetCellText(2, 2, "3");
  });
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(SpansOf(view->Block()->FindParameter(ParamName::kEpochs), 1000.0), (Spans{{0, 1}, {2, 3}}));
  ASSERT_EQ(ParGrid()->Core().Element(), view->Block());

  // A third and fourth epoch pasted, a fifth typed; OK.
  ClickEpochsTable([](CEpochsDlg& dlg) {
    CEpochGrid* grid = dlg.Grid();
    QApplication::clipboard()->setText(QStringLiteral("4\t5\r\n6\t7\r\n"));
    ClickCell(grid, 3, 1);
    Key(&dlg, Qt::Key_V, Qt::ControlModifier);
    ClickCell(grid, 5, 1);
    Type(&dlg, QStringLiteral("8"));
    Key(&dlg, Qt::Key_Tab);
    Type(&dlg, QStringLiteral("9"));
    Key(&dlg, Qt::Key_Return);
    SaveWindow(dlg, "edit_epochs_five_typed");
    if (dlg.isVisible())
      QTest::mouseClick(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
  });
  const Spans five{{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}};
  // Reopened: the five epochs; Cancel.
  Spans shown;
  ClickEpochsTable([&shown](CEpochsDlg& dlg) {
    for (int row = 1; !dlg.Grid()->CellText(row, 1).isEmpty(); ++row)
      shown.emplace_back(dlg.Grid()->CellText(row, 1).toDouble(), dlg.Grid()->CellText(row, 2).toDouble());
    SaveWindow(dlg, "edit_epochs_reopened");
    Key(&dlg, Qt::Key_Escape);
  });
  EXPECT_EQ(shown, five);
  // F5 in the pane applies them: the page counts in five epochs.
  ParGrid()->setFocus();
  Key(m_App->MainFrame(), Qt::Key_F5);
  CBlock* block = view->Block();
  EXPECT_EQ(SpansOf(block->FindParameter(ParamName::kEpochs), 1000.0), five);
  EXPECT_TRUE(m_Shown.empty()) << m_Shown.front().text;
}

// What a user does in each of the three grids, through the window it is on:
// the click on the cell the dialog opened on starts that cell's editor;
// rows pasted there go into the grid from that cell down, rows the grid
// refuses leave the editor as it was, and one value pastes into the editor
// as text. Then OK. The numbers are base + 1 to base + 10 seconds, with
// base + 2.5 typed over the first end.
Spans Pasted(int base) {
  Spans spans;
  for (int i = 0; i < 5; ++i)
    spans.emplace_back(base + 2 * i + 1, base + 2 * i + 2);
  spans[0].second = base + 2.5;
  return spans;
}

void PasteIntoTheOpenEditor(QDialog& dlg, CDialogGrid* grid, int base, std::vector<std::string>& shown,
                            const char* picture) {
  QClipboard* clipboard = QApplication::clipboard();
  QLineEdit* editor = ClickCurrentCellAndWaitForItsEditor(grid);
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(grid->currentIndex(), grid->model()->index(0, 0));
  QString rows;
  for (int i = 1; i <= 10; i += 2)
    rows += QStringLiteral("%1\t%2\r\n").arg(base + i).arg(base + i + 1);
  clipboard->setText(rows);
  Key(&dlg, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(OpenEditor(grid), nullptr) << "the rows went into the editor";
  EXPECT_EQ(grid->CellText(1, 1), QString::number(base + 1));
  EXPECT_EQ(grid->CellText(1, 2), QString::number(base + 2));
  EXPECT_EQ(grid->CellText(5, 2), QString::number(base + 10));
  EXPECT_TRUE(shown.empty()) << shown.front();

  // Rows the grid refuses: the message, and the editor back as it was.
  editor = ClickCurrentCellAndWaitForItsEditor(grid);
  ASSERT_NE(editor, nullptr);
  const QString before = editor->text();
  clipboard->setText(QStringLiteral("11\t12\nx\ty\n"));
  Key(&dlg, Qt::Key_Insert, Qt::ShiftModifier);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "Row 2 of the pasted text is not two numbers (a start and an end in seconds): \"x y\".\n"
                          "Nothing was pasted.");
  shown.clear();
  EXPECT_TRUE(QTest::qWaitFor([grid] { return OpenEditor(grid) != nullptr; }, kWaitMs))
      << "the editor did not come back";
  if (QLineEdit* back = OpenEditor(grid)) {
    EXPECT_EQ(back->text(), before);
  }
  Key(&dlg, Qt::Key_Return);
  EXPECT_EQ(grid->CellText(1, 1), QString::number(base + 1));
  EXPECT_EQ(grid->CellText(2, 1), QString::number(base + 3));

  // One value, with the line break a copied cell ends with: into the editor.
  ClickCell(grid, 1, 2);
  editor = ClickCurrentCellAndWaitForItsEditor(grid);
  ASSERT_NE(editor, nullptr);
  Key(&dlg, Qt::Key_A, Qt::ControlModifier);
  const QString value = QString::number(base + 2.5);
  clipboard->setText(value + QStringLiteral("\r\n"));
  Key(&dlg, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(editor->text(), value);
  Key(&dlg, Qt::Key_Return);
  EXPECT_EQ(grid->CellText(1, 2), value);
  EXPECT_TRUE(shown.empty()) << shown.front();
  dlg.grab().save(QString::fromStdString(GuiTestOutputDir() + "/" + picture + ".png"));
  auto* buttons = dlg.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, {}, ok->mapTo(&dlg, ok->rect().center()));
}

TEST_F(EpochGridsInAppTest, RowsPastedIntoTheCurrentCellsEditorFillTheGrid) {
  Start();
  CQelDoc* doc = OpenRecording();
  ASSERT_NE(doc, nullptr);
  std::vector<std::string> shown;
  SetMessageBoxHook([&shown](int, const std::string& text) {
    shown.push_back(text);
    return kAnswerOk;
  });
  struct Case {
    const char* grid;
    int base;
    std::function<Spans(int base)> run;
  };
  CQelView* view = nullptr;
  const std::vector<Case> cases = {
      {"Create New Interval Variable", 0,
       [&](int base) {
         CFieldDialog::s_OnShown = [&, base](CFieldDialog& dlg) {
           PasteIntoTheOpenEditor(dlg, dlg.findChild<CIntGrid*>(), base, shown, "grid_paste_new_intervals");
           if (dlg.isVisible())
             dlg.reject();
         };
         Spans spans;
         if (doc->RunAddIntervalDialog() == 1) {
           const CPar* added = doc->m_Intervals.back();
           for (size_t i = 0; i < added->m_Timestamps.size() && i < added->m_Ends.size(); ++i)
             spans.emplace_back(added->m_Timestamps[i] / 1000.0, added->m_Ends[i] / 1000.0);
         }
         return spans;
       }},
      {"Epoch Counts page", 10,
       [&](int base) {
         view = OpenEpochCounts(doc, [&, base](CAnalysisSheetDlg& sheet, CEpochGrid* grid) {
           PasteIntoTheOpenEditor(sheet, grid, base, shown, "grid_paste_epoch_counts_page");
         });
         return view ? SpansOf(view->Block()->FindParameter(ParamName::kEpochs), 1000.0) : Spans();
       }},
      {"Edit Epochs", 20,
       [&](int base) {
         if (!view)
           return Spans();
         ClickEpochsTable([&, base](CEpochsDlg& dlg) {
           PasteIntoTheOpenEditor(dlg, dlg.Grid(), base, shown, "grid_paste_edit_epochs");
         });
         ParGrid()->setFocus();
         Key(m_App->MainFrame(), Qt::Key_F5);
         return SpansOf(view->Block()->FindParameter(ParamName::kEpochs), 1000.0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid);
    EXPECT_EQ(c.run(c.base), Pasted(c.base));
    EXPECT_TRUE(shown.empty()) << shown.front();
    shown.clear();
  }
}

// Rows pasted below an empty row are not read when the dialog's OK reads
// the grid: the message names the row that stopped the reading, and what
// was read before it is kept.
TEST_F(EpochGridsInAppTest, AnEmptyRowAbovePastedRowsIsNamedAtOk) {
  Start();
  CQelDoc* doc = OpenRecording();
  ASSERT_NE(doc, nullptr);
  std::vector<std::string> shown;
  SetMessageBoxHook([&shown](int, const std::string& text) {
    shown.push_back(text);
    return kAnswerOk;
  });
  // Two epochs, then rows pasted two below them.
  const auto pasteBelowAGap = [](QDialog& dlg, CDialogGrid* grid) {
    QApplication::clipboard()->setText(QStringLiteral("20\t21\r\n22\t23\r\n"));
    ClickCell(grid, 4, 1);
    Key(&dlg, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid->CellText(5, 2), QStringLiteral("23"));
    auto* buttons = dlg.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, {}, ok->mapTo(&dlg, ok->rect().center()));
  };
  const auto twoEpochs = [](CAnalysisSheetDlg&, CEpochGrid* grid) {
    for (int row = 1; row <= 2; ++row) {
      grid->SetCellText(row, 1, QString::number(2 * row - 2));
      grid->SetCellText(row, 2, QString::number(2 * row - 1));
    }
  };
  CQelView* view = OpenEpochCounts(doc, twoEpochs);
  ASSERT_NE(view, nullptr);
  const Spans two{{0, 1}, {2, 3}};
  ASSERT_EQ(SpansOf(view->Block()->FindParameter(ParamName::kEpochs), 1000.0), two);
  const std::string epochsMessage =
      "Row 3 is empty, so the rows below it are not read.\nOnly the first 2 epochs are saved.";
  struct Case {
    const char* grid;
    std::function<Spans()> run;
    Spans read;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"Edit Epochs",
       [&] {
         ClickEpochsTable([&](CEpochsDlg& dlg) { pasteBelowAGap(dlg, dlg.Grid()); });
         ParGrid()->setFocus();
         Key(m_App->MainFrame(), Qt::Key_F5);
         return SpansOf(view->Block()->FindParameter(ParamName::kEpochs), 1000.0);
       },
       two, epochsMessage},
      {"Epoch Counts page",
       [&] {
         CQelView* opened = OpenEpochCounts(doc, [&](CAnalysisSheetDlg& sheet, CEpochGrid* grid) {
           twoEpochs(sheet, grid);
           pasteBelowAGap(sheet, grid);
         });
         return opened ? SpansOf(opened->Block()->FindParameter(ParamName::kEpochs), 1000.0) : Spans();
       },
       two, epochsMessage},
      {"Create New Interval Variable",
       [&] {
         CFieldDialog::s_OnShown = [&](CFieldDialog& dlg) {
           auto* grid = dlg.findChild<CIntGrid*>();
           ASSERT_NE(grid, nullptr);
           grid->SetCellText(2, 1, QStringLiteral("12"));
           grid->SetCellText(2, 2, QStringLiteral("13"));
           pasteBelowAGap(dlg, grid);
           if (dlg.isVisible())
             dlg.reject();
         };
         Spans spans;
         if (doc->RunAddIntervalDialog() == 1) {
           const CPar* added = doc->m_Intervals.back();
           for (size_t i = 0; i < added->m_Timestamps.size() && i < added->m_Ends.size(); ++i)
             spans.emplace_back(added->m_Timestamps[i] / 1000.0, added->m_Ends[i] / 1000.0);
         }
         return spans;
       },
       {{0, 10}, {12, 13}},
       "Row 3 is empty, so the rows below it are not read.\nOnly the first 2 intervals are saved."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid);
    shown.clear();
    EXPECT_EQ(c.run(), c.read);
    ASSERT_EQ(shown.size(), 1u) << "one message, naming the empty row";
    EXPECT_EQ(shown.front(), c.message);
  }
}

// After "Edit Epochs" closes, however it closes, the main window has the
// keys again with the window that was in front, and F5 pressed next (to
// the window that has the keys, as a keyboard's are) recalculates the page.
// The dialog and its message wait until they have the keys themselves, as
// a user does before typing into them.
TEST_F(EpochGridsInAppTest, AfterEditEpochsTheMainWindowHasTheKeysAndF5ReachesThePage) {
  Start();
  CQelDoc* doc = OpenRecording();
  ASSERT_NE(doc, nullptr);
  CQelView* view = OpenEpochCounts(doc, [](CAnalysisSheetDlg&, CEpochGrid* grid) {
    for (int row = 1; row <= 2; ++row) {
      grid->SetCellText(row, 1, QString::number(2 * row - 2));
      grid->SetCellText(row, 2, QString::number(2 * row - 1));
    }
  });
  ASSERT_NE(view, nullptr);
  CMainFrame* frame = m_App->MainFrame();
  QMdiSubWindow* inFront = frame->MdiArea()->activeSubWindow();
  ASSERT_NE(inFront, nullptr);
  ASSERT_TRUE(inFront->isAncestorOf(view));
  // Real boxes, answered with their keys.
  SetMessageBoxHook({});
  const auto hasTheKeys = [](QWidget& window) {
    EXPECT_TRUE(QTest::qWaitFor([&window] { return QGuiApplication::focusWindow() == window.windowHandle(); }, kWaitMs))
        << "the window never had the keys";
  };
  const auto clickOk = [](QDialog& dlg) {
    QPushButton* ok = dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, {}, ok->mapTo(&dlg, ok->rect().center()));
  };
  const auto paste = [](CEpochsDlg& dlg, int row, const QString& rows) {
    QApplication::clipboard()->setText(rows);
    ClickCell(dlg.Grid(), row, 1);
    Key(&dlg, Qt::Key_V, Qt::ControlModifier);
  };
  struct Case {
    const char* road;
    std::function<void(CEpochsDlg&)> close;
    std::string message;
    Spans applied;
  };
  const Spans three{{0, 1}, {2, 3}, {4, 5}};
  QString said;
  QString statusWhileBoxWaits;
  const std::vector<Case> cases = {
      {"OK, then the empty row's message",
       [&](CEpochsDlg& dlg) {
         paste(dlg, 3, QStringLiteral("4\t5\r\n"));
         paste(dlg, 5, QStringLiteral("20\t21\r\n"));
         WhenModal<QMessageBox>([&](QMessageBox& box) {
           hasTheKeys(box);
           said = box.text();
           // As the status bar shows it when the idle panes have had their turn.
           m_App->MainFrame()->UpdateStatusPanes();
           statusWhileBoxWaits = m_App->MainFrame()->statusBar()->currentMessage();
           Key(&box, Qt::Key_Return);
         });
         clickOk(dlg);
       },
       "Row 4 is empty, so the rows below it are not read.\nOnly the first 3 epochs are saved.", three},
      {"OK",
       [&](CEpochsDlg& dlg) {
         paste(dlg, 3, QStringLiteral("4\t5\r\n"));
         clickOk(dlg);
       },
       "", three},
      {"Esc", [&](CEpochsDlg& dlg) { Key(&dlg, Qt::Key_Escape); }, "", three},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    CControlGrid* grid = ParGrid();
    const int row = grid->FindParam("Epochs") + 1;
    ASSERT_GT(row, 0);
    const QModelIndex index = grid->CellIndex(row, 2);
    grid->scrollTo(index);
    const QPoint at = grid->viewport()->mapTo(frame, grid->visualRect(index).center());
    said.clear();
    bool ran = false;
    WhenModal<CEpochsDlg>([&](CEpochsDlg& dlg) {
      ran = true;
      hasTheKeys(dlg);
      c.close(dlg);
      if (dlg.isVisible())
        dlg.reject();
    });
    QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&ran] { return ran && !QApplication::activeModalWidget(); }, kWaitMs))
        << "Edit Epochs did not open and close";
    // What the closing asked of the window system has been answered.
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
    EXPECT_EQ(said.toStdString(), c.message);
    if (!c.message.empty()) {
      // The box of the dialog, not of a calculation, says in the status that it waits.
      EXPECT_EQ(statusWhileBoxWaits.toStdString(), "Velmora waits for an answer in the box.");
      frame->UpdateStatusPanes();
      EXPECT_EQ(frame->statusBar()->currentMessage().toStdString(), "Ready");
    }
    EXPECT_EQ(QApplication::activeWindow(), frame) << "the main window has not the keys";
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), inFront);
    frame->grab().save(QString::fromStdString(GuiTestOutputDir() + "/after_edit_epochs_" +
                                              std::to_string(&c - cases.data()) + ".png"));
    // F5, to the window that has the keys.
    const std::vector<CPar*> before = view->Block()->m_Results;
    QWindow* keys = QGuiApplication::focusWindow();
    ASSERT_NE(keys, nullptr) << "no window has the keys: F5 goes nowhere";
    QTest::keyClick(keys, Qt::Key_F5);
    EXPECT_NE(view->Block()->m_Results, before) << "F5 did not recalculate the page";
    EXPECT_EQ(SpansOf(view->Block()->FindParameter(ParamName::kEpochs), 1000.0), c.applied);
  }
}

} // namespace
