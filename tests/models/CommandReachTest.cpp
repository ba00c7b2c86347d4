// What a menu command's reach decides: whether it is carried out after a
// computation that held it, and whether its menu stays open through a
// change. Every combination of the rules' inputs is a row.
#include "models/CommandReach.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using R = CommandReach;

std::string Name(R reach) {
  switch (reach) {
  case R::FrontWindow: return "FrontWindow";
  case R::NamedTarget: return "NamedTarget";
  case R::Nothing: return "Nothing";
  }
  return "?";
}

} // namespace

TEST(CommandReachTest, AReachSaysWhetherTheCommandNeedsAWindowAndNamesADocument) {
  const struct {
    R reach;
    bool needsWindow;
    bool namesDocument;
  } rows[] = {
      {R::FrontWindow, true, true},
      {R::NamedTarget, false, true},
      {R::Nothing, false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(Name(r.reach));
    EXPECT_EQ(NeedsWindow(r.reach), r.needsWindow);
    EXPECT_EQ(NamesDocument(r.reach), r.namesDocument);
  }
}

// Only a command that acts on the window in front is left undone, and only
// when it was picked over a window that is no longer in front.
TEST(CommandReachTest, AHeldCommandIsCarriedOutUnlessItsWindowLeftTheFront) {
  const struct {
    R reach;
    bool pickedOverAWindow;
    bool sameWindowInFront;
    bool carriedOut;
  } rows[] = {
      {R::FrontWindow, true, true, true},
      {R::FrontWindow, true, false, false},
      {R::FrontWindow, false, true, true},
      {R::FrontWindow, false, false, true},
      {R::NamedTarget, true, true, true},
      {R::NamedTarget, true, false, true},
      {R::NamedTarget, false, true, true},
      {R::NamedTarget, false, false, true},
      {R::Nothing, true, true, true},
      {R::Nothing, true, false, true},
      {R::Nothing, false, true, true},
      {R::Nothing, false, false, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(Name(r.reach) + (r.pickedOverAWindow ? " over a window" : " over none") +
                 (r.sameWindowInFront ? ", the same in front" : ", another in front"));
    EXPECT_EQ(CarriesOutHeldCommand(r.reach, r.pickedOverAWindow, r.sameWindowInFront), r.carriedOut);
  }
}

// A menu stays open through a change only when none of its commands names
// a document and it was not opened from a menu that closes.
TEST(CommandReachTest, AMenuStaysOpenThroughAChangeOnlyWhenNothingInItOrAboveItNamesADocument) {
  const struct {
    const char* menu;
    std::vector<R> commands;
    bool fromAMenuThatStays;
    bool staysOpen;
  } rows[] = {
      {"no commands", {}, true, true},
      {"no commands, opened from a menu that closes", {}, false, false},
      {"commands that name nothing (Help)", {R::Nothing, R::Nothing}, true, true},
      {"commands that name nothing, opened from a menu that closes (Control Panel)", {R::Nothing}, false, false},
      {"a recent file among them", {R::Nothing, R::NamedTarget}, true, false},
      {"a command on the window in front among them", {R::FrontWindow, R::Nothing}, true, false},
      {"only named targets (Recent Files)", {R::NamedTarget}, true, false},
      {"only named targets, opened from a menu that closes", {R::NamedTarget}, false, false},
      {"every reach", {R::Nothing, R::NamedTarget, R::FrontWindow}, true, false},
      {"every reach, opened from a menu that closes", {R::Nothing, R::NamedTarget, R::FrontWindow}, false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.menu);
    EXPECT_EQ(MenuStaysOpenThroughAChange(r.commands, r.fromAMenuThatStays), r.staysOpen);
  }
}
