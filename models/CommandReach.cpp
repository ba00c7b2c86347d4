/*
 * Answers, from a command's reach and the caller's flags alone, whether a held command still runs
 * and whether an open menu stays.
 */
#include "models/CommandReach.h"

#include <algorithm>

bool NeedsWindow(CommandReach reach) { return reach == CommandReach::FrontWindow; }

bool NamesDocument(CommandReach reach) { return reach != CommandReach::Nothing; }

bool CarriesOutHeldCommand(CommandReach reach, bool pickedOverAWindow, bool sameWindowInFront) {
  return !NeedsWindow(reach) || !pickedOverAWindow || sameWindowInFront;
}

bool MenuStaysOpenThroughAChange(const std::vector<CommandReach>& commands, bool openedFromAMenuThatStays) {
  // An empty command list names nothing, so the flag alone decides.
  return openedFromAMenuThatStays && std::none_of(commands.begin(), commands.end(), NamesDocument);
}
