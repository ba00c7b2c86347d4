#pragma once
#include "scripting/MarkerExtractModel.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <string>

class CQelDoc;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The cells of CMkExtrModel as a table: criterion cells white and typed,
// AND/OR cells chosen from a list, the rest of a between-fields column shaded.
class CMkExtrTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit CMkExtrTableModel(CMkExtrModel& cells, QObject* parent = nullptr) : QAbstractTableModel(parent), m_Cells(cells) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // After the marker changed: every cell and column anew.
  void Reset();

private:
  CMkExtrModel& m_Cells;
};

// AND/OR cells edit with a drop-down list, criterion cells with a line.
class CMkExtrDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// The criteria grid: one column per field and one between two fields.
class CMkExtrGrid : public QTableView {
  Q_OBJECT
public:
  explicit CMkExtrGrid(QWidget* parent = nullptr);
  CMkExtrModel& Cells() { return m_Cells; }
  CMkExtrTableModel* TableModel() const { return m_Table; }
  void Initialize(CQelDoc* doc);
  void SetupForMarker(int markerIndex);
  int ExtractEvent();

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  void SizeColumns();

  CMkExtrModel m_Cells;
  CMkExtrTableModel* m_Table;
};

// "Extract Events from Markers": each press of "Extract the event now!"
// adds one event to the document and records its script line.
class CMkExtrDlg : public QDialog {
  Q_OBJECT
public:
  explicit CMkExtrDlg(CQelDoc* doc, QWidget* parent = nullptr);

  void InitDialog();
  void OnExtract();
  void OnSaveScript();
  void AppendScriptLine(const std::string& text);

  CMkExtrGrid* Grid() const { return m_Grid; }
  QComboBox* MarkerBox() const { return m_Markers; }
  QLineEdit* NameEdit() const { return m_Name; }
  QPushButton* ExtractButton() const { return m_Extract; }
  QPushButton* SaveButton() const { return m_Save; }
  QPushButton* CloseButton() const { return m_Close; }
  QLabel* ResultLabel() const { return m_Result; }
  QPlainTextEdit* ScriptBox() const { return m_Script; }

protected:
  void showEvent(QShowEvent* e) override;

private:
  CQelDoc* m_pDoc;
  bool m_Initialized = false;
  QComboBox* m_Markers;
  CMkExtrGrid* m_Grid;
  QLineEdit* m_Name;
  QPushButton* m_Extract;
  QPushButton* m_Save;
  QPushButton* m_Close;
  QLabel* m_Result;
  QPlainTextEdit* m_Script;
};

// The document's "Markers > Extract Events..." in the GUI.
int RunMarkerExtractDialog(CQelDoc* doc, QWidget* parent = nullptr);
// Tests drive the dialog instead of exec.
void SetMkExtrDlgHook(std::function<int(CMkExtrDlg&)> hook);
