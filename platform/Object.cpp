/*
 * Keeps a process-wide map from class name to class record, so that an object can be made from a
 * name alone. Class records form a chain through m_pBaseClass, which the kind tests walk upwards
 * by address. Registration and lookup share one mutex; the factory itself runs after the lock is
 * released.
 */
#include "platform/Object.h"

#include "platform/ObjectIds.h"

#include <map>
#include <mutex>
#include <string>

namespace {
struct ClassRegistry {
    std::mutex lock;
    // The transparent comparison lets FromName search by string_view without building a
    // std::string.
    std::map<std::string, const CRuntimeClass*, std::less<>> byName;
};

// Built on first use, so registrations from any static initialiser find it.
ClassRegistry& Registry()
{
    static ClassRegistry registry;
    return registry;
}
} // namespace

const CRuntimeClass CObject::classCObject{"CObject", QEL_NO_SCHEMA, nullptr, nullptr};

CObject::~CObject() { CObjectIds::Unregister(this); }

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // Starts at the class itself, so a class counts as derived from itself; a null base matches
    // nothing.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base)
            return true;
    return false;
}

void CRuntimeClass::Register(const CRuntimeClass* cls)
{
    if (!cls || !cls->m_lpszClassName)
        return;
    ClassRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Only the pointer is kept, so the record must outlive every lookup.
    r.byName.emplace(cls->m_lpszClassName, cls);
}

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name)
{
    ClassRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

CObject* CRuntimeClass::CreateObject(std::string_view name)
{
    const CRuntimeClass* cls = FromName(name);
    return cls ? cls->CreateObject() : nullptr;
}
