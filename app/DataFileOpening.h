#pragma once
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>

class CQelApp;
class CQelDoc;
class QMenu;

// Opening and importing data files in the application: the readers join
// the document, the Plexon options and the "File Type Unknown" question
// come from the application, File > Import Data gets its commands, and a
// document that opens is shown. Until the data window exists, an opened
// document is shown as a list of its variables.
void InstallDataFileOpening(CQelApp& app);

// The file dialog of the Import Data commands (caption, filter); an empty
// path cancels. Tests replace it; an empty function restores the dialog.
using ImportPathAsker = std::function<std::string(const std::string& caption, const std::string& filter)>;
void SetImportPathAsker(ImportPathAsker asker);

// An Import Data command: asks for the path, leaves the command's code
// pending for the document's open operation and opens the path.
bool RunImportCommand(CQelApp& app, int pendingType, const std::string& caption, const std::string& filter);

// The variables of an opened document, one row each; owns the document.
class CDocVariablesView : public QTreeWidget {
  Q_OBJECT
public:
  explicit CDocVariablesView(std::unique_ptr<CQelDoc> doc, QWidget* parent = nullptr);
  ~CDocVariablesView() override;
  CQelDoc* Document() const { return m_Doc.get(); }

private:
  std::unique_ptr<CQelDoc> m_Doc;
};
