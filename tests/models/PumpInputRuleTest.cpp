// The pump's input rule as one table: what becomes of a key, a click or a
// wheel during a computation and after it, where it lands and in which
// state. Every input the rule can be asked about is checked against the
// first row of the table that matches it, and every row is met.
#include "models/PumpInputRule.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace {

using E = PumpEvent;
using T = PumpTarget;
using A = PumpAction;
using W = PumpWord;
using R = RefusedClick;
using P = PressFate;

// The first test crosses these four lists with 32 flag settings: 16 events, 12 targets, 3 refused
// states and 3 press states give 55,296 inputs. The lists are kept by hand, so a new enumerator is
// tested only once it is added here, and then the table needs a row that matches it.
constexpr E kAllEvents[] = {E::Key,         E::CommandKey,    E::MoveKey,    E::CancelKey,   E::KeyLookup,
                            E::Shortcut,    E::CloseShortcut, E::KeyRelease, E::ModifierKey, E::Press,
                            E::Release,     E::DoubleClick,   E::RightPress, E::Wheel,       E::Drag,
                            E::Returned};
constexpr T kAllTargets[] = {T::TypedField, T::Field,       T::GridCell, T::Button, T::Tab,  T::TabCloseBox,
                             T::WindowBox,  T::Menu,        T::MenuCommand, T::Dialog, T::Page, T::Nothing};
constexpr R kAllRefused[] = {R::None, R::Refused, R::AfterTyping};
constexpr P kAllPresses[] = {P::Passed, P::Button, P::Swallowed};

// A column's condition: any value, or one of a few.
template <class V> struct OneOf {
  // A column cannot say "no value": an empty list matches everything, so a row that should never
  // match cannot be written this way.
  std::vector<V> m_Values; // empty: any
  OneOf() = default;
  // Not explicit on purpose of the table: a row can give a braced list or one of the named lists
  // below and it converts in place. The values are copied into the vector.
  OneOf(std::initializer_list<V> values) : m_Values(values) {}
  bool Holds(V v) const {
    // This is what makes {} in a row's column mean that the column does not matter.
    if (m_Values.empty())
      return true;
    for (V value : m_Values)
      if (value == v)
        return true;
    return false;
  }
};
enum class Is { Any, Yes, No };
// Any accepts both values. Otherwise the condition, read as a bool, must equal the value: with
// Is::No and false, (No == Yes) is false and false == false holds; with Is::No and true it does
// not.
bool Holds(Is is, bool value) { return is == Is::Any || (is == Is::Yes) == value; }

// The refused click after the input.
enum class Then { Same, None, Refused, AfterTyping };
// What the press became, for its release.
enum class Fate { Same, Passed, Button, Swallowed };

// One line of the table: conditions to match an input, then the outcome expected for it. Rows are
// filled by position, so the order of the fields is the order of the columns, and a field inserted
// in the middle shifts every row. Trailing columns may be left out and take the defaults given
// here: pass, no word, both carried states unchanged.
struct Row {
  const char* m_Says;
  OneOf<E> m_Events;
  OneOf<T> m_Targets;
  Is m_Computing = Is::Any;
  Is m_ModalLoop = Is::Any;
  Is m_KeysWaiting = Is::Any;
  Is m_FieldTyped = Is::Any;
  OneOf<R> m_Refused;
  OneOf<P> m_Press;
  A m_Action = A::Pass;
  W m_Word = W::None;
  Then m_Then = Then::Same;
  Fate m_Fate = Fate::Same;
  // It stands last because only rows about a key's release ask for it; such a row must write out
  // the fate column before it, even when that is Fate::Same.
  Is m_KeyPressPassed = Is::Any; // a key's release: its press reached its widget

