#include "platform/RunControl.h"

CRunControl::CRunControl(ERunMode mode) : m_Mode(mode), m_UserControl(mode == ERunMode::Plain) {}

bool CRunControl::ClientLetGo(bool last)
{
    // The flag as the client left it, read now: 0 leaves the run to the
    // user, also while another client still holds it.
    if (m_CloseAfterScript == 0)
        m_UserControl = true;
    return last && !m_UserControl;
}

EMessageRoute RouteOf(const CRunControl& control, EMessageOrigin origin)
{
    switch (origin) {
    case EMessageOrigin::ClientCall:
        // The caller waits for its answer, and nobody may be at the screen.
        return EMessageRoute::CallAnswer;
    case EMessageOrigin::UserInput:
        // The user who gave the command is there to read it.
        return EMessageRoute::Box;
    case EMessageOrigin::Neither:
        break;
    }
    // A box nobody may read would hold every later call of the clients.
    return control.UserHasControl() ? EMessageRoute::Box : EMessageRoute::Log;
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
