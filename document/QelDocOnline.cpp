#include "document/QelDoc.h"

// The online clients keep their connection in m_pOnlineState; the document
// only routes the timers and the Online menu to it.

void CQelDoc::UpdateFromPlexonServer(const ImportOptions& options)
{
    if (m_PlexonOnline && m_pOnlineState)
        m_pOnlineState->Fetch(*this, options);
}

void CQelDoc::ReadNeuralynxServerData(const ImportOptions& options)
{
    if (m_NeuralynxOnline && m_pOnlineState)
        m_pOnlineState->Fetch(*this, options);
}

void CQelDoc::ResetNeuralynxOnlineData()
{
    if (m_NeuralynxOnline && m_pOnlineState)
        m_pOnlineState->ResetData(*this, true);
}

void CQelDoc::OnOnlinePause()
{
    if (IsOnlineDocument())
        m_PauseUpdates = m_PauseUpdates ? 0 : 1;
}

void CQelDoc::OnOnlineReset()
{
    if (IsOnlineDocument() && m_pOnlineState)
        m_pOnlineState->ResetData(*this, true);
}
