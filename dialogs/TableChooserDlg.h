#pragma once
// "Select Interval Filters" (CFilterSelDlg) and "Reference Events List"
// (CRefSelDlg): the variables of a table parameter chosen with two lists.
// The parameter's entries change only on OK.
#include <QDialog>

#include <vector>

#include "models/VarChooser.h"

class CChooserLists;
class CPar;
class IDocData;
class QPushButton;

class CTableChooserDlg : public QDialog {
public:
  CChooserLists* Lists() const { return m_Lists; }
  CVarChooser& Chooser() { return m_Chooser; }
  // OK: the table's entries from the Selected list.
  void accept() override;

protected:
  CTableChooserDlg(const char* caption, CPar& table, IDocData* doc, std::vector<CPar*> vars, QWidget* parent);
  void Layout(QPushButton* extra);

  CPar& m_Table;
  IDocData* m_pDoc;
  std::vector<CPar*> m_Vars;
  CVarChooser m_Chooser;
  CChooserLists* m_Lists = nullptr;
};

class CFilterSelDlg : public CTableChooserDlg {
public:
  CFilterSelDlg(CPar& filters, IDocData* doc, QWidget* parent = nullptr);
  static int Run(CPar& filters, IDocData* doc, QWidget* parent);
};

class CRefSelDlg : public CTableChooserDlg {
public:
  // selection: the variables "Add All Variables Selected for Analysis" takes
  // (the graph view's list, else the document's selection).
  CRefSelDlg(CPar& references, IDocData* doc, std::vector<CPar*> selection, QWidget* parent = nullptr);
  static int Run(CPar& references, IDocData* doc, std::vector<CPar*> selection, QWidget* parent);
  QPushButton* AddSelectionButton() const { return m_AddSelection; }

private:
  std::vector<CPar*> m_Selection;
  QPushButton* m_AddSelection = nullptr;
};