  // All nine conditions must hold together. Matching says nothing about other rows: a wide row
  // also matches inputs that a narrower row above it has already taken, so only the search order
  // in the first test gives a row its meaning.
  bool Matches(const PumpInput& in) const {
    return m_Events.Holds(in.m_Event) && m_Targets.Holds(in.m_Target) && Holds(m_Computing, in.m_Computing) &&
           Holds(m_ModalLoop, in.m_ModalLoop) && Holds(m_KeysWaiting, in.m_KeysWaiting) &&
           Holds(m_FieldTyped, in.m_FieldTyped) && m_Refused.Holds(in.m_RefusedClick) && m_Press.Holds(in.m_Press) &&
           Holds(m_KeyPressPassed, in.m_KeyPressPassed);
  }
  // Builds the whole outcome from the row, but needs the input too, because Same means "as it came
  // in". For example, a second refused click, with AfterTyping in the input and Then::Same in its
  // row, is expected to leave AfterTyping, while its Fate::Swallowed replaces whatever press state
  // came in.
  PumpOutcome Expected(const PumpInput& in) const {
    PumpOutcome out;
    out.m_Action = m_Action;
    out.m_Word = m_Word;
    // Row's own enum is needed here since RefusedClick has no value for "unchanged". A new Then
    // value needs a case, or the outcome keeps the default of PumpOutcome.
    switch (m_Then) {
    case Then::Same: out.m_RefusedClick = in.m_RefusedClick; break;
    case Then::None: out.m_RefusedClick = R::None; break;
    case Then::Refused: out.m_RefusedClick = R::Refused; break;
    case Then::AfterTyping: out.m_RefusedClick = R::AfterTyping; break;
    }
    // The press state is carried the same way, so that a later release can be judged by what
    // became of its press and not only by where the mouse is.
    switch (m_Fate) {
    case Fate::Same: out.m_Press = in.m_Press; break;
    case Fate::Passed: out.m_Press = P::Passed; break;
    case Fate::Button: out.m_Press = P::Button; break;
    case Fate::Swallowed: out.m_Press = P::Swallowed; break;
    }
    return out;
  }
};

// Keys that a refused click shuts out. Esc, the close shortcuts, a key's release and a lone
// modifier are absent because rows of their own decide them during a computation. These lists are
// defined above kRule, so they are ready when the table is built from them.
const std::initializer_list<E> kTyped = {E::Key, E::CommandKey, E::MoveKey, E::KeyLookup, E::Shortcut};
// Every key event, used for dialogs and for the time after a computation. Esc and the close
// shortcuts are in it, yet during a computation their own rows stand above the dialog's row, so
// Esc aimed at a dialog still cancels unless the dialog runs its own loop.
const std::initializer_list<E> kKeys = {E::Key,       E::CommandKey,    E::MoveKey,    E::CancelKey,  E::KeyLookup,
                                        E::Shortcut, E::CloseShortcut, E::KeyRelease, E::ModifierKey};
// A modifier pressed alone types nothing; otherwise it waits as a key does.
const std::initializer_list<E> kTypedOrModifier = {E::Key,      E::CommandKey, E::MoveKey,
                                                   E::KeyLookup, E::Shortcut,   E::ModifierKey};
// The three ways a press arrives. The release is left out because it is judged by the stored press
// state, in rows of its own.
const std::initializer_list<E> kClicks = {E::Press, E::DoubleClick, E::RightPress};
// TypedField is missing because a click there has its own row: it is refused too, but it sets the
// refused state to None, so that the keys after it are held and not refused.
const std::initializer_list<T> kRefusedWhere = {T::Field, T::GridCell, T::Page};
// Any widget: everything but nothing.
const std::initializer_list<T> kSomewhere = {T::TypedField, T::Field, T::GridCell, T::Button,
                                             T::Tab,        T::TabCloseBox, T::WindowBox, T::Menu,
                                             T::MenuCommand, T::Dialog, T::Page};

