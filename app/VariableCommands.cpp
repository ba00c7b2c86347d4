#include "app/VariableCommands.h"

#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "dialogs/MkExtrDlg.h"
#include "dialogs/OpDlg.h"
#include "dialogs/SelVarsDlg.h"
#include "document/DocHost.h"
#include "views/data/DataChildFrame.h"
#include "views/data/SheetView.h"

namespace {

QWidget* DialogParent() {
  CQelApp* app = CQelApp::Get();
  return app ? app->MainFrame() : nullptr;
}

// The view whose variables Select Variables edits: the sheet in front of a
// data window, the window's own view otherwise.
QWidget* SelectionView() {
  CQelApp* app = CQelApp::Get();
  QWidget* view = app && app->MainFrame() ? app->MainFrame()->ActiveView() : nullptr;
  if (auto* tabs = qobject_cast<CDataTabWnd*>(view))
    return tabs->CurrentSheet();
  return view;
}

} // namespace

void InstallVariableCommands(CQelApp&) {
  // The runners find the application when they run: they outlive it.
  SetVariableDialogRunner(DocVariableDialog::Operations,
                          [](CQelDoc* doc) {
                            CQelApp* app = CQelApp::Get();
                            return RunOperationsDialog(doc, DialogParent(), app ? &app->Shell() : nullptr);
                          });
  SetVariableDialogRunner(DocVariableDialog::ExtractMarkerEvents,
                          [](CQelDoc* doc) { return RunMarkerExtractDialog(doc, DialogParent()); });
  SetVariableDialogRunner(DocVariableDialog::SelectVariables, [](CQelDoc* doc) {
    CQelApp* app = CQelApp::Get();
    return RunSelectVariablesDialog(doc, SelectionView(), app ? &app->Shell() : nullptr, DialogParent());
  });
}
