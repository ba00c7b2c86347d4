#include "platform/RunControl.h"

namespace {
// What runs now, innermost last: a client's call (true) or work that is no
// part of one (false).
std::vector<bool>& CallFrames()
{
    static std::vector<bool> frames;
    return frames;
}
} // namespace

EDocOwner OwnerAfterChange(EDocOwner before, bool clientsCall)
{
    return before == EDocOwner::Clients && clientsCall ? EDocOwner::Clients : EDocOwner::User;
}

CClientsCall::CClientsCall(bool clients) { CallFrames().push_back(clients); }

CClientsCall::~CClientsCall() { CallFrames().pop_back(); }

bool ClientsCallRuns() { return !CallFrames().empty() && CallFrames().back(); }

CRunControl::CRunControl(ERunMode mode) : m_Mode(mode), m_UserControl(mode == ERunMode::Plain) {}

bool CRunControl::ClientLetGo(bool connected)
{
    if (connected && m_Clients > 0)
        --m_Clients;
    // The flag as the client left it, read now: 0 leaves the run to the
    // user, also while another client still holds it.
    if (m_CloseAfterScript == 0)
        m_UserControl = true;
    return m_Clients == 0 && !m_UserControl;
}

void CRunControl::CallerLeft()
{
    if (m_Clients > 0)
        --m_Clients;
}

EMessageRoute RouteOf(const CRunControl& control, EMessageOrigin origin)
{
    switch (origin) {
    case EMessageOrigin::ClientCall:
        // The caller waits for its answer, and nobody may be at the screen.
        return EMessageRoute::CallAnswer;
    case EMessageOrigin::EditorRun:
        // The editor that sent the script shows what it says.
        return EMessageRoute::EditorOutput;
    case EMessageOrigin::UserInput:
        // The user who gave the command is there to read it.
        return EMessageRoute::Box;
    case EMessageOrigin::Neither:
        break;
    }
    // A box nobody may read would hold every later call of the clients.
    if (!control.UserHasControl())
        return EMessageRoute::Log;
    // The user has the run, but a box would still hold the next call of a
    // client that works in it: the user sees it once they have gone.
    if (control.StartedForAutomation() && control.ClientsConnected() > 0)
        return EMessageRoute::LogThenBox;
    return EMessageRoute::Box;
}

bool EndsRun(const CRunControl& control, ERunEnd end)
{
    switch (end) {
    case ERunEnd::LastClientReleased:
    case ERunEnd::LastClientDied:
        return !control.UserHasControl();
    case ERunEnd::Sigterm:
    case ERunEnd::Sigint:
    case ERunEnd::FileExit:
        return true;
    }
    return false;
}

EDocAtEnd DocumentAtEnd(const CRunControl& control, ERunEnd end, EDocOwner owner)
{
    if (!EndsRun(control, end))
        return EDocAtEnd::Stays;
    switch (end) {
    case ERunEnd::Sigterm:
    case ERunEnd::Sigint:
        // Told to end: nobody is asked, and nothing waits.
        return EDocAtEnd::ClosesUnasked;
    case ERunEnd::FileExit:
        // The user's own command: every modified document is asked about.
        return EDocAtEnd::Asked;
    case ERunEnd::LastClientReleased:
    case ERunEnd::LastClientDied:
        break;
    }
    // The clients' documents are theirs to leave; what the user opened, made
    // or changed is asked about.
    return owner == EDocOwner::Clients ? EDocAtEnd::ClosesUnasked : EDocAtEnd::Asked;
}

bool CloseDocumentsAtEnd(CRunControl& control, const std::vector<EDocOwner>& modified,
                         const std::function<bool(size_t)>& ask)
{
    // Once a question was put as the run closes for its clients, the run is
    // the user's: what comes after it in the order is the user's to answer
    // too. The end is read anew for each (a signal may come while a
    // question is open).
    bool asked = false;
    for (size_t i = 0; i < modified.size(); ++i) {
        const std::optional<ERunEnd> end = control.Ending();
        if (!end)
            return true;
        const bool afterQuestion = asked && control.ClosingForClients();
        if (!afterQuestion && DocumentAtEnd(control, *end, modified[i]) != EDocAtEnd::Asked)
            continue;
        asked = true;
        control.UserAsked();
        if (!ask(i))
            return false;
    }
    return true;
}