// The rule, first matching row first. Columns: what it says, events,
// targets, computing, modal loop, keys waiting, field typed into, refused
// click, the press's fate -> action, word, refused click after, fate after.
const Row kRule[] = {
    // The computation's end.
    {"a computation has returned: what its refused click shut out ends, keys go where they are typed again",
     {E::Returned}, {}, Is::Any, Is::Any, Is::Any, Is::Any, {}, {}, A::Pass, W::None, Then::None},
    {"a dialog's own loop gets its input, and after a dialog keys go where the focus is", {}, {}, Is::Any, Is::Yes,
     Is::Any, Is::Any, {}, {}, A::Pass, W::None, Then::None},

    // A release goes the way its press went.
    {"a button's click is held at the release over it", {E::Release}, {T::Button}, Is::Yes, Is::No, Is::Any,
     Is::Any, {}, {P::Button}, A::Hold, W::Waits, Then::Same, Fate::Passed},
    {"a button pressed during the computation is clicked at a release after it", {E::Release}, {T::Button}, Is::No,
     Is::No, Is::Any, Is::Any, {}, {P::Button}, A::Hold, W::None, Then::Same, Fate::Passed},
    {"a release away from the button pressed clicks nothing", {E::Release}, {}, Is::Any, Is::No, Is::Any, Is::Any,
     {}, {P::Button}, A::Drop, W::None, Then::Same, Fate::Passed},
    {"the release of a press that was refused, dropped or held", {E::Release}, {}, Is::Any, Is::No, Is::Any,
     Is::Any, {}, {P::Swallowed}, A::Drop, W::None, Then::Same, Fate::Passed},
    {"a release after the computation", {E::Release}, {}, Is::No, Is::No, Is::Any, Is::Any, {}, {}, A::Pass,
     W::None, Then::Same, Fate::Passed},
    {"a menu's command and a button pressed before the computation wait for it", {E::Release},
     {T::MenuCommand, T::Button}, Is::Yes, Is::No, Is::Any, Is::Any, {}, {}, A::Hold, W::Waits, Then::Same,
     Fate::Passed},
    {"a release on a page does nothing", {E::Release}, {T::TypedField, T::Field, T::GridCell, T::Page}, Is::Yes,
     Is::No, Is::Any, Is::Any, {}, {}, A::Drop, W::None, Then::Same, Fate::Passed},
    {"a release in a dialog, a menu, a tab", {E::Release}, {}, Is::Yes, Is::No, Is::Any, Is::Any, {}, {}, A::Pass,
     W::None, Then::Same, Fate::Passed},

    // Keys during the computation.
    {"Esc stops the computation, reaches no window and ends what a refused click shut out", {E::CancelKey}, {},
     Is::Yes, Is::No, Is::Any, Is::Any, {}, {}, A::Cancel, W::None, Then::None},
    {"Ctrl+W, Ctrl+F4 and Ctrl+Q ask to close; the close waits by its rule", {E::CloseShortcut}, {}, Is::Yes,
     Is::No, Is::Any, Is::Any, {}, {}, A::Close},
    {"keys for a dialog shown meanwhile reach it at once; the keys after it go where the focus is", kKeys,
     {T::Dialog}, Is::Yes, Is::No, Is::Any, Is::Any, {}, {}, A::Pass, W::None, Then::None},
    {"a key's release whose press reached its widget before the computation ends that key after it",
     {E::KeyRelease}, kSomewhere, Is::Yes, Is::No, Is::Any, Is::Any, {}, {}, A::Hold, W::None, Then::Same,
     Fate::Same, Is::Yes},
    {"a key's release: its press is what is held", {E::KeyRelease}, {}, Is::Yes, Is::No, Is::Any, Is::Any, {}, {},
     A::Drop},
    {"a key that no widget takes", kTypedOrModifier, {T::Nothing}, Is::Yes, Is::No, Is::Any, Is::Any, {}, {},
     A::Drop},
    {"the lookup of a key's shortcut reaches no widget: the key or its shortcut follows", {E::KeyLookup}, {},
     Is::Yes, Is::No, Is::Any, Is::Any, {}, {}, A::Hold},
    {"a modifier alone after a refused click is no key typed: not carried out, nothing said", {E::ModifierKey},
     {}, Is::Yes, Is::No, Is::Any, Is::Any, {R::Refused}, {}, A::Drop},
    {"a modifier alone while the field typed into keeps the focus: not carried out, nothing said",
     {E::ModifierKey}, {T::TypedField}, Is::Yes, Is::No, Is::Any, Is::Any, {R::AfterTyping}, {}, A::Drop},
    {"keys and shortcuts after a refused click are not carried out", kTyped, {}, Is::Yes, Is::No, Is::Any, Is::Any,
     {R::Refused}, {}, A::Refuse, W::KeysRefused},
    {"keys and shortcuts after a refused click are not carried out while the field typed into keeps the focus",
     kTyped, {T::TypedField}, Is::Yes, Is::No, Is::Any, Is::Any, {R::AfterTyping}, {}, A::Refuse, W::KeysRefused},
    {"a later computation's shortcut, once that field has lost the focus, waits as any command's", {E::Shortcut},
     {}, Is::Yes, Is::No, Is::Any, Is::Any, {R::AfterTyping}, {}, A::Hold, W::Waits, Then::None},
    {"a later computation's key, once that field has lost the focus, waits", kTypedOrModifier, {}, Is::Yes, Is::No,
     Is::Any, Is::Any, {R::AfterTyping}, {}, A::Hold, W::None, Then::None},
    {"a command's key waits for the computation, and the status bar says so", {E::Shortcut}, {}, Is::Yes, Is::No,
     Is::Any, Is::Any, {}, {}, A::Hold, W::Waits},
    {"a key typed waits for the computation, in the order typed", kTypedOrModifier, {}, Is::Yes, Is::No, Is::Any,
     Is::Any, {}, {}, A::Hold},

    // Clicks during the computation.
    {"a dialog shown meanwhile answers at once; the keys after it go where the focus is", kClicks, {T::Dialog},
     Is::Yes, Is::No, Is::Any, Is::Any, {}, {}, A::Pass, W::None, Then::None, Fate::Passed},
    {"a menu, a tab's or a window's box, a popup answer at once",
     kClicks, {T::Menu, T::MenuCommand, T::TabCloseBox, T::WindowBox, T::Nothing}, Is::Yes, Is::No,
     Is::Any, Is::Any, {}, {}, A::Pass, W::None, Then::Same, Fate::Passed},
    {"a tab brings its window forward at once while no keys wait", kClicks, {T::Tab}, Is::Yes, Is::No, Is::No,
     Is::Any, {}, {}, A::Pass, W::None, Then::Same, Fate::Passed},
    {"a tab brings its window forward after the keys that wait", {E::Press}, {T::Tab}, Is::Yes, Is::No, Is::Yes,
     Is::Any, {}, {}, A::Hold, W::Waits, Then::Same, Fate::Swallowed},
    {"a tab's second press or right press while keys wait", {E::DoubleClick, E::RightPress}, {T::Tab}, Is::Yes,
     Is::No, Is::Yes, Is::Any, {}, {}, A::Drop, W::None, Then::Same, Fate::Swallowed},
    {"a right click clicks no button", {E::RightPress}, {T::Button}, Is::Yes, Is::No, Is::Any, Is::Any, {}, {},
     A::Refuse, W::ClickRefused, Then::Same, Fate::Swallowed},
    {"a button's press is kept for its release", kClicks, {T::Button}, Is::Yes, Is::No, Is::Any, Is::Any, {}, {},
     A::KeepPress, W::None, Then::Same, Fate::Button},
    {"a click into the field typed into is refused and leaves the keys theirs", kClicks, {T::TypedField}, Is::Yes,
     Is::No, Is::Any, Is::Any, {}, {}, A::Refuse, W::ClickRefused, Then::None, Fate::Swallowed},
    {"a click elsewhere after keys were typed into a field: typed keys after it wait for a click",
     kClicks, kRefusedWhere, Is::Yes, Is::No, Is::Any, Is::Yes, {}, {}, A::Refuse, W::ClickRefused,
     Then::AfterTyping, Fate::Swallowed},
    {"another refused click keeps what the first decided", kClicks, kRefusedWhere, Is::Yes, Is::No, Is::Any,
     Is::Any, {R::AfterTyping}, {}, A::Refuse, W::ClickRefused, Then::Same, Fate::Swallowed},
    {"a click on a page, a sheet or a pane with nothing typed: refused until the computation returns", kClicks,
     kRefusedWhere, Is::Yes, Is::No, Is::Any, Is::Any, {}, {}, A::Refuse, W::ClickRefused, Then::Refused,
     Fate::Swallowed},
    {"a wheel, a context menu, a drop during the computation", {E::Wheel, E::Drag}, {}, Is::Yes, Is::No, Is::Any,
     Is::Any, {}, {}, A::Drop},

    // After the computation.
    {"a click after it says where keys go; the keys typed before it are carried out first", kClicks, {}, Is::No,
     Is::No, Is::Yes, Is::Any, {}, {}, A::PassAfterKeys, W::None, Then::None, Fate::Passed},
    {"a click after it says where keys go", kClicks, {}, Is::No, Is::No, Is::No, Is::Any, {}, {}, A::Pass, W::None,
     Then::None, Fate::Passed},
    {"a wheel or a drop after it", {E::Wheel, E::Drag}, {}, Is::No, Is::No, Is::Any, Is::Any, {}, {}, A::Pass,
     W::None, Then::None},
    {"a key for a dialog; the keys after it go where the focus is", kKeys, {T::Dialog}, Is::No, Is::No, Is::Any,
     Is::Any, {}, {}, A::Pass, W::None, Then::None},
    // Once the computation has returned nothing shuts keys out.
    {"a key after the computation", kKeys, {}, Is::No, Is::No, Is::No, Is::Any, {}, {}, A::Pass, W::None,
     Then::None},
    {"a key's release whose press reached its widget joins the keys that wait, after them", {E::KeyRelease},
     kSomewhere, Is::No, Is::No, Is::Yes, Is::Any, {}, {}, A::Hold, W::None, Then::None, Fate::Same, Is::Yes},
    {"a key's release while keys wait: the press is what is held", {E::KeyRelease}, {}, Is::No, Is::No, Is::Yes,
     Is::Any, {}, {}, A::Drop, W::None, Then::None},
    {"a key that no widget takes while keys wait", kKeys, {T::Nothing}, Is::No, Is::No, Is::Yes, Is::Any, {}, {},
     A::Drop, W::None, Then::None},
    {"a key joins the keys that wait, so that none overtakes an older one", kKeys, {}, Is::No, Is::No, Is::Yes,
     Is::Any, {}, {}, A::Hold, W::None, Then::None},
};

