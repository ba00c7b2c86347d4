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

// The same, a stretch at a time with a look at the stop flag after each, for
// a computation: the first touch of hundreds of megabytes is a long stretch
// of its own. v always ends with its n values.
template <class T> std::vector<T> VectorOnHugePagesLooking(size_t n, const T& value = T{})
{
    std::vector<T> v;
    v.reserve(n);
    AdviseHugePages(v.data(), static_cast<int64_t>(n * sizeof(T)));
    constexpr size_t kStretch = size_t{1} << 16;
    while (v.size() < n) {
        const size_t size = v.size() + kStretch < n ? v.size() + kStretch : n;
        v.resize(size, value);
        CalculationStopped(kStretch);
    }
    return v;
}
