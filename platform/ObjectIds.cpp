/*
 * Numbers registered addresses upwards from 1 and keeps two maps under one mutex, address to id
 * and id to address. An entry in one has its mirror in the other, so adding and removing touch
 * both. The address alone identifies an object: it must be unregistered before its memory is
 * reused, or a new object there would inherit the old id.
 */
#include "platform/ObjectIds.h"

#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>

namespace {
struct IdTable {
    std::mutex lock;
    std::unordered_map<const void*, std::int32_t> idOf;
    std::unordered_map<std::int32_t, const void*> objectOf;
    std::int32_t next = 1;
};

// Never destroyed: objects with static lifetime may unregister after the
// end of main.
IdTable& Table()
{
    static IdTable* table = new IdTable;
    return *table;
}
} // namespace

std::int32_t CObjectIds::Register(const void* object)
{
    if (!object)
        return 0;
    IdTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (auto it = t.idOf.find(object); it != t.idOf.end())
        return it->second;
    // The maximum itself is not handed out, so the increment below cannot overflow.
    if (t.next == std::numeric_limits<std::int32_t>::max())
        throw std::overflow_error("The program ran out of object ids.");
    const std::int32_t id = t.next++;
    t.idOf.emplace(object, id);
    // A failed second insertion undoes the first, so no address keeps an id that Lookup cannot
    // resolve. The number stays spent: after a failure at 7 the next object gets 8.
    try {
        t.objectOf.emplace(id, object);
    } catch (...) {
        t.idOf.erase(object);
        throw;
    }
    return id;
}

std::int32_t CObjectIds::Find(const void* object)
{
    if (!object)
        return 0;
    IdTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.idOf.find(object);
    return it == t.idOf.end() ? 0 : it->second;
}

void* CObjectIds::Lookup(std::int32_t id)
{
    if (id == 0)
        return nullptr;
    IdTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objectOf.find(id);
    return it == t.objectOf.end() ? nullptr : const_cast<void*>(it->second);
}

void CObjectIds::Unregister(const void* object)
{
    if (!object)
        return;
    IdTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.idOf.find(object);
    if (it == t.idOf.end())
        return;
    // The id is read through the iterator, so this erase must come first.
    t.objectOf.erase(it->second);
    t.idOf.erase(it);
}

std::size_t CObjectIds::Count()
{
    IdTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.idOf.size();
}
