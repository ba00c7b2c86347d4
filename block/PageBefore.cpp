// The page before a computation (see PageBefore.h).
#include "block/PageBefore.h"

#include <cstdint>
#include <new>

#include "platform/MemoryStatus.h"

CPageBefore::~CPageBefore()
{
    LetGo();
}

bool CPageBefore::RoomToKeep(size_t bytes, size_t smallBytes)
{
    if (bytes <= smallBytes)
        return true;
    try {
        AskForRoom(static_cast<int64_t>(bytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CPageBefore::LetGo()
{
    DeleteParameters(m_Results);
    DeleteParameters(m_Params);
    m_State.clear();
    m_State.shrink_to_fit();
    m_FirstGraph = 0;
    m_Type = -1;
    m_Held = Held::Nothing;
    m_FreedRoom.reset();
}
