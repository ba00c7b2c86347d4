#pragma once
// The grid of an epoch list: "Epoch", start and end in seconds, ten empty
// rows to type more. Used by the epoch-count page and "Edit Epochs".
#include <QTableWidget>

#include <string>

class CPar;

class CEpochGrid : public QTableWidget {
public:
  explicit CEpochGrid(QWidget* parent = nullptr);
  void Load(const CPar& epochs, double frequency);
  // Replaces the list's entries by one "epoch" per row up to the first bad
  // cell; returns the message about that cell ("" when none).
  std::string Write(CPar& epochs) const;

private:
  double m_Frequency = 1.0;
};
