#pragma once
// "Graph Labels" and "How to Edit Labels": the labels of a graph window by
// their displayed text; the chosen one is then edited in its own sheet.
#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;

class CLabelsDlg : public QDialog {
public:
  // page: the page's labels ("How to Edit Labels"), else the model graph's.
  CLabelsDlg(bool page, const QStringList& labels, QWidget* parent = nullptr);

  // Row chosen on OK or by a double-click, -1 for none.
  int Selection() const { return m_Selection; }
  QListWidget* List() const { return m_List; }
  // "How to Edit Labels": the prompt above the list and the hint shown instead when there are no labels.
  QLabel* Prompt() const { return m_Prompt; }
  QLabel* NoLabelsHint() const { return m_NoLabels; }

  // Runs the dialog: the chosen row, -1 after OK without one, kCancelled
  // after Cancel.
  static constexpr int kCancelled = -2;
  static int Run(bool page, const QStringList& labels, QWidget* parent);

private:
  QListWidget* m_List = nullptr;
  QLabel* m_Prompt = nullptr;
  QLabel* m_NoLabels = nullptr;
  int m_Selection = -1;
};
