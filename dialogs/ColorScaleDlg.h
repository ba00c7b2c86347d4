#pragma once
// "Color Scale Properties": how matrix graphs find the ends of their colour
// scale (per graph, common to the window, or fixed).
#include <QDialog>

#include "block/BlockHost.h"

class QComboBox;
class QLineEdit;

class CColorScaleDlg : public QDialog {
public:
  explicit CColorScaleDlg(const CColorScaleData& data, QWidget* parent = nullptr);
  void accept() override;
  const CColorScaleData& Data() const { return m_Data; }
  QComboBox* MinType() const { return m_MinType; }
  QComboBox* MaxType() const { return m_MaxType; }
  QLineEdit* FixedMin() const { return m_FixedMin; }
  QLineEdit* FixedMax() const { return m_FixedMax; }

private:
  CColorScaleData m_Data;
  QComboBox* m_MinType;
  QComboBox* m_MaxType;
  QLineEdit* m_FixedMin;
  QLineEdit* m_FixedMax;
};
