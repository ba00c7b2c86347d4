/*
 * Builds a property page from a table of field descriptions and keeps its controls in step with
 * the sheet model. The constructor makes one control per visible field and binds most of them to
 * the address of their model value. A user's choice then goes round in a fixed order: controls to
 * model, the page's rule, model back to controls. The epoch grid is not bound; it is loaded when
 * the dialog starts and written back when the page's values are taken.
 */
#include "widgets/AnalysisPageWidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <map>
#include <string>
#include <utility>

#include "analyses/ParameterNames.h"
#include "block/AnalysisSheet.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Helpers.h"
#include "widgets/EpochGrid.h"

namespace {

// Pages with more rows than this are laid out in two columns.
constexpr int kRowsPerColumn = 12;

QString Q(const std::string& text) { return QString::fromStdString(text); }

bool TakesLabel(PageControl control)
{
  return control == PageControl::Edit || control == PageControl::Combo || control == PageControl::LineStyle ||
         control == PageControl::RegularityLine || control == PageControl::Variables;
}

// A field without limits gets a default range object, and its lo and hi are ignored.
CDdxRange RangeOf(const PageField& f) { return f.ranged ? DdxRange(f.lo, f.hi) : CDdxRange{}; }

} // namespace

CAnalysisPageWidget::CAnalysisPageWidget(CAnalysisSheet& sheet, int page, DialogRunner runner, QWidget* parent)
    : CPropertyPage(QString::fromUtf8(sheet.GetPage(page).desc->caption), parent), m_Sheet(sheet), m_Page(page),
      m_Runner(std::move(runner))
{
  const CAnalysisSheet::Page& p = sheet.GetPage(page);
  setObjectName(p.desc->className);
  // One entry per field, hidden ones included, so that a field's index is also its control's
  // index. Hidden fields keep a null widget.
  m_Controls.resize(p.desc->fields.size());
  auto* outer = new QVBoxLayout(this);
  // Each column of the page is a grid of its own, so a tall control in one
  // column never spreads the rows of the other.
  auto* columns = new QHBoxLayout;
  outer->addLayout(columns);
  // A group box (or an untitled frame for a cluster) takes one row of its
  // column, its fields one row each inside it.
  const auto frameOf = [](const PageField& f) -> std::string {
    if (f.group)
      return std::string("g:") + f.group;
    return f.cluster ? std::string("c:") + f.cluster : std::string();
  };
  std::map<std::string, std::pair<QGridLayout*, int>> groups;
  int shown = 0;
  // This first pass only counts the rows the page will need. A frame counts once, at its first
  // visible field, however many fields it holds.
  for (const PageField& f : p.desc->fields) {
    const std::string frame = frameOf(f);
    if (f.control != PageControl::Hidden && (frame.empty() || groups.try_emplace(frame).second))
      ++shown;
  }
  // Emptied because the second pass takes a new entry as the sign that the frame's box has still
  // to be made.
  groups.clear();
  // With 15 rows shown the first column takes (15 + 1) / 2 = 8 and the second 7; 12 rows still
  // stay in one column.
  const int perColumn = shown > kRowsPerColumn ? (shown + 1) / 2 : shown;
  QGridLayout* grid = nullptr;
  int row = 0;
  const auto nextRow = [&]() {
    // Starts a column when there is none or the current one is full. The stretch below a finished
    // column's last row keeps its rows together at the top.
    if (!grid || row == perColumn) {
      if (grid)
        grid->setRowStretch(row, 1);
      grid = new QGridLayout;
      grid->setColumnStretch(1, 1);
      columns->addLayout(grid, 1);
      row = 0;
    }
    return row++;
  };
  for (size_t i = 0; i < p.desc->fields.size(); ++i) {
    Control& c = m_Controls[i];
    QWidget* w = MakeControl(static_cast<int>(i), c);
    if (!w)
      continue;
    const PageField& f = p.desc->fields[i];
    QGridLayout* into = nullptr;
    int at = 0;
    const std::string frame = frameOf(f);
    if (!frame.empty()) {
      // The box takes its row where the frame's first field appears. Later fields of the same
      // frame go into that box even if other fields come between them, and the second member
      // counts the rows used inside it.
      auto [entry, first] = groups.try_emplace(frame, nullptr, 0);
      if (first) {
        auto* box = new QGroupBox(f.group ? QString::fromUtf8(f.group) : QString(), this);
        entry->second.first = new QGridLayout(box);
        entry->second.first->setColumnStretch(1, 1);
        const int r = nextRow();
        grid->addWidget(box, r, 0, 1, 2);
      }
      into = entry->second.first;
      at = entry->second.second++;
    } else {
      at = nextRow();
      into = grid;
    }
    if (c.label) {
      // Controls with a label of their own leave column 0 to it; the others span both columns.
      into->addWidget(c.label, at, 0);
      into->addWidget(w, at, 1);
    } else {
      into->addWidget(w, at, 0, 1, 2);
    }
  }
  if (grid)
    grid->setRowStretch(row, 1);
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
  // The bindings below keep addresses inside this value, so the model must not move its values
  // while the page exists.
  SheetFieldValue& v = m_Sheet.Value(m_Page, field);
  const QString label = QString::fromUtf8(f.label);
  const char* name = m_Sheet.FieldName(m_Page, field);
  switch (f.control) {
  case PageControl::Hidden: return nullptr;
  case PageControl::Edit:
    // The value kind picks the member that is bound: d for numbers, s for text and i for all other
    // kinds.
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
      // Ids run from 0 in the order of the choices, so the checked id is the index kept in the
      // model.
      group->addButton(button, id++);
      layout->addWidget(button);
    }
    BindRadio(group, &v.i);
    // This signal comes from a user's click, not from setting a button in code, so Refresh can set
    // the controls without calling OnChoice again. The combo and check boxes use activated and
    // clicked for the same reason.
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
      // At most three choices get a box, bound to flags 0, 1 and 2; further ones are left out.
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
      // The typed values go to the model first, so that the dialog works with them and the Refresh
      // after it does not put older values back.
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
    // The grid is kept apart from the box around it: the box is what gets enabled and shown, the
    // grid is what loads and stores the epochs.
    c.epochs = new CEpochGrid(this);
    auto* box = new QGroupBox(label, this);
    (new QVBoxLayout(box))->addWidget(c.epochs);
    c.widget = box;
    break;
  }
  }
  c.widget->setObjectName(name ? QString::fromUtf8(name) : label);
  // An empty label text makes no label, and the control then spans the full width.
  if (TakesLabel(f.control) && *f.label) {
    c.label = new QLabel(label, this);
    c.label->setBuddy(c.widget);
  }
  return c.widget;
}

