#pragma once
// "Graph Labels" and "How to Edit Labels": the labels of a graph window by
// their displayed text; the chosen one is then edited in its own sheet.
#include <QDialog>
#include <QStringList>

class QListWidget;

class CLabelsDlg : public QDialog {
public:
  // page: the page's labels ("How to Edit Labels"), else the model graph's.
  CLabelsDlg(bool page, const QStringList& labels, QWidget* parent = nullptr);

  // Row chosen on OK or by a double-click, -1 for none.
  int Selection() const { return m_Selection; }
  QListWidget* List() const { return m_List; }

  // Runs the dialog: the chosen row, -1 after OK without one, kCancelled
  // after Cancel.
  static constexpr int kCancelled = -2;
  static int Run(bool page, const QStringList& labels, QWidget* parent);

private:
  QListWidget* m_List = nullptr;
  int m_Selection = -1;
};
