#pragma once
// "Page Setup": the header and footer texts of printed graph pages, where
// they sit, and the page orientation.
#include <QDialog>

struct CAppOptions;
class QDoubleSpinBox;
class QLineEdit;
class QRadioButton;

class CPageSetupDlg : public QDialog {
public:
  CPageSetupDlg(const CAppOptions& options, int orientation, QWidget* parent = nullptr);

  // The edited values into options; the orientation (1 portrait, 2 landscape).
  void Store(CAppOptions& options, int& orientation) const;
  QLineEdit* Text(int i) const { return m_Texts[i]; }
  QRadioButton* LandscapeButton() const { return m_Landscape; }

  static bool Run(CAppOptions& options, int& orientation, QWidget* parent);

private:
  QLineEdit* m_Texts[6] = {};
  QDoubleSpinBox* m_HeaderLoc = nullptr;
  QDoubleSpinBox* m_FooterLoc = nullptr;
  QRadioButton* m_Portrait = nullptr;
  QRadioButton* m_Landscape = nullptr;
};
