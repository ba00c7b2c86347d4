/*
 * Shows a grid in which the user enters criteria for a chosen marker variable, extracts an event
 * from them and collects the script lines of the extractions. Text typed in a cell goes from the
 * delegate through the table model into the grid's CMkExtrModel, which decides the kind of each
 * cell and does the extraction. The dialog gives that model the document, marker index and new
 * event name, then shows the count it returns. The grid has to be initialized with the document
 * before a marker is set up, and the table has to be reset after each change of marker.
 */
#include "dialogs/MkExtrDlg.h"

#include "dialogs/DialogHook.h"
#include "dialogs/ScriptFileSave.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Format.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

} // namespace

void SetMkExtrDlgHook(std::function<int(CMkExtrDlg&)> hook) { DialogHookOf<CMkExtrDlg>() = std::move(hook); }

// ---- Table model

int CMkExtrTableModel::rowCount(const QModelIndex& parent) const {
  // With no columns there are no rows either, so the grid stays blank instead of showing bare row
  // numbers.
  return parent.isValid() || m_Cells.ColumnCount() == 0 ? 0 : CMkExtrModel::kGridRows;
}

int CMkExtrTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_Cells.ColumnCount();
}

QVariant CMkExtrTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid())
    return {};
  // The cell model counts rows and columns from 1 and Qt from 0, so the top left index (0, 0) is
  // cell (1, 1). Each call into m_Cells from this class needs the same shift.
  const int row = index.row() + 1;
  const int col = index.column() + 1;
  const CMkExtrModel::CellKind kind = m_Cells.GetCellKind(row, col);
  switch (role) {
  case Qt::DisplayRole:
  case Qt::EditRole:
    return QString::fromStdString(m_Cells.GetCell(row, col));
  case Qt::BackgroundRole:
    return kind == CMkExtrModel::CELL_SHADED ? QColor(192, 192, 192)
           : kind == CMkExtrModel::CELL_CRITERION ? QColor(Qt::white)
                                                  : QColor(240, 240, 240);
  default:
    return {};
  }
}

bool CMkExtrTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole)
    return false;
  const int row = index.row() + 1;
  const int col = index.column() + 1;
  // Shaded cells refuse values here as well as in flags(), so a direct call cannot fill a cell
  // that the view keeps closed.
  if (m_Cells.GetCellKind(row, col) == CMkExtrModel::CELL_SHADED)
    return false;
  m_Cells.SetCell(row, col, value.toString().toStdString());
  emit dataChanged(index, index);
  return true;
}

QVariant CMkExtrTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole)
    return {};
  if (orientation == Qt::Vertical)
    return section + 1;
  return QString::fromStdString(m_Cells.ColumnTitle(section + 1));
}

Qt::ItemFlags CMkExtrTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  // Shaded cells stay enabled but can be neither selected nor edited, which also keeps
  // createEditor from being asked for an editor there.
  if (m_Cells.GetCellKind(index.row() + 1, index.column() + 1) == CMkExtrModel::CELL_SHADED)
    return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// The cells have already been rebuilt when this runs. The reset makes the attached view drop its
// old row and column counts and any open editor, and read everything again.
void CMkExtrTableModel::Reset() {
  beginResetModel();
  endResetModel();
}

// ---- Delegate

QWidget* CMkExtrDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  // The index counts from 0 here: (0, 0) and (2, 0) get a text line, while (1, 0) and (0, 1) get
  // the list. Other rows of an odd column also pass this test, so shading is left to the model's
  // flags.
  if (index.row() % 2 == 1 || index.column() % 2 == 1) {
    // Choice cells: every even row of a field column, row 1 between fields.
    auto* box = new QComboBox(parent);
    box->addItems({QStringLiteral("AND"), QStringLiteral("OR")});
    return box;
  }
  return QStyledItemDelegate::createEditor(parent, option, index);
}

void CMkExtrDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* box = qobject_cast<QComboBox*>(editor)) {
    // Any text other than OR, an empty cell included, shows as AND. Committing the editor then
    // stores AND in that cell.
    box->setCurrentIndex(index.data(Qt::EditRole).toString() == QLatin1String("OR") ? 1 : 0);
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void CMkExtrDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* box = qobject_cast<QComboBox*>(editor)) {
    model->setData(index, box->currentText(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

// ---- Grid

CMkExtrGrid::CMkExtrGrid(QWidget* parent) : QTableView(parent) {
  setObjectName(QStringLiteral("CriteriaGrid"));
  m_Table = new CMkExtrTableModel(m_Cells, this);
  setModel(m_Table);
  setItemDelegate(new CMkExtrDelegate(this));
  // A single click or a key press opens the editor, so the AND/OR lists need no double click.
  setEditTriggers(QAbstractItemView::AllEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  horizontalHeader()->setFixedHeight(54);
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  verticalHeader()->setFixedWidth(40);
}

void CMkExtrGrid::Initialize(CQelDoc* doc) {
  m_Cells.m_pDoc = doc;
  // Marker indexes start at 0, so -1 selects none until SetupForMarker is called with a real one.
  m_Cells.m_MarkerIndex = -1;
  m_Cells.SetupForMarker();
  m_Table->Reset();
}

// The order matters: the model rebuilds its cells for the new index, the reset lets the view see
// the new column count, and only then can widths be given to those columns.
void CMkExtrGrid::SetupForMarker(int markerIndex) {
  m_Cells.m_MarkerIndex = markerIndex;
  m_Cells.SetupForMarker();
  m_Table->Reset();
  SizeColumns();
}

// Commits the open editor through the delegate and setData, so the model holds the latest text
// before it extracts. The caller treats a negative result as an error and any other as the number
// of timestamps.
int CMkExtrGrid::ExtractEvent() {
  // A cell still being typed counts.
  if (state() == QAbstractItemView::EditingState)
    commitData(focusWidget());
  return m_Cells.ExtractEvent();
}

void CMkExtrGrid::SizeColumns() {
  // Makes each column about a third of the grid, but at least 40 pixels. With a viewport of 460
  // and a header of 40 the width is (460 + 40 - 80) / 3 - 1 = 139; with a viewport of 100 the
  // formula gives 19, so 40 is used.
  const int width = std::max(40, (viewport()->width() + verticalHeader()->width() - 80) / 3 - 1);
  for (int col = 0; col < m_Table->columnCount(); ++col)
    setColumnWidth(col, width);
}

void CMkExtrGrid::resizeEvent(QResizeEvent* e) {
  QTableView::resizeEvent(e);
  SizeColumns();
}

// ---- Dialog

CMkExtrDlg::CMkExtrDlg(CQelDoc* doc, QWidget* parent) : QDialog(parent), m_pDoc(doc) {
  setWindowTitle(QStringLiteral("Extract Events from Markers"));
  setObjectName(QStringLiteral("MkExtrDlg"));
  m_Markers = new QComboBox(this);
  m_Markers->setObjectName(QStringLiteral("Markers"));
  m_Grid = new CMkExtrGrid(this);
  m_Name = new QLineEdit(QStringLiteral("NewEvent"), this);
  m_Name->setObjectName(QStringLiteral("NewEventName"));
  m_Extract = new QPushButton(QStringLiteral("Extract the event now!"), this);
  // QDialog makes its buttons auto-default unless told otherwise. Extract and Save opt out, so
  // Enter in the name field goes to Close, the default button.
  m_Extract->setAutoDefault(false);
  m_Result = new QLabel(QStringLiteral("Result"), this);
  m_Result->setObjectName(QStringLiteral("Result"));
  m_Script = new QPlainTextEdit(this);
  m_Script->setObjectName(QStringLiteral("Script"));
  m_Script->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_Save = new QPushButton(QStringLiteral("Save commands as a QelScript file..."), this);
  m_Save->setAutoDefault(false);
  m_Close = new QPushButton(QStringLiteral("Close"), this);
  m_Close->setDefault(true);

  auto* markerRow = new QHBoxLayout;
  markerRow->addWidget(new QLabel(QStringLiteral("Select the Marker Variable:"), this));
  markerRow->addWidget(m_Markers, 1);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(QStringLiteral("New Event Name:"), this));
  nameRow->addWidget(m_Name, 1);
  nameRow->addWidget(m_Extract);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(m_Save);
  bottom->addStretch();
  bottom->addWidget(m_Close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(markerRow);
  layout->addWidget(new QLabel(QStringLiteral("Specify the Extraction Criteria in the table below."), this));
  auto* hint = new QLabel(QStringLiteral("Type in expressions like \">000\"  \"<010\" or \"=131\" (without quotes) in "
                                         "the cells with white background and select AND or OR. "),
                          this);
  hint->setWordWrap(true);
  layout->addWidget(hint);
  auto* strings = new QLabel(QStringLiteral("If you would like to compare field values as strings, use quotes in "
                                            "the expressions, for example,  = 'my field value'"),
                             this);
  strings->setWordWrap(true);
  layout->addWidget(strings);
  layout->addWidget(m_Grid, 3);
  layout->addLayout(nameRow);
  layout->addWidget(m_Result);
  layout->addWidget(m_Script, 1);
  layout->addLayout(bottom);
  resize(560, 640);

  // The activated signal comes only from a choice by the user, so filling the box in InitDialog
  // does not rebuild the grid. It also comes when the same marker is picked again, which sets the
  // grid up anew.
  connect(m_Markers, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m_Grid->SetupForMarker(index);
  });
  connect(m_Extract, &QPushButton::clicked, this, &CMkExtrDlg::OnExtract);
  connect(m_Save, &QPushButton::clicked, this, &CMkExtrDlg::OnSaveScript);
  connect(m_Close, &QPushButton::clicked, this, &CMkExtrDlg::accept);
}

void CMkExtrDlg::showEvent(QShowEvent* e) {
  // Runs once, before the first showing; hiding and showing the dialog again keeps the criteria
  // and the recorded script.
  if (!m_Initialized)
    InitDialog();
  QDialog::showEvent(e);
}

void CMkExtrDlg::InitDialog() {
  m_Initialized = true;
  m_Grid->Initialize(m_pDoc);
  // The grid has been initialized by now, so without a document or markers the dialog still opens,
  // with an empty marker box and no script line.
  if (!m_pDoc || m_pDoc->m_Markers.empty())
    return;
  m_Markers->clear();
  // The box keeps the order of m_Markers, because its index is passed to the grid as the marker
  // index.
  for (CPar* marker : m_pDoc->m_Markers)
    m_Markers->addItem(QString::fromStdString(marker->GetDisplayName()));
  m_Markers->setCurrentIndex(0);
  // Recorded once, ahead of the extraction lines that follow it in the script.
  AppendScriptLine("doc = GetActiveDocument()");
  // setCurrentIndex does not emit activated, so the first marker has to be set up explicitly.
  m_Grid->SetupForMarker(0);
}

void CMkExtrDlg::OnExtract() {
  // The model takes the name from this member, so it has to be set before the extraction starts.
  m_Grid->Cells().m_NewEventName = m_Name->text().toStdString();
  const int n = m_Grid->ExtractEvent();
  // Zero is not an error: it reports a new event with 0 timestamps. After an error the script box
  // is left as it was.
  if (n < 0) {
    m_Result->setText(QStringLiteral("Error"));
    return;
  }
  const CMkExtrModel& cells = m_Grid->Cells();
  m_Result->setText(QString::fromStdString(
      FormatString("Created new event %s with %d timestamps", cells.m_NewEventName.c_str(), n)));
  if (!cells.m_ScriptLine.empty())
    AppendScriptLine(cells.m_ScriptLine);
}

void CMkExtrDlg::AppendScriptLine(const std::string& text) { AppendRecordedLine(m_Script, text); }

void CMkExtrDlg::OnSaveScript() { SaveRecordedScript(this, m_Script->toPlainText(), "Unable to open script file"); }

// Without a document no dialog is built and the caller gets Rejected. Otherwise the Close button
// ends in accept, so closing that way returns Accepted.
int RunMarkerExtractDialog(CQelDoc* doc, QWidget* parent) {
  if (!doc)
    return QDialog::Rejected;
  CMkExtrDlg dialog(doc, parent);
  return ExecOrHook(dialog);
}
