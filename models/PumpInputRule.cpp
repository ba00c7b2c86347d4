#include "models/PumpInputRule.h"

namespace {

bool IsKey(PumpEvent event) {
  switch (event) {
  case PumpEvent::Key:
  case PumpEvent::CommandKey:
  case PumpEvent::MoveKey:
  case PumpEvent::CancelKey:
  case PumpEvent::KeyLookup:
  case PumpEvent::Shortcut:
  case PumpEvent::CloseShortcut:
  case PumpEvent::KeyRelease:
  case PumpEvent::ModifierKey:
    return true;
  default:
    return false;
  }
}

bool IsPress(PumpEvent event) {
  return event == PumpEvent::Press || event == PumpEvent::DoubleClick || event == PumpEvent::RightPress;
}

PumpOutcome With(PumpOutcome out, PumpAction action, PumpWord word = PumpWord::None) {
  out.m_Action = action;
  out.m_Word = word;
  return out;
}

// A release goes the way its press went.
PumpOutcome Release(const PumpInput& in, PumpOutcome out) {
  out.m_Press = PressFate::Passed;
  switch (in.m_Press) {
  case PressFate::Button:
    if (in.m_Target != PumpTarget::Button)
      return With(out, PumpAction::Drop);
    return With(out, PumpAction::Hold, in.m_Computing ? PumpWord::Waits : PumpWord::None);
  case PressFate::Swallowed:
    return With(out, PumpAction::Drop);
  case PressFate::Passed:
    break;
  }
  if (!in.m_Computing)
    return out;
  // A press that reached its widget before the computation, or through a
  // popup: a command's item and a button carry out their command later; a
  // page, a sheet or a pane does nothing.
  switch (in.m_Target) {
  case PumpTarget::MenuCommand:
  case PumpTarget::Button:
    return With(out, PumpAction::Hold, PumpWord::Waits);
  case PumpTarget::TypedField:
  case PumpTarget::Field:
  case PumpTarget::GridCell:
  case PumpTarget::Page:
    return With(out, PumpAction::Drop);
  default:
    return out;
  }
}

PumpOutcome Computing(const PumpInput& in, PumpOutcome out) {
  const PumpEvent event = in.m_Event;
  if (event == PumpEvent::CancelKey) {
    // Esc stops the computation, and the keys after it go where they are typed.
    out.m_RefusedClick = RefusedClick::None;
    return With(out, PumpAction::Cancel);
  }
  if (event == PumpEvent::CloseShortcut)
    return With(out, PumpAction::Close);
  if (IsKey(event)) {
    // A question or dialog shown meanwhile answers at once: its caller waits
    // for the computation anyway. The keys after it go where the focus is.
    if (in.m_Target == PumpTarget::Dialog) {
      out.m_RefusedClick = RefusedClick::None;
      return out;
    }
    // A release whose press reached its widget before the computation (F5
    // down just before a fetch began) ends that key where it went, after
    // the computation; one whose press is held goes with it.
    if (event == PumpEvent::KeyRelease && in.m_KeyPressPassed && in.m_Target != PumpTarget::Nothing)
      return With(out, PumpAction::Hold);
    if (event == PumpEvent::KeyRelease || in.m_Target == PumpTarget::Nothing)
      return With(out, PumpAction::Drop);
    if (event == PumpEvent::KeyLookup)
      return With(out, PumpAction::Hold);
    // The field that kept the focus at a refused click has lost it since.
    if (out.m_RefusedClick == RefusedClick::AfterTyping && in.m_Target != PumpTarget::TypedField)
      out.m_RefusedClick = RefusedClick::None;
    if (out.m_RefusedClick != RefusedClick::None) {
      // A modifier alone is no key typed after the click: nothing to say.
      if (event == PumpEvent::ModifierKey)
        return With(out, PumpAction::Drop);
      return With(out, PumpAction::Refuse, PumpWord::KeysRefused);
    }
    return With(out, PumpAction::Hold, event == PumpEvent::Shortcut ? PumpWord::Waits : PumpWord::None);
  }
  if (IsPress(event)) {
    out.m_Press = PressFate::Swallowed;
    switch (in.m_Target) {
    case PumpTarget::Dialog:
      out.m_RefusedClick = RefusedClick::None;
      out.m_Press = PressFate::Passed;
      return out;
    case PumpTarget::Menu:
    case PumpTarget::MenuCommand:
    case PumpTarget::TabCloseBox:
    case PumpTarget::WindowBox:
    case PumpTarget::Nothing:
      out.m_Press = PressFate::Passed;
      return out;
    case PumpTarget::Tab:
      // Brings its window forward, and with it the focus: after the keys
      // that wait, which belong to the window they were typed into.
      if (!in.m_KeysWaiting) {
        out.m_Press = PressFate::Passed;
        return out;
      }
      if (event == PumpEvent::Press)
        return With(out, PumpAction::Hold, PumpWord::Waits);
      return With(out, PumpAction::Drop);
    case PumpTarget::Button:
      // A right click clicks no button.
      if (event == PumpEvent::RightPress)
        return With(out, PumpAction::Refuse, PumpWord::ClickRefused);
      out.m_Press = PressFate::Button;
      return With(out, PumpAction::KeepPress);
    case PumpTarget::TypedField:
      // A click into the field being typed into says the keys are its own.
      out.m_RefusedClick = RefusedClick::None;
      return With(out, PumpAction::Refuse, PumpWord::ClickRefused);
    case PumpTarget::Field:
    case PumpTarget::GridCell:
    case PumpTarget::Page:
      // It would act on what the computation is using; the keys after it
      // were meant for what was clicked.
      if (out.m_RefusedClick == RefusedClick::None || in.m_FieldTyped)
        out.m_RefusedClick = in.m_FieldTyped ? RefusedClick::AfterTyping : RefusedClick::Refused;
      return With(out, PumpAction::Refuse, PumpWord::ClickRefused);
    }
  }
  // A wheel, a context menu, a drop.
  return With(out, PumpAction::Drop);
}

PumpOutcome Idle(const PumpInput& in, PumpOutcome out) {
  const PumpEvent event = in.m_Event;
  // The computation has returned: what a click refused during it shut out
  // ends, and the keys go where the focus is (after the keys typed before
  // the click, which may still wait to be carried out).
  out.m_RefusedClick = RefusedClick::None;
  if (IsPress(event)) {
    // A click says where the keys after it go; the keys typed before it are
    // carried out first, where they were typed.
    out.m_Press = PressFate::Passed;
    return With(out, in.m_KeysWaiting ? PumpAction::PassAfterKeys : PumpAction::Pass);
  }
  if (!IsKey(event) || in.m_Target == PumpTarget::Dialog || !in.m_KeysWaiting)
    return out;
  // Newer keys join those that wait, so none overtakes an older one; a
  // release whose press is held goes with it.
  if ((event == PumpEvent::KeyRelease && !in.m_KeyPressPassed) || in.m_Target == PumpTarget::Nothing)
    return With(out, PumpAction::Drop);
  return With(out, PumpAction::Hold);
}

} // namespace

