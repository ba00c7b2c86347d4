/*
 * Writes a unit with its subtree to an archive and reads it back; both branches must keep the same
 * field order.
 */
#include "document/StorageUnit.h"

QEL_IMPLEMENT_SERIAL(CStorageUnit, CObject, QEL_VERSIONABLE_SCHEMA | 256);

CStorageUnit::~CStorageUnit()
{
    // Deleting a child runs this destructor on it, so the whole subtree goes.
    for (CStorageUnit* child : m_Children)
        delete child;
}

void CStorageUnit::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kMarker << m_Int1 << m_Name << m_Int2 << m_Number << m_Text;
        ar.WriteArray(m_Ints);
        ar.WriteArray(m_Doubles);
        ar.WriteStringArray(m_Strings);
        ar.WriteArray(m_Bytes);
        ar.WriteObjectArray(m_Children);
        return;
    }
    ar.Skip(4); // the marker is not checked
    ar >> m_Int1 >> m_Name >> m_Int2 >> m_Number >> m_Text;
    ar.ReadArray(m_Ints);
    ar.ReadArray(m_Doubles);
    ar.ReadStringArray(m_Strings);
    ar.ReadArray(m_Bytes);
    // Frees children from earlier use, which clear() alone would leak.
    for (CStorageUnit* child : m_Children)
        delete child;
    m_Children.clear();
    ar.ReadObjectArray(m_Children);
    // Leaves no null entries among the children after a read.
    std::erase(m_Children, nullptr);
}
