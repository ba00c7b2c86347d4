#include "models/gui/AnalysisPageWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <map>
#include <string>
#include <utility>

#include "block/AnalysisSheet.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "models/gui/EpochGrid.h"
#include "platform/Helpers.h"

namespace {

// Pages with more rows than this are laid out in two columns.
constexpr int kRowsPerColumn = 12;

QString Q(const std::string& text) { return QString::fromStdString(text); }

bool TakesLabel(PageControl control)
{
  return control == PageControl::Edit || control == PageControl::Combo || control == PageControl::LineStyle ||
         control == PageControl::RegularityLine || control == PageControl::Variables;
}

CDdxRange RangeOf(const PageField& f) { return f.ranged ? DdxRange(f.lo, f.hi) : CDdxRange{}; }

} // namespace

CAnalysisPageWidget::CAnalysisPageWidget(CAnalysisSheet& sheet, int page, DialogRunner runner, QWidget* parent)
    : CPropertyPage(QString::fromUtf8(sheet.GetPage(page).desc->caption), parent), m_Sheet(sheet), m_Page(page),
      m_Runner(std::move(runner))
{
  const CAnalysisSheet::Page& p = sheet.GetPage(page);
  setObjectName(p.desc->className);
  m_Controls.resize(p.desc->fields.size());
  auto* outer = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  outer->addLayout(grid);
  // A group box takes one row of the page, its fields one row each inside it.
  std::map<std::string, std::pair<QGridLayout*, int>> groups;
  int shown = 0;
  for (const PageField& f : p.desc->fields)
    if (f.control != PageControl::Hidden && (!f.group || groups.try_emplace(f.group).second))
      ++shown;
  groups.clear();
  const int perColumn = shown > kRowsPerColumn ? (shown + 1) / 2 : shown;
  int row = 0;
  int column = 0;
  for (size_t i = 0; i < p.desc->fields.size(); ++i) {
    Control& c = m_Controls[i];
    QWidget* w = MakeControl(static_cast<int>(i), c);
    if (!w)
      continue;
    QGridLayout* into = grid;
    int at = row;
    int col = column;
    if (const char* group = p.desc->fields[i].group) {
      auto [entry, first] = groups.try_emplace(group, nullptr, 0);
      if (first) {
        if (row == perColumn) {
          row = 0;
          column += 2;
        }
        auto* box = new QGroupBox(QString::fromUtf8(group), this);
        entry->second.first = new QGridLayout(box);
        grid->addWidget(box, row++, column, 1, 2);
      }
      into = entry->second.first;
      at = entry->second.second++;
      col = 0;
    } else {
      if (row == perColumn) {
        row = 0;
        column += 2;
      }
      at = row++;
      col = column;
    }
    if (c.label) {
      into->addWidget(c.label, at, col);
      into->addWidget(w, at, col + 1);
    } else {
      into->addWidget(w, at, col, 1, 2);
    }
  }
  if (p.desc->rules & kRuleStandardBoxes) {
    m_NewWindow = BindCheck(new QCheckBox(QStringLiteral("Show analysis in a new window"), this),
                            &sheet.m_ShowInNewWindow);
    m_SaveDefault = BindCheck(new QCheckBox(QStringLiteral("Save these parameter values as default"), this),
                              &sheet.m_SaveDefault);
    m_NewWindow->setObjectName("Show analysis in a new window");
    m_SaveDefault->setObjectName("Save these parameter values as default");
    outer->addWidget(m_NewWindow);
    outer->addWidget(m_SaveDefault);
  }
  outer->addStretch(1);
}

