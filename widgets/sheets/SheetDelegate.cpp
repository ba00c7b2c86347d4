#include "widgets/sheets/SheetDelegate.h"

#include "widgets/sheets/SheetModel.h"
#include "models/sheets/SheetCell.h"
#include "platform/RunControl.h"
#include "qtplatform/MessageBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

CSheetDelegate::CSheetDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), m_View(view) {}

QRect CSheetDelegate::CheckBoxRect(const QRect& cell, const QWidget* widget) {
  QStyle* style = widget ? widget->style() : QApplication::style();
  QStyleOptionButton opt;
  QRect r = style->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, widget);
  r.moveCenter(cell.center());
  return r;
}

void CSheetDelegate::DrawCellText(QPainter& painter, const QRect& cell, int align, const QString& text) {
  const QRect room = cell.adjusted(3, 0, -3, 0);
  const QFontMetrics metrics = painter.fontMetrics();
  if (text.contains(QLatin1Char('\n')) || metrics.horizontalAdvance(text) <= room.width()) {
    painter.drawText(room, align, text);
    return;
  }
  const int vertical = align & int(Qt::AlignVertical_Mask);
  painter.drawText(room, int(Qt::AlignLeft) | vertical, metrics.elidedText(text, Qt::ElideRight, room.width()));
}

void CSheetDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto kind = static_cast<SheetCellKind>(index.data(kSheetKindRole).toInt());
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  painter->save();
  QColor background = index.data(Qt::BackgroundRole).value<QColor>();
  if (!background.isValid())
    background = Qt::white;
  painter->fillRect(option.rect, background);

  switch (kind) {
  case SheetCellKind::Button: {
    QStyleOptionButton button;
    button.rect = option.rect.adjusted(1, 1, -1, -1);
    button.text = index.data(Qt::DisplayRole).toString();
    button.state = QStyle::State_Enabled | (index == m_Pressed ? QStyle::State_Sunken : QStyle::State_Raised);
    button.fontMetrics = QFontMetrics(CSheetModel::SheetFont());
    painter->setFont(CSheetModel::SheetFont());
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    break;
  }
  case SheetCellKind::CheckBox: {
    QStyleOptionButton check;
    check.rect = CheckBoxRect(option.rect, widget);
    const QString label = index.data(Qt::DisplayRole).toString();
    // A labelled box sits at the left with its text beside it.
    const bool labelled = index.data(Qt::EditRole).toString() != label;
    if (labelled)
      check.rect.moveLeft(option.rect.left() + 3);
    check.state = QStyle::State_Enabled |
                  (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, widget);
    if (labelled) {
      painter->setFont(index.data(Qt::FontRole).value<QFont>());
      painter->setPen(Qt::black);
      painter->drawText(option.rect.adjusted(check.rect.width() + 8, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        label);
    }
    break;
  }
  default: {
    QFont font = index.data(Qt::FontRole).value<QFont>();
    painter->setFont(font);
    painter->setPen(Qt::black);
    const int align = index.data(Qt::TextAlignmentRole).toInt();
    DrawCellText(*painter, option.rect, align, index.data(Qt::DisplayRole).toString());
    break;
  }
  }
  if (option.state & QStyle::State_Selected) {
    QColor tint = option.palette.color(QPalette::Highlight);
    tint.setAlpha(70);
    painter->fillRect(option.rect, tint);
  }
  if (option.state & QStyle::State_HasFocus) {
    painter->setPen(QPen(Qt::black, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
  }
  painter->restore();
}

QWidget* CSheetDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  if (static_cast<SheetCellKind>(index.data(kSheetKindRole).toInt()) != SheetCellKind::Edit)
    return nullptr;
  auto* edit = new QLineEdit(parent);
  edit->setFrame(false);
  edit->setFont(CSheetModel::SheetFont());
  QPalette pal = edit->palette();
  pal.setColor(QPalette::Base, index.data(Qt::BackgroundRole).value<QColor>());
  edit->setPalette(pal);
  return edit;
}

void CSheetDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* edit = qobject_cast<QLineEdit*>(editor);
  if (!edit)
    return;
  if (m_PendingIndex.isValid() && m_PendingIndex == index) {
    // Back from a refused edit: the typed text, not the stored one.
    edit->setText(m_PendingText);
    m_PendingIndex = QPersistentModelIndex();
    m_PendingText.clear();
    return;
  }
  // A refill of the sheet (an online document grows every second or so)
  // tells the open editor too: what the user typed stays.
  if (edit->isModified())
    return;
  edit->setText(index.data(Qt::EditRole).toString());
}

void CSheetDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  auto* edit = qobject_cast<QLineEdit*>(editor);
  if (!edit || m_Refusing)
    return;
  const QString text = edit->text();
  if (text == index.data(Qt::EditRole).toString())
    return;
  // What the user typed is the user's change, whatever ends the edit: Enter,
  // the focus going elsewhere, or a window that a client's call brings to
  // the front while Qel carries out that call.
  const CClientsCall usersEdit(false);
  if (model->setData(index, text, Qt::EditRole))
    return;
  auto* sheetModel = qobject_cast<CSheetModel*>(model);
  if (!sheetModel || sheetModel->LastRefusal().isEmpty())
    return;
  ShowRefusal(QPersistentModelIndex(index), text, sheetModel->LastRefusal());
}

void CSheetDelegate::ShowRefusal(const QPersistentModelIndex& index, const QString& text,
                                 const QString& message) const {
  // The box comes after the editor's own event has finished, so that it
  // never runs inside the editor's focus change.
  m_Refusing = true;
  QPointer<QAbstractItemView> view = m_View;
  QTimer::singleShot(0, m_View, [this, view, index, text, message] {
    QelMessageBox(view, kIconExclamation, message.toStdString());
    m_Refusing = false;
    if (!view || !index.isValid())
      return;
    m_PendingIndex = index;
    m_PendingText = text;
    view->setCurrentIndex(index);
    view->edit(index);
  });
}

void CSheetDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex&) const {
  editor->setGeometry(option.rect.adjusted(1, 1, -1, -1));
}

namespace {

// Paste of a line edit's standard menu: named so by newer Qt, and shown
// with the Paste key after a tab by every Qt.
QAction* PasteAction(const QMenu& menu) {
  const QString key = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
  for (QAction* action : menu.actions())
    if (action->objectName() == QStringLiteral("edit-paste") ||
        (!key.isEmpty() && action->text().section(QLatin1Char('\t'), 1) == key))
      return action;
  return nullptr;
}

// The clipboard's text; a line break at its end (a copied cell has one)
// is no part of the value.
QString ClipboardValue() {
  QString text = QApplication::clipboard()->text();
  while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
    text.chop(1);
  return text;
}

// The text of several cells: a tab or a line break inside.
bool HoldsCells(const QString& text) {
  return text.contains(QLatin1Char('\t')) || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// The editor's text with `value` pasted over its selection, or at its cursor.
QString WithValue(const QLineEdit& edit, const QString& value) {
  QString text = edit.text();
  if (edit.hasSelectedText())
    return text.replace(edit.selectionStart(), static_cast<int>(edit.selectedText().size()), value);
  return text.insert(edit.cursorPosition(), value);
}

} // namespace

bool CSheetDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(object);
  if (!edit || !m_PasteCells)
    return QStyledItemDelegate::eventFilter(object, event);
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Paste) ||
        key->keyCombination() == QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert)) {
      PasteIntoEditor(edit);
      return true;
    }
  } else if (event->type() == QEvent::ContextMenu) {
    // The editor's own menu, whose Paste takes the same road as the keys.
    // Where the window system gives the menu the keyboard, the editor
    // closes (taking its text) while the menu is up; the paste still goes
    // to its cell. The menu may delete itself on closing.
    const QPersistentModelIndex cell(m_View->currentIndex());
    const QString typed = edit->text();
    const QString value = ClipboardValue();
    const QString withValue = WithValue(*edit, value);
    QPointer<QMenu> menu = edit->createStandardContextMenu();
    bool paste = false;
    if (QAction* action = PasteAction(*menu)) {
      action->disconnect(edit);
      connect(action, &QAction::triggered, menu, [&paste] { paste = true; });
    }
    QPointer<QLineEdit> alive(edit);
    menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
    delete menu.data();
    if (!paste)
      return true;
    if (alive && alive->isVisible())
      PasteIntoEditor(alive);
    else if (HoldsCells(value))
      PasteCells(cell, typed);
    else if (cell.isValid())
      ReopenEditor(cell, withValue);
    return true;
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

void CSheetDelegate::PasteIntoEditor(QLineEdit* edit) {
  const QString value = ClipboardValue();
  if (!HoldsCells(value)) {
    edit->insert(value);
    return;
  }
  // The editor is on the current cell; what was typed is not taken.
  const QPersistentModelIndex cell(m_View->currentIndex());
  const QString typed = edit->text();
  emit closeEditor(edit, QAbstractItemDelegate::NoHint);
  PasteCells(cell, typed);
}

void CSheetDelegate::PasteCells(const QPersistentModelIndex& cell, const QString& typed) {
  // Refused: the editor comes back with what was typed.
  if (cell.isValid() && !m_PasteCells(cell))
    ReopenEditor(cell, typed);
}

void CSheetDelegate::ReopenEditor(const QPersistentModelIndex& cell, const QString& text) {
  if (!cell.isValid())
    return;
  m_PendingIndex = cell;
  m_PendingText = text;
  m_View->setCurrentIndex(cell);
  m_View->edit(cell);
}
