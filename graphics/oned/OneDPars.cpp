/*
 * Turns the 1D viewer's settings into a parameter list, reads the edited list back and passes
 * button presses on to the viewer. The list's order matters: the button codes and the window
 * height are tied to row positions, while the other settings are found by name. Each method that
 * needs the viewer first asks ValidView, and without one a list holds just its first three rows
 * and edits or commands are ignored. Crosshair flags also go through the profile store, so a new
 * object starts with the last ones applied.
 */
#include "graphics/oned/OneDPars.h"

#include "analyses/ParameterList.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "graphics/oned/OneDViewModel.h"
#include "platform/Options.h"

#include <algorithm>

#include <cmath>

QEL_IMPLEMENT_DYNCREATE(C1DPars3, CElement);

namespace {

const char* const kHeightChoices = "100%\n200%\n300%\n400%\n500%\n600%\n700%\n800%\n900%\n1000%";

// A button is a list parameter whose only choice is its caption. The caller takes over the new
// object.
CPar* MakeButton(const char* name, const char* caption)
{
    auto* p = new CPar(name, PAR_LIST);
    p->m_Choices = caption;
    return p;
}

// Truncated toward zero, at least lowest; NaN and huge values stay in range.
int TruncatedAtLeast(double value, int lowest)
{
    // The negated test also catches NaN, which fails every comparison. With lowest 1, 0.4 gives 1
    // and 7.9 gives 7.
    if (!(value > lowest))
        return lowest;
    return value >= 1e9 ? 1000000000 : static_cast<int>(value);
}

} // namespace

C1DPars3::C1DPars3() : CElement(DRect(1.0, 1.0, 2.0, 2.0, 96.0), nullptr, 96.0)
{
    const IProfileStore& profile = GetProfileStore();
    m_VertCrosshair = profile.GetProfileInt("1DView", "ShowVertCrosshair", 0);
    m_HorCrosshair = profile.GetProfileInt("1DView", "ShowHorCrosshair", 0);
}

C1DPars3::~C1DPars3() = default;

C1DViewModel* C1DPars3::ValidView()
{
    if (m_pView && !m_pView->IsHostValid())
        m_pView = nullptr;
    return m_pView;
}

void C1DPars3::FillParameterList(CParList& list)
{
    C1DViewModel* view = ValidView();
    list.push_back(MakeButton("Time Range", "Increase"));
    list.push_back(MakeButton("Time Range", "Decrease"));
    // The height is 1..10 while choices count from zero: 3 is stored as index 2, "300%".
    // ApplyParameterList reads this row by its position, 2.
    list.push_back(new CPar("Contin. Window Height", m_ContinuousHeight - 1, kHeightChoices));
    if (!view)
        return;

    CQelDoc* doc = view->Document();
    std::string choices = "None\nNew Event...\n";
    int current = 0;
    for (size_t i = 0; doc && i < doc->m_ReferenceVars.size(); ++i) {
        CPar* var = doc->m_ReferenceVars[i];
        choices += var->GetDisplayName() + "\n";
        // Two fixed choices come before the variables, so the second variable is choice 3. Of
        // several with the same name the first is taken.
        if (current == 0 && !m_ClickTarget.empty() && var->m_Name == m_ClickTarget)
            current = 2 + static_cast<int>(i);
    }
    list.push_back(new CPar(OneDParName::kOnMouseClickAddTo, current, choices.c_str()));
    list.push_back(MakeButton("Undo add timestamp", m_Undo.empty() ? "Not Available" : "Undo"));
    list.push_back(MakeButton("Redo add timestamp", m_Redo.empty() ? "Not Available" : "Redo"));
    list.push_back(new CPar(OneDParName::kAnimationDirection, m_AnimationDirection, "Forward\nReverse"));
    list.push_back(MakeButton("Animation", "Start"));
    list.push_back(MakeButton("Animation", "Stop"));
    list.push_back(new CPar(OneDParName::kAnimationTimerMs, static_cast<double>(m_AnimationPeriod)));
    list.push_back(new CPar(OneDParName::kAnimationShiftPix, static_cast<double>(m_AnimationShift)));
    list.push_back(new CPar(OneDParName::kShowCrosshair, static_cast<short>(m_VertCrosshair), "Vertical"));
    list.push_back(new CPar(OneDParName::kShowCrosshair, static_cast<short>(m_HorCrosshair), "Horizontal"));
}

