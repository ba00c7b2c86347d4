#pragma once

// An array that readers append to while they do not know its final size. It
// grows by chunks instead of doubling one block, so it never holds much more
// than its values and never copies them while growing; MoveTo hands the
// values over in one exact-size vector and frees each chunk as soon as it is
// copied, so a reader that moves its arrays one after another needs little
// more memory than the values themselves. Its chunks ask the memory gate
// for room (TakeRoomInPieces), as every large `new` does.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <memory>
#include <vector>

#include "platform/MemoryStatus.h"

template <class T>
class CGrowingArray {
    static_assert(std::is_trivially_copyable_v<T>, "chunks hold raw memory");

public:
    // Chunks start small (most variables are) and grow to this many bytes;
    // the big ones are filled on huge pages.
    static constexpr size_t kMaxChunkBytes = size_t(4) << 20;
    static constexpr size_t kFirstChunkValues = 256;

    int64_t Size() const { return m_Size; }
    bool Empty() const { return m_Size == 0; }

    void Append(T value)
    {
        if (m_Free == 0)
            AddChunk();
        *m_Next++ = value;
        --m_Free;
        ++m_Size;
    }

    void Append(const T* values, int64_t n)
    {
        while (n > 0) {
            if (m_Free == 0)
                AddChunk();
            const size_t k = static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(m_Free)));
            std::copy(values, values + k, m_Next);
            m_Next += k;
            m_Free -= k;
            m_Size += static_cast<int64_t>(k);
            values += k;
            n -= static_cast<int64_t>(k);
        }
    }

    void AppendZeros(int64_t n)
    {
        while (n > 0) {
            if (m_Free == 0)
                AddChunk();
            const size_t k = static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(m_Free)));
            std::fill(m_Next, m_Next + k, T{});
            m_Next += k;
            m_Free -= k;
            m_Size += static_cast<int64_t>(k);
            n -= static_cast<int64_t>(k);
        }
    }

    // Replaces target with the values; this array is left empty.
    void MoveTo(std::vector<T>& target)
    {
        std::vector<T>().swap(target);
        target.reserve(static_cast<size_t>(m_Size));
        AdviseHugePages(target.data(), m_Size * static_cast<int64_t>(sizeof(T)), int64_t{2} << 20);
        int64_t left = m_Size;
        for (Chunk& chunk : m_Chunks) {
            const size_t k = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(chunk.m_Count)));
            target.insert(target.end(), chunk.m_Values.get(), chunk.m_Values.get() + k);
            left -= static_cast<int64_t>(k);
            chunk.m_Values.reset();
        }
        Clear();
    }

    void Clear()
    {
        m_Chunks.clear();
        m_Next = nullptr;
        m_Free = 0;
        m_Size = 0;
    }

private:
    struct FreeChunk {
        void operator()(T* p) const { std::free(p); }
    };
    struct Chunk {
        std::unique_ptr<T, FreeChunk> m_Values;
        size_t m_Count;
    };

    void AddChunk()
    {
        size_t count = kFirstChunkValues;
        if (!m_Chunks.empty())
            count = std::min(m_Chunks.back().m_Count * 2, std::max<size_t>(kMaxChunkBytes / sizeof(T), 1));
        // Full-size chunks start on a 2 MB boundary, so all of them can be
        // huge pages.
        const size_t bytes = count * sizeof(T);
        // The values grow with the file: past the room the program has,
        // the read fails as an allocation fails ("Not enough memory").
        TakeRoomInPieces(static_cast<int64_t>(bytes));
        void* memory = bytes >= kMaxChunkBytes ? std::aligned_alloc(size_t{2} << 20, bytes) : std::malloc(bytes);
        if (!memory)
            throw std::bad_alloc();
        m_Chunks.push_back({std::unique_ptr<T, FreeChunk>(static_cast<T*>(memory)), count});
        AdviseHugePages(memory, static_cast<int64_t>(bytes), kMaxChunkBytes);
        m_Next = m_Chunks.back().m_Values.get();
        m_Free = count;
    }

    std::vector<Chunk> m_Chunks;
    T* m_Next = nullptr;
    size_t m_Free = 0;
    int64_t m_Size = 0;
};