PumpOutcome DecidePumpInput(const PumpInput& in) {
  PumpOutcome out;
  out.m_RefusedClick = in.m_RefusedClick;
  out.m_Press = in.m_Press;
  if (in.m_Event == PumpEvent::Returned) {
    // What a refused click shut out ends with its computation: the keys
    // after it go where the focus is, as the status bar showed it then.
    out.m_RefusedClick = RefusedClick::None;
    return out;
  }
  // A dialog's own loop gets its input as usual, or nobody could answer it;
  // after a dialog the keys go where the focus is, refused click or not.
  if (in.m_ModalLoop) {
    out.m_RefusedClick = RefusedClick::None;
    return out;
  }
  if (in.m_Event == PumpEvent::Release)
    return Release(in, out);
  return in.m_Computing ? Computing(in, out) : Idle(in, out);
}

const char* PumpWordText(PumpWord word) {
  switch (word) {
  case PumpWord::ClickRefused:
    return "The click was not carried out: Velmora is calculating (Esc stops).";
  case PumpWord::KeysRefused:
    return "The keys typed after a click that was not carried out were not carried out either: Velmora is "
           "calculating (Esc stops).";
  case PumpWord::Waits: // the held command's own word (IAppShell::HoldWhileBusy)
  case PumpWord::None:
    break;
  }
  return "";
}