// Names an input in a failure message. Event, target, refused click and press appear as the
// numbers of their enumerators, so they are looked up in the enums' declarations; the flags are
// spelled out, most of them only when set.
std::string Describe(const PumpInput& in) {
  std::ostringstream text;
  // The text ", its press held" appears when m_KeyPressPassed is false, whatever the event is,
  // though the table asks about that flag only for a key's release.
  text << "event " << static_cast<int>(in.m_Event) << ", target " << static_cast<int>(in.m_Target)
       << (in.m_Computing ? ", computing" : ", idle") << (in.m_ModalLoop ? ", modal loop" : "")
       << (in.m_KeysWaiting ? ", keys waiting" : "") << (in.m_FieldTyped ? ", field typed into" : "")
       << (in.m_KeyPressPassed ? "" : ", its press held")
       << ", refused click " << static_cast<int>(in.m_RefusedClick) << ", press " << static_cast<int>(in.m_Press);
  return text.str();
}

// Runs the table and DecidePumpInput side by side over every combination and compares action, word
// and both carried states. It also proves two things about the table itself: that no input is left
// without a row, and that no row is hidden entirely by the rows above it.
TEST(PumpInputRule, EveryInputFollowsTheFirstRowOfTheTableThatMatchesIt) {
  // One counter per row, raised only when the row is the first match.
  std::vector<int> met(std::size(kRule), 0);
  int unmatched = 0;
  for (E event : kAllEvents)
    for (T target : kAllTargets)
      for (int flags = 0; flags < 32; ++flags)
        for (R refused : kAllRefused)
          for (P press : kAllPresses) {
            PumpInput in;
            in.m_Event = event;
            in.m_Target = target;
            // Each flag is one bit of the counter, so 0 to 31 covers every combination. With flags
            // 13, which is 8 + 4 + 1, the input is computing, has keys waiting and a field typed
            // into, has no modal loop, and its key press did not pass.
            in.m_Computing = flags & 1;
            in.m_ModalLoop = flags & 2;
            in.m_KeysWaiting = flags & 4;
            in.m_FieldTyped = flags & 8;
            in.m_KeyPressPassed = flags & 16;
            in.m_RefusedClick = refused;
            in.m_Press = press;
            const Row* row = nullptr;
            // The first match wins, so narrow rows must stand above wide ones. Take a release
            // during a computation with the press state Button: over a button it meets the row
            // that holds the click; over a page it fails that row's target and falls to the one
            // that drops it. Were those two swapped, the wide row would take both. The loop
            // variable is a reference because its address is kept and later subtracted from kRule.
            for (const Row& r : kRule)
              if (r.Matches(in)) {
                row = &r;
                break;
              }
            if (!row) {
              // Only the first four gaps are printed, since one missing row can leave hundreds of
              // inputs unmatched; the full number is checked after the loops.
              if (++unmatched < 5)
                ADD_FAILURE() << "no row for " << Describe(in);
              continue;
            }
            // The pointer points into kRule, so the difference is the row's index.
            ++met[static_cast<size_t>(row - kRule)];
            const PumpOutcome expected = row->Expected(in);
            const PumpOutcome got = DecidePumpInput(in);
            const bool same = got.m_Action == expected.m_Action && got.m_Word == expected.m_Word &&
                              got.m_RefusedClick == expected.m_RefusedClick && got.m_Press == expected.m_Press;
            EXPECT_TRUE(same) << row->m_Says << "\n  " << Describe(in) << "\n  got action "
                              << static_cast<int>(got.m_Action) << ", word " << static_cast<int>(got.m_Word)
                              << ", refused click " << static_cast<int>(got.m_RefusedClick) << ", press "
                              << static_cast<int>(got.m_Press);
            // Stops at the first difference, as one wrong decision usually fails for many
            // combinations of the columns that do not matter. The two checks after the loops are
            // then not reached, so their silence means nothing until this one passes.
            if (!same)
              return;
          }
  EXPECT_EQ(unmatched, 0);
  // A count of zero means the rows above already take everything this row could match, or that its
  // conditions cannot be met. Moving a wide row up is the usual way to cause it.
  for (size_t i = 0; i < std::size(kRule); ++i)
    EXPECT_GT(met[i], 0) << "no input reaches the row \"" << kRule[i].m_Says << "\"";
}

