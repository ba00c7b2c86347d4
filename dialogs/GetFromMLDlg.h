#pragma once
#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QListWidget;

// "Get Timestamp Variables from Matlab": which workspace vectors become
// neurons or events.
class CGetFromML : public QDialog {
  Q_OBJECT
public:
  CGetFromML(const std::vector<std::string>& names, QWidget* parent = nullptr);

  // 0 the list of neurons, 1 the list of events.
  int m_Target = 0;
  std::vector<std::string> m_NamesOffered;
  // Filled by OK: the selected names in list order.
  std::vector<std::string> m_NamesChosen;

  int exec() override;
  void accept() override;

  QListWidget* NameList() const { return m_List; }
  QComboBox* TargetBox() const { return m_TargetBox; }

private:
  QListWidget* m_List = nullptr;
  QComboBox* m_TargetBox = nullptr;
};