// Null for a hidden field and for an index out of range, so the overload below can pass on the
// result of FindField unchecked.
QWidget* CAnalysisPageWidget::FieldWidget(int field) const
{
  if (field < 0 || field >= static_cast<int>(m_Controls.size()))
    return nullptr;
  return m_Controls[static_cast<size_t>(field)].widget;
}

QWidget* CAnalysisPageWidget::FieldWidget(ParameterName name) const { return FieldWidget(m_Sheet.FindField(m_Page, name)); }

void CAnalysisPageWidget::OnInitDialog()
{
  // The epochs are loaded here and not in Refresh, so rows typed in the grid survive a click
  // elsewhere on the page. Without a document the timestamp frequency is taken as 1.
  for (Control& c : m_Controls)
    if (c.epochs)
      if (const CPar* par = m_Sheet.GetObject(ParamName::kEpochs))
        c.epochs->Load(*par, m_Sheet.GetDocument() ? m_Sheet.GetDocument()->GetTimestampFrequency() : 1.0);
  ApplyStates();
}

void CAnalysisPageWidget::ApplyStates()
{
  for (size_t i = 0; i < m_Controls.size(); ++i) {
    Control& c = m_Controls[i];
    // Hidden fields have no widget to set.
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
  // Both boxes are made together, so testing one is enough.
  if (m_NewWindow) {
    m_NewWindow->setEnabled(m_Sheet.m_NewWindowEnabled);
    m_SaveDefault->setEnabled(m_Sheet.m_SaveDefaultEnabled);
  }
}

void CAnalysisPageWidget::Refresh()
{
  // Values go to the controls first, then the enabled and visible states that a rule may have
  // changed.
  UpdateData(false);
  ApplyStates();
}

void CAnalysisPageWidget::StoreEpochs(bool report)
{
  for (const Control& c : m_Controls) {
    CPar* epochs = m_Sheet.GetObject(ParamName::kEpochs);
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
  // A refused value returns false before the epochs are touched.
  if (!UpdateData(true))
    return false;
  StoreEpochs(!m_ReadingBack);
  return true;
}

void CAnalysisPageWidget::ReadBack()
{
  // OnKillActive reads this flag and then stores the epochs without a message, so a half-typed
  // table does not interrupt a click elsewhere.
  m_ReadingBack = true;
  ValidateQuietly();
  m_ReadingBack = false;
}

void CAnalysisPageWidget::OnChoice(int field, int value)
{
  // The page reads its controls back first (a refused text keeps its old
  // value), then the rule runs and the page shows the result.
  ReadBack();
  // Written after the read-back, so that the rule finds the clicked value in the model whatever
  // ReadBack did with the other controls.
  m_Sheet.Value(m_Page, field).i = value;
  m_Sheet.OnFieldChanged(m_Page, field);
  Refresh();
}