// Input after input, the state carried from one to the next as the
// application carries it.
struct Step {
  // One input of a story with the action expected for it. The two flags at the end are given by
  // the story itself, because the outcome does not report them: a step after a held key must say
  // that keys are waiting.
  E m_Event;
  T m_Target;
  bool m_Computing;
  A m_Action;
  bool m_KeysWaiting = false;
  bool m_FieldTyped = false;
};

// Feeds the steps to the rule in order and checks the action alone; words and states are covered
// by the table. The modal loop and key press flags are never set here and keep the defaults of
// PumpInput. The story of F5 depends on that: its release is held only if its press counts as
// having reached its widget.
void Tell(const char* story, std::initializer_list<Step> steps) {
  SCOPED_TRACE(story);
  // Created once for the whole story, so that the refused click and the press state live on from
  // step to step.
  PumpInput in;
  int n = 0;
  for (const Step& step : steps) {
    in.m_Event = step.m_Event;
    in.m_Target = step.m_Target;
    in.m_Computing = step.m_Computing;
    in.m_KeysWaiting = step.m_KeysWaiting;
    in.m_FieldTyped = step.m_FieldTyped;
    const PumpOutcome out = DecidePumpInput(in);
    // A failed step does not end the story. The later steps go on from the state the rule really
    // returned, so the first failure reported is the one to look at.
    EXPECT_EQ(out.m_Action, step.m_Action) << "step " << n << ": " << Describe(in);
    // These two fields are all the memory the rule has between inputs. Without copying them back,
    // a key after a refused click would look like any other key and be held.
    in.m_RefusedClick = out.m_RefusedClick;
    in.m_Press = out.m_Press;
    ++n;
  }
}

