#pragma once
// "Page Setup": the header and footer texts of printed graph pages, where
// they sit, and the page orientation.
#include <QDialog>

#include <functional>

struct CAppOptions;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CMPageSetup : public QDialog {
public:
  CMPageSetup(const CAppOptions& options, int orientation, QWidget* parent = nullptr);

  // The edited values into options; the orientation (1 portrait, 2 landscape).
  void Store(CAppOptions& options, int& orientation) const;
  QLineEdit* Text(int i) const { return m_Texts[i]; }
  QLineEdit* HeaderLocation() const { return m_HeaderLoc; }
  QLineEdit* FooterLocation() const { return m_FooterLoc; }
  // OK refuses a location that is not a number, with the focus in its edit.
  void accept() override;
  QRadioButton* LandscapeButton() const { return m_Landscape; }

  static bool Run(CAppOptions& options, int& orientation, QWidget* parent);

  // "Page Orientation and Other Page Options ...": the system page set-up;
  // its orientation comes back into the dialog.
  void OnPageOptions();
  // "Multipage Printing...": the active graph window's block properties.
  void OnMultipagePrinting();
  QPushButton* MultipageButton() const { return m_Multipage; }
  // The application answers whether the active window is a graph window
  // (run false) and opens its block properties (run true).
  static std::function<bool(bool run)> s_MultipagePrinting;

private:
  bool ReadLocations(double& header, double& footer);

  QLineEdit* m_Texts[6] = {};
  QLineEdit* m_HeaderLoc = nullptr;
  QLineEdit* m_FooterLoc = nullptr;
  QRadioButton* m_Portrait = nullptr;
  QRadioButton* m_Landscape = nullptr;
  QPushButton* m_Multipage = nullptr;
};
