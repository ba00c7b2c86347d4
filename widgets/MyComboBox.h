#pragma once
// Combo-box cell that tells its owner at once when the user closes its list,
// so the owner can act on a new choice without waiting for the edit to end.

#include "platform/CommandIds.h"

#include <QComboBox>

#include <functional>
#include <string>

// Command the owner receives when the list closes ("MyComboCloseUp").
inline constexpr int kMyComboCloseUpCommand = CommandId::kComboCloseUp;

class CMyComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit CMyComboBox(QWidget* parent = nullptr);

    // The owner's command handler; called synchronously. The owner must
    // tolerate a choice reaching it twice (close-up and end of edit).
    void SetOwner(std::function<void(int command)> owner) { m_Owner = std::move(owner); }
    // Fills the list from "\n"-separated choice texts; the value is the
    // zero-based index of the chosen line.
    void SetChoiceList(const std::string& choices);
    // Made ready for a grid cell: the list from the cell's choices (empty
    // without any) and the cell's zero-based value shown.
    void InitForCell(const std::string& choices, int value);
    // The end of the cell's edit: the owner hears of it first.
    void EndEdit();
    // Called as the list opens, before it shows: an owner whose lines can
    // change under the box brings their texts up to date there.
    void SetOnOpen(std::function<void()> open) { m_OnOpen = std::move(open); }

    void showPopup() override;
    void hidePopup() override;

signals:
    void CloseUp();

private:
    void NotifyOwner();
    void FinishCloseUp();
    std::function<void(int)> m_Owner;
    std::function<void()> m_OnOpen;
    bool m_CloseUpPending = false;
};