TEST(PumpInputRule, AClickRefusedDuringAComputationShutsNoKeyOutForLong) {
  // The press leaves Refused and Swallowed, so its release is dropped. Returned then clears the
  // refused state, and the lookup, the shortcut and the key all pass.
  Tell("a stray click on the page with nothing typed: Ctrl+O works as soon as Qel is idle",
      {{E::Press, T::Page, true, A::Refuse},
       {E::Release, T::Page, true, A::Drop},
       {E::Returned, T::Nothing, false, A::Pass},
       {E::KeyLookup, T::TypedField, false, A::Pass},
       {E::Shortcut, T::TypedField, false, A::Pass},
       {E::Key, T::TypedField, false, A::Pass}});
  // The same shortcut is refused before Esc and held after it, though the computation still counts
  // as running: cancelling sets the refused state to None at once, without waiting for Returned.
  Tell("Esc during the computation ends it: Ctrl+O then waits for the computation as any command",
      {{E::Press, T::Page, true, A::Refuse},
       {E::Shortcut, T::TypedField, true, A::Refuse},
       {E::CancelKey, T::TypedField, true, A::Cancel},
       {E::Shortcut, T::TypedField, true, A::Hold},
       {E::Key, T::TypedField, true, A::Hold, true}});
  // Because the field was typed into, the click leaves AfterTyping, and the next two keys are
  // refused. The fifth step comes when computing is already false but before Returned: the key is
  // held behind the older keys and not passed, which keeps the order typed.
  Tell("keys typed into a cell, a click on another cell: the keys after it are not carried out until the "
       "computation returns; then they join the keys typed before the click",
      {{E::Key, T::TypedField, true, A::Hold},
       {E::Press, T::GridCell, true, A::Refuse, true, true},
       {E::Key, T::TypedField, true, A::Refuse, true, true},
       {E::CommandKey, T::TypedField, true, A::Refuse, true, true},
       {E::Key, T::TypedField, false, A::Hold, true, true},
       {E::Returned, T::Nothing, false, A::Pass, true, true},
       {E::Key, T::TypedField, false, A::Pass, false, true},
       {E::CommandKey, T::TypedField, false, A::Pass, false, true}});
  // Esc here goes to a dialog with no computation running, so it passes as an ordinary key and is
  // not expected to cancel anything.
  Tell("\"0.002\" typed during a computation, a refused click; once Qel is idle Ctrl+O, Esc and \"5\"",
      {{E::Key, T::TypedField, true, A::Hold},
       {E::Press, T::Page, true, A::Refuse, true, true},
       {E::Returned, T::Nothing, false, A::Pass, true, true},
       {E::Shortcut, T::TypedField, false, A::Pass, false, true},
       {E::CancelKey, T::Dialog, false, A::Pass, false, true},
       {E::Key, T::TypedField, false, A::Pass, false, true},
       {E::CommandKey, T::TypedField, false, A::Pass, false, true}});
  // The key answered in the dialog passes and clears AfterTyping, so the same kind of key that was
  // refused a step earlier is held afterwards.
  Tell("a box shown by the computation after a refused click: the keys after its answer wait for the computation",
      {{E::Key, T::TypedField, true, A::Hold},
       {E::Press, T::GridCell, true, A::Refuse, true, true},
       {E::Key, T::TypedField, true, A::Refuse, true, true},
       {E::CommandKey, T::Dialog, true, A::Pass, true, true},
       {E::Key, T::TypedField, true, A::Hold, true, true},
       {E::CommandKey, T::TypedField, true, A::Hold, true, true}});
  // The second click is refused as well, yet the keys after it are held: a click into the typed
  // field leaves None, where one on another cell would leave AfterTyping.
  Tell("a click into the field typed into during a later fetch: \"005\", Enter and F5 wait and are carried out",
      {{E::Press, T::GridCell, true, A::Refuse, false, true},
       {E::Returned, T::Nothing, false, A::Pass, false, true},
       {E::Press, T::TypedField, true, A::Refuse, false, true},
       {E::Key, T::TypedField, true, A::Hold, false, true},
       {E::Key, T::TypedField, true, A::Hold, true, true},
       {E::Key, T::TypedField, true, A::Hold, true, true},
       {E::CommandKey, T::TypedField, true, A::Hold, true, true},
       {E::CommandKey, T::TypedField, true, A::Hold, true, true}});
  // The lone modifier is dropped while the refusal lasts. Without its own row it would fall
  // through to the wider rows and be held among the waiting keys.
  Tell("Ctrl pressed alone for a shortcut after a refused click types nothing; the shortcut works",
      {{E::Key, T::TypedField, true, A::Hold},
       {E::Press, T::GridCell, true, A::Refuse, true, true},
       {E::ModifierKey, T::TypedField, true, A::Drop, true, true},
       {E::Returned, T::Nothing, false, A::Pass, true, true},
       {E::ModifierKey, T::TypedField, false, A::Pass, false, true},
       {E::Shortcut, T::TypedField, false, A::Pass, false, true},
       {E::Key, T::TypedField, false, A::Pass, false, true}});
  // The press passed while idle, so its widget still awaits the release. Dropping the release
  // would leave the key down for that widget; it is held, which is why keys are waiting in the
  // last step.
  Tell("F5 down just before a fetch begins, up during it: its release ends it after the fetch",
      {{E::CommandKey, T::GridCell, false, A::Pass},
       {E::KeyRelease, T::GridCell, true, A::Hold},
       {E::Returned, T::Nothing, false, A::Pass, true}});
  // Returned clears AfterTyping, so afterwards keys pass whether they are aimed at the grid or at
  // a field.
  Tell("the field's editor closed after the computation: keys go where the focus is",
      {{E::Press, T::GridCell, true, A::Refuse, false, true},
       {E::Returned, T::Nothing, false, A::Pass},
       {E::CommandKey, T::TypedField, false, A::Pass},
       {E::Key, T::GridCell, false, A::Pass},
       {E::Key, T::TypedField, false, A::Pass}});
}