void C1DPars3::ApplyParameterList(CParList& list)
{
    C1DViewModel* view = ValidView();
    if (!view)
        return;
    const int oldHeight = m_ContinuousHeight;
    // Adds back the one taken off in FillParameterList and keeps the result within 1..10.
    if (list.size() > 2 && list[2])
        m_ContinuousHeight = std::clamp(list[2]->GetInt() + 1, 1, 10);
    view->SetContinuousHeight(m_ContinuousHeight);

    if (CPar* p = FindParameter(list, OneDParName::kAnimationDirection))
        m_AnimationDirection = p->GetInt();
    if (CPar* p = FindParameter(list, OneDParName::kAnimationTimerMs)) {
        m_AnimationPeriod = TruncatedAtLeast(p->GetDouble(), 0);
        if (m_AnimationPeriod <= 10)
            m_AnimationPeriod = 10;
    }
    if (CPar* p = FindParameter(list, OneDParName::kAnimationShiftPix)) {
        m_AnimationShift = TruncatedAtLeast(p->GetDouble(), 1);
        view->Host().SetAnimationPixelsOption(m_AnimationShift);
    }
    // Both flags have the same name, so the caption must tell them apart. A flag absent from the
    // list counts as off.
    CPar* vertical = FindParameterWithText(list, OneDParName::kShowCrosshair, "Vertical");
    CPar* horizontal = FindParameterWithText(list, OneDParName::kShowCrosshair, "Horizontal");
    m_VertCrosshair = vertical ? (vertical->GetInt() != 0 ? 1 : 0) : 0;
    m_HorCrosshair = horizontal ? (horizontal->GetInt() != 0 ? 1 : 0) : 0;
    IProfileStore& profile = GetProfileStore();
    profile.WriteProfileInt("1DView", "ShowHorCrosshair", m_HorCrosshair);
    profile.WriteProfileInt("1DView", "ShowVertCrosshair", m_VertCrosshair);

    // Before an animation start the view is rebuilt only if the row height changed; the settings
    // above are already stored by then.
    if (m_ApplyingBeforeStart && oldHeight == m_ContinuousHeight)
        return;
    view->PrepareView(m_ApplyingForChoice ? -1 : 0);
    view->Host().InvalidateAll();
}

void C1DPars3::OnParameterCommand(int code)
{
    C1DViewModel* view = ValidView();
    if (!view)
        return;
    // The codes are row numbers in the list built by FillParameterList, so moving a row there
    // means changing the codes too.
    switch (code) {
    case ONED_CMD_INCREASE:
        view->IncreaseXRange();
        break;
    case ONED_CMD_DECREASE:
        view->DecreaseXRange();
        break;
    case ONED_CMD_UNDO:
        if (!m_Undo.empty())
            view->UndoAddTimestamp();
        break;
    case ONED_CMD_REDO:
        if (!m_Redo.empty())
            view->RedoAddTimestamp();
        break;
    case ONED_CMD_START:
        // The running flag, which also hides the crosshair in the viewer's drawing, is set only if
        // the timer really started.
        if (view->StartAnimationTimer(m_AnimationPeriod))
            m_AnimationRunning = 1;
        break;
    case ONED_CMD_STOP:
        view->StopAnimationTimer();
        m_AnimationRunning = 0;
        break;
    default:
        break;
    }
}

void C1DPars3::SetClickTarget(int choice)
{
    C1DViewModel* view = ValidView();
    if (!view)
        return;
    // Stays in force for choice 0 and for an index past the list. With three variables, choices
    // 2..4 pick indexes 0..2, and 5 leaves "None".
    m_ClickTarget = "None";
    CQelDoc* doc = view->Document();
    const int candidates = doc ? static_cast<int>(doc->m_ReferenceVars.size()) : 0;
    if (choice == 1)
        m_ClickTarget.clear();
    else if (choice >= 2 && choice <= 1 + candidates)
        m_ClickTarget = doc->m_ReferenceVars[static_cast<size_t>(choice - 2)]->m_Name;
}
