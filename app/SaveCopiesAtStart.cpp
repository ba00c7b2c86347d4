#include "app/SaveCopiesAtStart.h"

#include <cstdio>
#include <vector>

#include "app/QelApp.h"
#include "document/SaveCopies.h"
#include "platform/Helpers.h"

void OfferLeftSaveCopiesAtStart(CQelApp& app) {
  const bool automated = app.m_CmdInfo.m_RunAutomated || app.m_CmdInfo.m_RunEmbedded;
  if (!automated) {
    OfferLeftSaveCopies(app, true);
    return;
  }
  // No box may wait for a user who may not be there: the messages are held
  // and written out instead.
  std::vector<CQelApp::CHeldMessage> held;
  std::vector<CQelApp::CHeldMessage>* was = app.m_HeldMessages;
  app.m_HeldMessages = &held;
  try {
    OfferLeftSaveCopies(app, false);
  } catch (...) {
    app.m_HeldMessages = was;
    throw;
  }
  app.m_HeldMessages = was;
  for (const CQelApp::CHeldMessage& message : held)
    std::fputs(PrefixedLines("Velmora: ", message.m_Text).c_str(), stderr);
}
