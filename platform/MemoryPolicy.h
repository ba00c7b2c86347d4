#pragma once
// How the allocator keeps freed memory, set once by every program at start.
//
// An analysis result is many small blocks (a spectrogram of 10^7 samples is
// some 40,000 shift vectors, ~100 MB). With the allocator's defaults the heap
// shrinks back to the system whenever its free top passes 128 kB, so the
// next run of the same analysis takes every page again through a page fault:
// the refaulting costs several times the analysis itself. Programs keep up
// to kKeptFreeHeapBytes of freed heap for reuse instead; arrays of
// kOwnMappingBytes or more (sample vectors of big recordings) keep their own
// mapping and go back to the system as soon as they are freed.
#include <cstddef>

inline constexpr size_t kKeptFreeHeapBytes = size_t{256} << 20;
inline constexpr size_t kOwnMappingBytes = size_t{32} << 20;

// Call first thing in main, before any thread starts.
void ApplyMemoryPolicy();

// Makes sure the heap holds about `bytes` (at most kKeptFreeHeapBytes / 2)
// of free memory whose pages are already in place, before a run that will
// make many small blocks of that size in all. A page the process touches
// for the first time costs a fault, and on a virtual machine a fault costs
// tens of microseconds: a first spectrogram of 10^7 samples took some
// 27,000 of them, ten times the work itself. Here the pages come in a few
// calls, as huge pages where the system gives them. Memory the heap already
// keeps free is used first and costs nothing.
void PrepareHeap(size_t bytes);

// Hands the kept free heap back to the system: for moments when much was
// freed and nothing is likely to need it soon (a document closed).
void ReleaseFreeMemory();
