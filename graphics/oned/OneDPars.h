#pragma once
// The 1D viewer's settings as an element, so the control panel's parameter
// grid can show and edit them, run the viewer's buttons and follow its
// click-target choice. It is never drawn, placed or stored. It also keeps
// the click target and the undo and redo lists of clicked timestamps.

#include "analyses/ParameterNames.h"
#include "graphics/Element.h"
#include "graphics/GridViewerElement.h"

#include <deque>
#include <string>

class C1DViewModel;

// The names of the settings the viewer reads back from the grid's list. The
// parameter grid treats the first three on its own besides showing them: it
// follows the click target and checks the animation's limits as typed.
namespace OneDParName {
inline constexpr ParameterName kOnMouseClickAddTo{"On mouse click, add to"};
inline constexpr ParameterName kAnimationTimerMs{"Animation Timer (ms)"};
inline constexpr ParameterName kAnimationShiftPix{"Animation Shift (pix)"};
inline constexpr ParameterName kAnimationDirection{"Animation Direction"};
// Two flags of one name, told apart by their captions.
inline constexpr ParameterName kShowCrosshair{"Show Crosshair"};
} // namespace OneDParName

// Grid codes of the buttons (the row of the button in the list).
enum : int {
    ONED_CMD_INCREASE = 0,
    ONED_CMD_DECREASE = 1,
    ONED_CMD_UNDO = 4,
    ONED_CMD_REDO = 5,
    ONED_CMD_START = 7,
    ONED_CMD_STOP = 8,
};

class C1DPars3 : public CElement, public IGridViewerElement {
    QEL_DECLARE_DYNCREATE(C1DPars3);

public:
    C1DPars3();
    ~C1DPars3() override;

    void FillParameterList(CParList& list) override;
    void ApplyParameterList(CParList& list) override;

    // IGridViewerElement
    void OnParameterCommand(int code) override;
    void SetClickTarget(int choice) override;
    void SetChoiceFlag(int flag) override { m_ApplyingForChoice = flag; }
    void SetKeepViewFlag(int flag) override { m_ApplyingBeforeStart = flag; }

    // The viewer, or null once it is no longer shown.
    C1DViewModel* ValidView();

    // One undoable addition: the tick added to the variable of that name.
    struct Entry {
        std::string m_Name;
        int m_Tick = 0;
    };

    C1DViewModel* m_pView = nullptr;
    // Most recent first.
    std::deque<Entry> m_Undo;
    std::deque<Entry> m_Redo;
    int m_AnimationDirection = 0; // 0 forward, 1 reverse
    int m_AnimationRunning = 0;
    int m_ContinuousHeight = 3;   // 1..10 row units
    // "None": clicks add nothing; empty: the next click makes a new event.
    std::string m_ClickTarget = "None";
    int m_ApplyingForChoice = 0;
    int m_AnimationPeriod = 10;   // ms
    int m_AnimationShift = 1;     // pixels per step
    int m_ApplyingBeforeStart = 0;
    int m_VertCrosshair = 0;
    int m_HorCrosshair = 0;

protected:
    int KindCode() const override { return KIND_1DPARS; }
};
