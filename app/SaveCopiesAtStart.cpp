#include "app/SaveCopiesAtStart.h"

#include <vector>

#include "app/QelApp.h"
#include "document/SaveCopies.h"

void OfferLeftSaveCopiesAtStart(CQelApp& app) {
  if (!app.StartedForAutomation()) {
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
    CQelApp::LogNote(message.m_Text);
}
