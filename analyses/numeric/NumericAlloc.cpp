#include "analyses/numeric/NumericAlloc.h"

#include "analyses/numeric/NumericException.h"

#include <cstddef>
#include <new>

namespace {

// Largest element count we agree to allocate for one vector or block: beyond
// it the request comes from a bad count, not from real data.
constexpr long long kMaxElements = 1LL << 28;

// The storage starts at index min(lo - 1, 0) so the returned pointer always
// points into the allocation (index lo - 1 is the spare element).
long long FirstIndex(long lo) { return lo - 1 < 0 ? lo - 1 : 0; }

template <typename T>
T* AllocOffset(long lo, long hi, const char* message)
{
    if (hi < lo)
        NumericFatalError(message);
    const long long first = FirstIndex(lo);
    const long long count = static_cast<long long>(hi) - first + 1;
    if (count > kMaxElements)
        NumericFatalError(message);
    T* base = new (std::nothrow) T[static_cast<std::size_t>(count)]();
    if (!base)
        NumericFatalError(message);
    return base - first;
}

template <typename T>
void FreeOffset(T* v, long lo)
{
    if (v)
        delete[] (v + FirstIndex(lo));
}

} // namespace

float* AllocVector(long lo, long hi)
{
    return AllocOffset<float>(lo, hi, "allocation failure in vector()");
}

void FreeVector(float* v, long lo, long /*hi*/)
{
    FreeOffset(v, lo);
}

float** AllocMatrix(long rlo, long rhi, long clo, long chi)
{
    const char* blockFailure = "allocation failure 2 in matrix()";
    float** m = AllocOffset<float*>(rlo, rhi, "allocation failure 1 in matrix()");
    const long long rows = static_cast<long long>(rhi) - rlo + 1;
    const long long cols = static_cast<long long>(chi) - clo + 1;
    // Leading pad so every row pointer, shifted by clo, stays inside the block.
    const long long pad = clo > 0 ? clo : 0;
    float* block = nullptr;
    if (cols >= 1 && rows <= (kMaxElements - pad) / cols)
        block = new (std::nothrow) float[static_cast<std::size_t>(pad + rows * cols)]();
    if (!block) {
        FreeOffset(m, rlo);
        NumericFatalError(blockFailure);
    }
    for (long long r = 0; r < rows; ++r)
        m[rlo + r] = block + pad + r * cols - clo;
    return m;
}

void FreeMatrix(float** m, long rlo, long /*rhi*/, long clo, long /*chi*/)
{
    if (!m)
        return;
    const long long pad = clo > 0 ? clo : 0;
    delete[] (m[rlo] + clo - pad);
    FreeOffset(m, rlo);
}
