#pragma once
// The bins and result values of a fine grid: millions of values, made anew
// at every recalculation. A block of 32 MB or more is a mapping of its own
// (platform/MemoryPolicy.h) and goes back to the system when it is freed, so
// each recalculation takes its pages again; on 4 KB pages that is a fault
// per page, which cost a rate histogram of 10^7 bins several times its
// counting. On huge pages each 2 MB faults once.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/AppServices.h"
#include "platform/MemoryStatus.h"

// Makes v hold n copies of value, on huge pages where the block is big.
template <class T> void AssignOnHugePages(std::vector<T>& v, size_t n, const T& value = T{})
{
    std::vector<T>().swap(v);
    v.reserve(n);
    AdviseHugePages(v.data(), static_cast<int64_t>(n * sizeof(T)));
    v.assign(n, value);
}

// A vector of n copies of value, on huge pages where it is big.
template <class T> std::vector<T> VectorOnHugePages(size_t n, const T& value = T{})
{
    std::vector<T> v;
    AssignOnHugePages(v, n, value);
    return v;
}

// The same for a computation, filled a stretch at a time between looks at
// the stop flag: the first touch of hundreds of megabytes is a long stretch
// of its own. True when v holds its n values; false when the calculation
// was stopped (v then holds fewer, and the caller stops).
template <class T> [[nodiscard]] bool AssignOnHugePagesLooking(std::vector<T>& v, size_t n, const T& value = T{})
{
    std::vector<T>().swap(v);
    v.reserve(n);
    AdviseHugePages(v.data(), static_cast<int64_t>(n * sizeof(T)));
    return ForEachStretch(n, [&](std::uint64_t, std::uint64_t end) { v.resize(static_cast<size_t>(end), value); });
}
