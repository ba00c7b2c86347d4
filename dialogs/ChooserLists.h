#pragma once
#include <QObject>

#include <array>
#include <functional>

class CVarChooser;
class QListWidget;
class QPushButton;
class QWidget;

// The two list boxes and four move buttons of a variable chooser over its
// Qt-free model: the model is shown in the lists, highlights are read back
// before every move, and the buttons run the model's moves. The owner lays
// the controls out.
class CChooserLists : public QObject {
  Q_OBJECT
public:
  // Texts of ">>", ">", "<" and "<<".
  using ButtonTexts = std::array<const char*, 4>;
  CChooserLists(CVarChooser& chooser, QWidget* owner, const ButtonTexts& texts);

  // The model into the list boxes; ">" and "<" off (nothing highlighted).
  void Show();
  // The list boxes' highlights into the model.
  void ReadHighlights();
  // ">" and "<" follow the highlights of their lists.
  void UpdateButtons();

  QListWidget* Available() const { return m_Available; }
  QListWidget* Selected() const { return m_Selected; }
  QPushButton* AddAllButton() const { return m_AddAll; }
  QPushButton* AddButton() const { return m_Add; }
  QPushButton* RemoveButton() const { return m_Remove; }
  QPushButton* RemoveAllButton() const { return m_RemoveAll; }

  // Runs before every move (the bar checks its document there).
  std::function<void()> m_BeforeMove;

private:
  void Move(void (CVarChooser::*move)());

  CVarChooser& m_Chooser;
  QListWidget* m_Available;
  QListWidget* m_Selected;
  QPushButton* m_AddAll;
  QPushButton* m_Add;
  QPushButton* m_Remove;
  QPushButton* m_RemoveAll;
};
