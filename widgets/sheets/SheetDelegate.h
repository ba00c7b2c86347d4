#pragma once
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;
class QLineEdit;

// Paints and edits the cells of the data sheets by their kind: static text,
// an edit cell, a push button or a check box. An edit the sheet refuses shows
// the sheet's message and goes back into the editor with the typed text.
class CSheetDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit CSheetDelegate(QAbstractItemView* view);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

  // The button cell drawn pressed while the mouse holds it.
  void SetPressed(const QModelIndex& index) { m_Pressed = index; }

  // Where set, the text of several cells (a tab or a line break inside it)
  // pasted into an open editor (Ctrl+V, Shift+Insert, the editor's menu)
  // goes to the grid's paste at the editor's cell instead: the editor
  // closes without its text, and comes back with it when the grid refuses
  // the paste (true when pasted). One value is pasted into the editor.
  std::function<bool(const QModelIndex& cell)> m_PasteCells;

  static QRect CheckBoxRect(const QRect& cell, const QWidget* widget);
  // A cell's text in the painter's font: a text wider than the cell shows
  // its start, cut at the right with an ellipsis, whatever its alignment
  // (a right-aligned name would otherwise lose its first letters).
  static void DrawCellText(QPainter& painter, const QRect& cell, int align, const QString& text);

protected:
  bool eventFilter(QObject* object, QEvent* event) override;

private:
  void PasteIntoEditor(QLineEdit* edit);
  // The grid's paste at the cell whose editor closed with `typed`.
  void PasteCells(const QPersistentModelIndex& cell, const QString& typed);
  // Opens the cell's editor with the text.
  void ReopenEditor(const QPersistentModelIndex& cell, const QString& text);
  void ShowRefusal(const QPersistentModelIndex& index, const QString& text, const QString& message) const;

  QAbstractItemView* m_View;
  QPersistentModelIndex m_Pressed;
  mutable bool m_Refusing = false;
  mutable QPersistentModelIndex m_PendingIndex;
  mutable QString m_PendingText;
};
