/*
 * Shows a variable chooser's two item lists and turns button clicks into moves of the model. The
 * model owns the contents: each move reads the highlights back, changes the model and then refills
 * both lists. Rows and model items are matched by position, so the lists must keep the model's
 * order between a Show and the next read.
 */
#include "dialogs/ChooserLists.h"

#include "models/VarChooser.h"

#include <QListWidget>
#include <QPushButton>

namespace {

// The row is created inside the list because setSelected has no effect on an item that belongs to
// no list.
void FillList(QListWidget* list, const std::vector<ChooserItem>& items) {
  list->clear();
  for (const ChooserItem& item : items) {
    auto* row = new QListWidgetItem(QString::fromStdString(item.m_Text), list);
    row->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(item.m_pVar)));
    row->setSelected(item.m_Highlighted);
  }
}

// Row i answers for items[i], so sorting the list box would mark the wrong variables. The double
// bound covers lists of different length.
void ReadList(const QListWidget* list, std::vector<ChooserItem>& items) {
  for (int i = 0; i < list->count() && i < static_cast<int>(items.size()); ++i)
    items[static_cast<size_t>(i)].m_Highlighted = list->item(i)->isSelected();
}

} // namespace

// The owner becomes parent of this object and of the controls. The chooser is held by reference
// and must outlive them.
CChooserLists::CChooserLists(CVarChooser& chooser, QWidget* owner, const ButtonTexts& texts)
    : QObject(owner), m_Chooser(chooser) {
  m_AddAll = new QPushButton(QString::fromLatin1(texts[0]), owner);
  m_Add = new QPushButton(QString::fromLatin1(texts[1]), owner);
  m_Remove = new QPushButton(QString::fromLatin1(texts[2]), owner);
  m_RemoveAll = new QPushButton(QString::fromLatin1(texts[3]), owner);
  m_Available = new QListWidget(owner);
  m_Available->setObjectName(QStringLiteral("Available"));
  m_Selected = new QListWidget(owner);
  m_Selected->setObjectName(QStringLiteral("Selected"));
  for (QListWidget* list : {m_Available, m_Selected}) {
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(list, &QListWidget::itemSelectionChanged, this, &CChooserLists::UpdateButtons);
  }
  connect(m_AddAll, &QPushButton::clicked, this, [this] { Move(&CVarChooser::AddAll); });
  connect(m_Add, &QPushButton::clicked, this, [this] { Move(&CVarChooser::AddSelected); });
  connect(m_Remove, &QPushButton::clicked, this, [this] { Move(&CVarChooser::RemoveSelected); });
  connect(m_RemoveAll, &QPushButton::clicked, this, [this] { Move(&CVarChooser::RemoveAll); });
}

void CChooserLists::Show() {
  FillList(m_Available, m_Chooser.m_Available);
  FillList(m_Selected, m_Chooser.m_Selected);
  // If no row was or is highlighted, filling signals no selection change, so the buttons are set
  // explicitly.
  UpdateButtons();
}

void CChooserLists::ReadHighlights() {
  ReadList(m_Available, m_Chooser.m_Available);
  ReadList(m_Selected, m_Chooser.m_Selected);
}

void CChooserLists::UpdateButtons() {
  const std::pair<QPushButton*, QListWidget*> pairs[] = {{m_Add, m_Available}, {m_Remove, m_Selected}};
  for (const auto& [button, list] : pairs) {
    const bool enabled = !list->selectedItems().isEmpty();
    // A disabled button passes the focus on; keep it in the chooser, or Qt
    // would hand it to the next window (and activate another view).
    if (!enabled && button->hasFocus())
      list->setFocus();
    button->setEnabled(enabled);
  }
}

// m_BeforeMove runs first, then the highlights are read, so the move acts on what is marked on
// screen at that point. Show must come last, as the rows no longer match the model after the move.
void CChooserLists::Move(void (CVarChooser::*move)()) {
  if (m_BeforeMove)
    m_BeforeMove();
  ReadHighlights();
  (m_Chooser.*move)();
  Show();
}
