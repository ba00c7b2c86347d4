#pragma once
#include <QObject>

#include <functional>

class CVarChooser;
class QListWidget;
class QPushButton;

// The two list boxes of a variable chooser over its Qt-free model: the model
// is shown in the lists, highlights are read back before every move, and the
// four move buttons run the model's moves.
class CChooserLists : public QObject {
  Q_OBJECT
public:
  struct Buttons {
    QPushButton* m_AddAll;
    QPushButton* m_Add;
    QPushButton* m_Remove;
    QPushButton* m_RemoveAll;
  };
  CChooserLists(CVarChooser& chooser, QListWidget* available, QListWidget* selected, const Buttons& buttons,
                QObject* parent);

  // The model into the list boxes; ">" and "<" off (nothing highlighted).
  void Show();
  // The list boxes' highlights into the model.
  void ReadHighlights();
  // ">" and "<" follow the highlights of their lists.
  void UpdateButtons();

  // Runs before every move (the bar checks its document there).
  std::function<void()> m_BeforeMove;

private:
  void Move(void (CVarChooser::*move)());

  CVarChooser& m_Chooser;
  QListWidget* m_Available;
  QListWidget* m_Selected;
  Buttons m_Buttons;
};
