#pragma once
// Stable 32-bit ids of the running program's objects. Stored layouts that
// keep a 4-byte pointer keep the object's id instead; 0 stands for null.
// An id is never given out twice, so a stale id finds nothing.
#include <cstddef>
#include <cstdint>

class CObjectIds {
public:
    // The object's id, registering it on first use. Null gives 0.
    static std::int32_t Register(const void* object);
    // The object's id, or 0 when it is not registered.
    static std::int32_t Find(const void* object);
    // The object of an id, or null when the id is 0, unknown or gone.
    static void* Lookup(std::int32_t id);
    template <class T> static T* LookupAs(std::int32_t id) { return static_cast<T*>(Lookup(id)); }
    // Forgets the object (its destructor calls this); its id then finds nothing.
    static void Unregister(const void* object);
    // Objects registered now.
    static std::size_t Count();
};
