#pragma once
// "Histogram Peak Analysis": how the perievent page finds the background of
// its peak and trough analysis. Edits copies; the page takes them on OK.
#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLineEdit;

struct CHistPeakData {
  int background = 0; // 0 bins outside peak and trough, 1 shoulders
  int peakWidth = 2;  // entry index: 2k + 1 bins
  double leftShoulder = -0.05;
  double rightShoulder = 0.05;
};

class CHistPeakDlg : public QDialog {
public:
  explicit CHistPeakDlg(const CHistPeakData& data, QWidget* parent = nullptr);
  const CHistPeakData& Data() const { return m_Data; }
  void accept() override;
  QLineEdit* LeftEdit() const { return m_Left; }
  QLineEdit* RightEdit() const { return m_Right; }
  QComboBox* WidthList() const { return m_Width; }
  QButtonGroup* Method() const { return m_Method; }
  // 1 after OK with data changed, 0 after Cancel with data untouched.
  static int Run(CHistPeakData& data, QWidget* parent);

private:
  void UpdateEnabled();

  CHistPeakData m_Data;
  QButtonGroup* m_Method = nullptr;
  QComboBox* m_Width = nullptr;
  QLineEdit* m_Left = nullptr;
  QLineEdit* m_Right = nullptr;
};
