#pragma once
// How the allocator keeps freed memory, set once by every program at start.
//
// An analysis result is many small blocks (a spectrogram of 10^7 samples is
// some 40,000 shift vectors, ~100 MB). With the allocator's defaults the heap
// shrinks back to the system whenever its free top passes 128 kB, so the
// next run of the same analysis takes every page again through a page fault:
// the refaulting costs several times the analysis itself. Programs keep
// freed heap for reuse instead: at least kKeptFreeHeapBytes, and as much as
// the last big computation prepared for (PrepareHeap), up to the policy's
// share of the machine. Arrays of kOwnMappingBytes or more (sample vectors
// of big recordings) keep their own mapping and go back to the system as
// soon as they are freed.
#include <cstddef>

inline constexpr size_t kKeptFreeHeapBytes = size_t{256} << 20;
inline constexpr size_t kOwnMappingBytes = size_t{32} << 20;

// Call first thing in main, before any thread starts.
void ApplyMemoryPolicy();

// The most memory the policy lets the heap prepare and keep: a quarter of
// the machine's memory and at most half of what is free now, never less
// than kKeptFreeHeapBytes.
size_t MemoryPolicyShare();

// How much freed heap is kept now (kKeptFreeHeapBytes until a computation
// prepared for more).
size_t KeptFreeHeapBytes();

// Makes sure the heap holds about `bytes` (at most MemoryPolicyShare()) of
// free memory whose pages are already in place, before a run that will
// make many small blocks of that size in all, and keeps that much when the
// run's blocks are freed, so the next run of the same size finds its pages
// again: the cost of a run grows with its size, with no step where its
// results pass what the heap keeps. A page the process touches for the
// first time costs a fault, and on a virtual machine a fault costs tens of
// microseconds: a first spectrogram of 10^7 samples took some 27,000 of
// them, ten times the work itself. Here the pages come in a few calls, as
// huge pages where the system gives them. Memory the heap already keeps
// free, at its top or behind a block that stays, is taken first: it counts
// and its pages come in as the top's do, in blocks as big wherever they
// land, so what is asked does not depend on where it lies; pages already
// in place cost next to nothing. A smaller run does not lower what is
// kept.
// Returns the free bytes the heap now holds for the run: 0 in a process
// without the policy, whose allocator keeps nothing.
size_t PrepareHeap(size_t bytes);

// Brings the pages of [data, data + bytes) in with one call, as huge pages
// where the system gives them: for an array about to be written in
// scattered order, whose pages would otherwise each cost a fault. Pages
// already in place cost next to nothing.
void PopulatePages(void* data, size_t bytes);

// Hands the kept free heap back to the system: for moments when much was
// freed and nothing is likely to need it soon (a document closed).
void ReleaseFreeMemory();

// The free heap bytes the allocator holds now, in every arena (0 where it
// cannot tell).
size_t FreeHeapBytes();

// How many times the free heap was handed back (ReleaseFreeMemory) so far:
// after that, free heap counted before may no longer be in place.
unsigned FreeMemoryReleases();

// How many blocks PrepareHeap has taken in so far, each with one call that
// brings its pages in: what the preparations asked of the system.
size_t PreparedHeapBlocks();