// A refused click shuts keys out only until its computation returns or a
// dialog comes between: every kind of key, after a click refused with or
// without keys typed before it, while the computation runs or after it has
// returned, with or without a dialog (a key in it, or input in its loop)
// between the click and the key.
TEST(PumpInputRule, TheRefusalEndsWithTheComputationOrADialogBetween) {
  enum class Between { Nothing, KeyInADialog, ClickInADialog, InputInADialogsLoop };
  const struct {
    const char* m_Says;
    bool m_Running;
    std::vector<Between> m_Between;
    std::vector<E> m_Keys;
    A m_Action;
    W m_Word;
  } rows[] = {
      {"while the computation runs, keys after the click are not carried out", true, {Between::Nothing},
       {E::Key, E::CommandKey, E::MoveKey, E::Shortcut}, A::Refuse, W::KeysRefused},
      {"while it runs, a modifier alone is no key typed", true, {Between::Nothing}, {E::ModifierKey}, A::Drop,
       W::None},
      {"while it runs, after a dialog keys wait for the computation as any keys", true,
       {Between::KeyInADialog, Between::ClickInADialog, Between::InputInADialogsLoop},
       {E::Key, E::CommandKey, E::MoveKey, E::ModifierKey}, A::Hold, W::None},
      {"while it runs, after a dialog a shortcut waits for the computation and says so", true,
       {Between::KeyInADialog, Between::ClickInADialog, Between::InputInADialogsLoop}, {E::Shortcut}, A::Hold,
       W::Waits},
      {"once the computation has returned every key goes where the focus is", false,
       {Between::Nothing, Between::KeyInADialog, Between::ClickInADialog, Between::InputInADialogsLoop},
       {E::Key, E::CommandKey, E::MoveKey, E::Shortcut, E::ModifierKey}, A::Pass, W::None},
  };
  for (bool typedBefore : {false, true})
    for (const auto& row : rows)
      for (Between between : row.m_Between)
        for (E key : row.m_Keys) {
          SCOPED_TRACE(std::string(row.m_Says) + (typedBefore ? ", keys typed before the click" : "") +
                       ", between " + std::to_string(static_cast<int>(between)) + ", key " +
                       std::to_string(static_cast<int>(key)));
          // A fresh input for every key, so no case inherits a state from the one before. Keys
          // waiting is never set, which is why a key after the computation is expected to pass and
          // not to join a queue.
          PumpInput in;
          in.m_Computing = true;
          // Carries the rule's memory forward as Tell does. It holds the input by reference and
          // must be called after every decision except the last.
          const auto take = [&in](const PumpOutcome& out) {
            in.m_RefusedClick = out.m_RefusedClick;
            in.m_Press = out.m_Press;
          };
          if (typedBefore) {
            in.m_Event = E::Key;
            in.m_Target = T::TypedField;
            take(DecidePumpInput(in));
          }
          in.m_Event = E::Press;
          in.m_Target = T::GridCell;
          // This flag alone decides which refusal follows: AfterTyping if set, Refused if not. The
          // earlier typed key does not set it by itself.
          in.m_FieldTyped = typedBefore;
          take(DecidePumpInput(in));
          // The release still aims at the grid cell. Its press was swallowed, so it is dropped and
          // the press state goes back to Passed, with the refusal untouched.
          in.m_Event = E::Release;
          take(DecidePumpInput(in));
          // Checks the starting point. If the refusal were not in force here, the rows that expect
          // it to be lifted would pass without showing anything.
          ASSERT_EQ(in.m_RefusedClick, typedBefore ? R::AfterTyping : R::Refused);
          switch (between) {
          case Between::Nothing:
            break;
          case Between::KeyInADialog:
            in.m_Event = E::CommandKey;
            in.m_Target = T::Dialog;
            take(DecidePumpInput(in));
            break;
          case Between::ClickInADialog:
            in.m_Event = E::Press;
            in.m_Target = T::Dialog;
            take(DecidePumpInput(in));
            in.m_Event = E::Release;
            take(DecidePumpInput(in));
            break;
          case Between::InputInADialogsLoop:
            // Inside a dialog's own loop Esc belongs to the dialog: it passes and does not cancel,
            // even with a computation running and the target outside a dialog. Any input in that
            // loop lifts the refusal.
            in.m_Event = E::CancelKey;
            in.m_Target = T::TypedField;
            in.m_ModalLoop = true;
            take(DecidePumpInput(in));
            // Must be cleared before the key is tried, or the row for the modal loop would pass
            // that key whatever else is true.
            in.m_ModalLoop = false;
            break;
          }
          // Computing is cleared before Returned is sent, and stays so for the key that follows;
          // otherwise the key would be held for a computation that is over.
          if (!row.m_Running) {
            in.m_Computing = false;
            in.m_Event = E::Returned;
            in.m_Target = T::Nothing;
            take(DecidePumpInput(in));
          }
          in.m_Event = key;
          // The typed field is the target where both kinds of refusal apply. Aimed elsewhere, a
          // key after AfterTyping would be held, since that refusal lasts only while this field
          // keeps the focus.
          in.m_Target = T::TypedField;
          const PumpOutcome out = DecidePumpInput(in);
          EXPECT_EQ(out.m_Action, row.m_Action);
          EXPECT_EQ(out.m_Word, row.m_Word);
        }
}

// Compares the full texts character by character, so any change of wording has to be made here as
// well.
TEST(PumpInputRule, WordsOfTheStatusBar) {
  EXPECT_STREQ(PumpWordText(W::ClickRefused), "The click was not carried out: Velmora is calculating (Esc stops).");
  EXPECT_STREQ(PumpWordText(W::KeysRefused), "The keys typed after a click that was not carried out were not "
                                             "carried out either: Velmora is calculating (Esc stops).");
  EXPECT_STREQ(PumpWordText(W::None), "");
}

} // namespace