QWidget* CAnalysisPageWidget::MakeControl(int field, Control& c)
{
  const PageField& f = m_Sheet.Field(m_Page, field);
  SheetFieldValue& v = m_Sheet.Value(m_Page, field);
  const QString label = QString::fromUtf8(f.label);
  const char* name = m_Sheet.FieldName(m_Page, field);
  switch (f.control) {
  case PageControl::Hidden: return nullptr;
  case PageControl::Edit:
    if (f.kind == ValueKind::D)
      c.widget = BindNumber(new QLineEdit(this), &v.d, RangeOf(f));
    else if (f.kind == ValueKind::S)
      c.widget = BindText(new QLineEdit(this), &v.s);
    else
      c.widget = BindInteger(new QLineEdit(this), &v.i, RangeOf(f));
    break;
  case PageControl::Radio: {
    auto* box = new QGroupBox(label, this);
    auto* layout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    int id = 0;
    for (const std::string& choice : m_Sheet.Choices(m_Page, field)) {
      auto* button = new QRadioButton(Q(choice), box);
      group->addButton(button, id++);
      layout->addWidget(button);
    }
    BindRadio(group, &v.i);
    connect(group, &QButtonGroup::idClicked, this, [this, field](int id) { OnChoice(field, id); });
    c.widget = box;
    break;
  }
  case PageControl::Combo:
  case PageControl::LineStyle:
  case PageControl::RegularityLine:
  case PageControl::Variables: {
    auto* combo = new QComboBox(this);
    for (const std::string& choice : m_Sheet.Choices(m_Page, field))
      combo->addItem(Q(choice));
    BindChoice(combo, &v.i);
    connect(combo, &QComboBox::activated, this, [this, field](int index) { OnChoice(field, index); });
    c.widget = combo;
    break;
  }
  case PageControl::Check: {
    auto* check = BindCheck(new QCheckBox(label, this), &v.i);
    connect(check, &QCheckBox::clicked, this, [this, field](bool on) { OnChoice(field, on ? 1 : 0); });
    c.widget = check;
    break;
  }
  case PageControl::BinFlags: {
    auto* box = new QGroupBox(label, this);
    auto* layout = new QVBoxLayout(box);
    int k = 0;
    for (const std::string& choice : m_Sheet.Choices(m_Page, field)) {
      if (k == 3)
        break;
      auto* check = BindCheck(new QCheckBox(Q(choice), box), &v.flags[k++]);
      check->setObjectName(Q(choice));
      layout->addWidget(check);
    }
    c.widget = box;
    break;
  }
  case PageControl::Button: {
    auto* button = new QPushButton(label, this);
    const std::string dialog = f.dialog ? f.dialog : "";
    connect(button, &QPushButton::clicked, this, [this, dialog] {
      ReadBack();
      if (m_Runner)
        m_Runner(*this, dialog);
      Refresh();
    });
    c.widget = button;
    break;
  }
  case PageControl::Note: {
    auto* note = new QLabel(label, this);
    note->setWordWrap(true);
    c.widget = note;
    break;
  }
  case PageControl::EpochTable: {
    c.epochs = new CEpochGrid(this);
    auto* box = new QGroupBox(label, this);
    (new QVBoxLayout(box))->addWidget(c.epochs);
    c.widget = box;
    break;
  }
  }
  c.widget->setObjectName(name ? QString::fromUtf8(name) : label);
  if (TakesLabel(f.control) && *f.label) {
    c.label = new QLabel(label, this);
    c.label->setBuddy(c.widget);
  }
  return c.widget;
}

QWidget* CAnalysisPageWidget::FieldWidget(int field) const
{
  if (field < 0 || field >= static_cast<int>(m_Controls.size()))
    return nullptr;
  return m_Controls[static_cast<size_t>(field)].widget;
}

QWidget* CAnalysisPageWidget::FieldWidget(const char* name) const { return FieldWidget(m_Sheet.FindField(m_Page, name)); }

void CAnalysisPageWidget::OnInitDialog()
{
  for (Control& c : m_Controls)
    if (c.epochs)
      if (const CPar* par = m_Sheet.GetObject("Epochs"))
        c.epochs->Load(*par, m_Sheet.GetDocument() ? m_Sheet.GetDocument()->GetTimestampFrequency() : 1.0);
  ApplyStates();
}

void CAnalysisPageWidget::ApplyStates()
{
  for (size_t i = 0; i < m_Controls.size(); ++i) {
    Control& c = m_Controls[i];
    if (!c.widget)
      continue;
    const SheetFieldValue& v = m_Sheet.Value(m_Page, static_cast<int>(i));
    c.widget->setEnabled(v.enabled);
    c.widget->setVisible(v.visible);
    if (c.label) {
      c.label->setEnabled(v.enabled);
      c.label->setVisible(v.visible);
    }
  }
  if (m_NewWindow) {
    m_NewWindow->setEnabled(m_Sheet.m_NewWindowEnabled);
    m_SaveDefault->setEnabled(m_Sheet.m_SaveDefaultEnabled);
  }
}

void CAnalysisPageWidget::Refresh()
{
  UpdateData(false);
  ApplyStates();
}

void CAnalysisPageWidget::StoreEpochs(bool report)
{
  for (const Control& c : m_Controls) {
    CPar* epochs = m_Sheet.GetObject("Epochs");
    if (!c.epochs || !epochs)
      continue;
    // The grid reports a bad cell and keeps the rows before it.
    const std::string bad = c.epochs->Write(*epochs);
    if (report && !bad.empty())
      ShowMessage("%s", bad.c_str());
  }
}

bool CAnalysisPageWidget::OnKillActive()
{
  if (!UpdateData(true))
    return false;
  StoreEpochs(!m_ReadingBack);
  return true;
}

void CAnalysisPageWidget::ReadBack()
{
  m_ReadingBack = true;
  ValidateQuietly();
  m_ReadingBack = false;
}

void CAnalysisPageWidget::OnChoice(int field, int value)
{
  // The page reads its controls back first (a refused text keeps its old
  // value), then the rule runs and the page shows the result.
  ReadBack();
  m_Sheet.Value(m_Page, field).i = value;
  m_Sheet.OnFieldChanged(m_Page, field);
  Refresh();
}
