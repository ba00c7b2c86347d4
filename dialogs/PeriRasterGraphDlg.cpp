/*
 * Builds a property page for the raster lines, the graph style, the line and the filled area, and
 * ties its controls to fields of a CGraphPropData that the caller owns. The constructor passes
 * each input with the address of its field to a Bind call, so nothing here copies values by hand.
 * UpdateEnabled greys the tick-height and row-limit edits, first from the fields in OnInitDialog
 * and later from the check boxes on a click.
 */
#include "dialogs/PeriRasterGraphDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// The page keeps a reference to data and hands out pointers into it, so the object must outlive
// the page and must not move while the page exists.
CPeriRasterGraphDlg::CPeriRasterGraphDlg(CGraphPropData& data, QWidget* parent)
    : CPropertyPage(QStringLiteral("Graph"), parent), m_Data(data)
{
  setObjectName("CPeriRasterGraphDlg");
  auto* outer = new QVBoxLayout(this);
  auto* raster = new QGroupBox(QStringLiteral("Perievent Raster"), this);
  auto* r = new QGridLayout(raster);
  r->addWidget(new QLabel(QStringLiteral("Thickness (points):"), raster), 0, 0);
  m_RasterThickness = BindNumber(new QLineEdit(raster), &data.raster.thickness);
  r->addWidget(m_RasterThickness, 0, 1);
  r->addWidget(new QLabel(QStringLiteral("Color:"), raster), 1, 0);
  m_RasterColor = BindColor(new CColorButton(1, raster), &data.raster.color);
  r->addWidget(m_RasterColor, 1, 1);
  m_CustomTick = BindCheck(new QCheckBox(QStringLiteral("Use custom tick height (points):"), raster),
                           &data.rasterCustomTick);
  r->addWidget(m_CustomTick, 2, 0);
  m_TickHeight = BindNumber(new QLineEdit(raster), &data.rasterTickHeight);
  r->addWidget(m_TickHeight, 2, 1);
  m_LimitRows = BindCheck(new QCheckBox(QStringLiteral("Limit the number of horiz. rasters:"), raster),
                          &data.rasterLimitRows);
  r->addWidget(m_LimitRows, 3, 0);
  m_MaxRows = BindInteger(new QLineEdit(raster), &data.rasterMaxRows);
  r->addWidget(m_MaxRows, 3, 1);
  outer->addWidget(raster);

  auto* styleRow = new QGridLayout;
  styleRow->addWidget(new QLabel(QStringLiteral("Graph Style:"), this), 0, 0);
  m_Style = new QComboBox(this);
  // The combo indexes follow this order, from 0 for Polyline to 3 for Histogram; inserting or
  // moving a name shifts the index of those after it.
  m_Style->addItems({QStringLiteral("Polyline"), QStringLiteral("Vertical Lines"), QStringLiteral("Bars"),
                     QStringLiteral("Histogram")});
  BindChoice(m_Style, &data.graphStyle);
  styleRow->addWidget(m_Style, 0, 1);
  outer->addLayout(styleRow);
  auto* line = new QGroupBox(QStringLiteral("Line"), this);
  auto* l = new QGridLayout(line);
  l->addWidget(new QLabel(QStringLiteral("Thickness (points):"), line), 0, 0);
  m_LineThickness = BindNumber(new QLineEdit(line), &data.line.thickness);
  l->addWidget(m_LineThickness, 0, 1);
  l->addWidget(new QLabel(QStringLiteral("Color:"), line), 1, 0);
  m_LineColor = BindColor(new CColorButton(2, line), &data.line.color);
  l->addWidget(m_LineColor, 1, 1);
  outer->addWidget(line);
  auto* area = new QGroupBox(QStringLiteral("Area"), this);
  auto* a = new QGridLayout(area);
  m_Fill = BindCheck(new QCheckBox(QStringLiteral("Fill Area under graph"), area), &data.fillUnder);
  a->addWidget(m_Fill, 0, 0, 1, 2);
  a->addWidget(new QLabel(QStringLiteral("Color:"), area), 1, 0);
  m_FillColor = BindColor(new CColorButton(3, area), &data.fillColor);
  a->addWidget(m_FillColor, 1, 1);
  outer->addWidget(area);
  outer->addStretch(1);
  // QCheckBox emits clicked for the user's action but not for setChecked, so a box filled by code
  // does not run this; OnInitDialog covers the starting state.
  for (QCheckBox* box : {m_CustomTick, m_LimitRows})
    connect(box, &QCheckBox::clicked, this, [this] { UpdateEnabled(false); });
}

void CPeriRasterGraphDlg::OnInitDialog() { UpdateEnabled(true); }

// With fromFields true the state comes from the data, which does not depend on the boxes being
// filled yet. After a click the box is the newer source, as nothing here has stored it in the
// field, so false reads the box.
void CPeriRasterGraphDlg::UpdateEnabled(bool fromFields)
{
  m_TickHeight->setEnabled(fromFields ? m_Data.rasterCustomTick != 0 : m_CustomTick->isChecked());
  m_MaxRows->setEnabled(fromFields ? m_Data.rasterLimitRows != 0 : m_LimitRows->isChecked());
}
