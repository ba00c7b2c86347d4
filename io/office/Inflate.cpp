// Raw deflate decoding (RFC 1951): stored, fixed and dynamic Huffman blocks,
// decoded with canonical code counts as the format defines them.

#include "io/office/ZipArchive.h"

#include <array>

namespace {

// A canonical code in two tables: m_Count[n] is the number of symbols with n-bit codes, and
// m_Symbol lists the symbols by code length, then by value. Lengths 2, 1, 3, 3 for symbols 0 to 3
// give the counts 1, 1, 2 and the order 1, 0, 2, 3.
struct CHuffman {
    std::array<short, 16> m_Count{};
    std::array<short, 288> m_Symbol{};
};

// Decodes one stream, block by block, into m_Out. The input and output are held by reference and
// must outlive the object. Back references reach into earlier blocks, so m_Out has to keep
// everything decoded so far.
class CInflater {
public:
    CInflater(const std::string& in, std::size_t limit, std::string& out) : m_In(in), m_Limit(limit), m_Out(out) {}

    // Empty on success, else the reason.
    const char* Run() {
        int last = 0;
        do {
            last = Bits(1);
            const int type = Bits(2);
            const char* failure = nullptr;
            if (m_Overrun)
                return "truncated data";
            if (type == 0)
                failure = Stored();
            else if (type == 1)
                failure = Fixed();
            else if (type == 2)
                failure = Dynamic();
            else
                failure = "invalid block type";
            if (failure)
                return failure;
        } while (!last);
        return nullptr;
    }

private:
    // Takes bits from the low end of each byte: 0x05 yields 1 for Bits(1), then 2 for Bits(2).
    // Bytes are loaded only when needed, so fewer than 8 bits remain buffered after a successful
    // call. At the end of input it returns 0, which is also a valid value, so callers must look at
    // m_Overrun.
    int Bits(int need) {
        long value = m_BitBuffer;
        while (m_BitCount < need) {
            if (m_Position >= m_In.size()) {
                m_Overrun = true;
                return 0;
            }
            value |= long(std::uint8_t(m_In[m_Position++])) << m_BitCount;
            m_BitCount += 8;
        }
        m_BitBuffer = int(value >> need);
        m_BitCount -= need;
        return int(value & ((1L << need) - 1));
    }

    const char* Stored() {
        // The remaining bits belong to the byte already loaded, so dropping them moves to the byte
        // boundary where a stored block's header starts.
        m_BitBuffer = 0;
        m_BitCount = 0;
        if (m_Position + 4 > m_In.size())
            return "truncated data";
        const unsigned length = std::uint8_t(m_In[m_Position]) | std::uint8_t(m_In[m_Position + 1]) << 8;
        const unsigned check = std::uint8_t(m_In[m_Position + 2]) | std::uint8_t(m_In[m_Position + 3]) << 8;
        m_Position += 4;
        // The second number is the complement of the first: length 5 comes with 0xFFFA.
        if (length != (~check & 0xffff))
            return "damaged stored block";
        if (m_Position + length > m_In.size())
            return "truncated data";
        if (m_Out.size() + length > m_Limit)
            return "entry larger than allowed";
        m_Out.append(m_In, m_Position, length);
        m_Position += length;
        return nullptr;
    }

    // Codes arrive highest bit first, so they are read one bit at a time. For each length, first
    // is the lowest code and index its place in m_Symbol. With the counts 1, 1, 2, the bits 110
    // pass lengths 1 and 2, reach first = 6 and index = 2, and yield m_Symbol[2].
    int Decode(const CHuffman& h) {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len < 16; ++len) {
            code |= Bits(1);
            if (m_Overrun)
                return -1;
            const int count = h.m_Count[std::size_t(len)];
            if (code - count < first)
                return h.m_Symbol[std::size_t(index + (code - first))];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

    // False for an over-subscribed code; incomplete codes are allowed (one
    // distance code is common).
    static bool Build(CHuffman& h, const short* lengths, int n) {
        h.m_Count.fill(0);
        for (int s = 0; s < n; ++s)
            ++h.m_Count[std::size_t(lengths[s])];
        // No symbol is used. That is accepted, since a block of literals alone needs no distance
        // code; a Decode with such a table finds no match and returns -1.
        if (h.m_Count[0] == n)
            return true;
        // Counts the codes still free at each length, doubling with every bit. Three 1-bit codes
        // leave 2 - 3 = -1 and are refused.
        int left = 1;
        for (int len = 1; len < 16; ++len) {
            left <<= 1;
            left -= h.m_Count[std::size_t(len)];
            if (left < 0)
                return false;
        }
        // Each length's symbols start where those of the shorter length end; filling in symbol
        // order then keeps equal lengths sorted by value, as Decode expects.
        std::array<short, 16> offs{};
        for (int len = 1; len < 15; ++len)
            offs[std::size_t(len + 1)] = short(offs[std::size_t(len)] + h.m_Count[std::size_t(len)]);
        for (int s = 0; s < n; ++s)
            if (lengths[s] != 0)
                h.m_Symbol[std::size_t(offs[std::size_t(lengths[s])]++)] = short(s);
        return true;
    }

    const char* Codes(const CHuffman& lencode, const CHuffman& distcode) {
        static constexpr short kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr short kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static constexpr short kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                                33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static constexpr short kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                                 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            int symbol = Decode(lencode);
            if (symbol < 0)
                return m_Overrun ? "truncated data" : "invalid code";
            if (symbol < 256) {
                if (m_Out.size() >= m_Limit)
                    return "entry larger than allowed";
                m_Out.push_back(char(symbol));
            } else if (symbol == 256) {
                return nullptr;
            } else {
                symbol -= 257;
                // The fixed code also has symbols 286 and 287, which stand for no length and would
                // index past the tables.
                if (symbol >= 29)
                    return "invalid length code";
                // Symbol 265 becomes index 8: base 11 plus one extra bit, so 11 or 12. An overrun
                // in these extra bits is caught by the Decode that follows.
                const std::size_t length = std::size_t(kLengthBase[symbol] + Bits(kLengthExtra[symbol]));
                const int d = Decode(distcode);
                if (d < 0 || d >= 30)
                    return m_Overrun ? "truncated data" : "invalid distance code";
                const std::size_t distance = std::size_t(kDistBase[d] + Bits(kDistExtra[d]));
                if (m_Overrun)
                    return "truncated data";
                if (distance > m_Out.size())
                    return "distance too far back";
                if (m_Out.size() + length > m_Limit)
                    return "entry larger than allowed";
                // Copied byte by byte because source and target may overlap: after "a", distance 1
                // and length 4 append "aaaa", each step reading the byte just written.
                for (std::size_t k = 0; k < length; ++k)
                    m_Out.push_back(m_Out[m_Out.size() - distance]);
            }
        }
    }

    const char* Fixed() {
        // Built once, at the first fixed block, and shared by all later ones. The 30 distance
        // codes of 5 bits leave two of the 32 unused, which Build accepts as an incomplete code.
        static const std::pair<CHuffman, CHuffman> tables = [] {
            std::pair<CHuffman, CHuffman> t;
            short lengths[288];
            int s = 0;
            for (; s < 144; ++s)
                lengths[s] = 8;
            for (; s < 256; ++s)
                lengths[s] = 9;
            for (; s < 280; ++s)
                lengths[s] = 7;
            for (; s < 288; ++s)
                lengths[s] = 8;
            Build(t.first, lengths, 288);
            for (s = 0; s < 30; ++s)
                lengths[s] = 5;
            Build(t.second, lengths, 30);
            return t;
        }();
        return Codes(tables.first, tables.second);
    }

    const char* Dynamic() {
        static constexpr short kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        const int nlen = Bits(5) + 257;
        const int ndist = Bits(5) + 1;
        const int ncode = Bits(4) + 4;
        if (m_Overrun)
            return "truncated data";
        if (nlen > 286 || ndist > 30)
            return "bad code counts";
        // Zeroed because code lengths not sent mean unused symbols. The array first serves the 19
        // code lengths and is then overwritten from the start; nlen is at least 257, so none of
        // those remain. At most 286 + 30 = 316 entries are filled.
        short lengths[320] = {};
        for (int i = 0; i < ncode; ++i)
            lengths[kOrder[i]] = short(Bits(3));
        CHuffman lencode, distcode;
        if (!Build(lencode, lengths, 19))
            return "bad code lengths";
        int index = 0;
        // Literal and distance lengths form one sequence, so a repeat may run from the first set
        // into the second. Symbols below 16 are lengths themselves, 16 repeats the previous length
        // 3 to 6 times, and 17 and 18 write 3 to 10 or 11 to 138 zeros.
        while (index < nlen + ndist) {
            int symbol = Decode(lencode);
            if (symbol < 0)
                return m_Overrun ? "truncated data" : "bad code lengths";
            if (symbol < 16) {
                lengths[index++] = short(symbol);
                continue;
            }
            short length = 0;
            int repeat = 0;
            if (symbol == 16) {
                if (index == 0)
                    return "repeat with no first length";
                length = lengths[index - 1];
                repeat = 3 + Bits(2);
            } else if (symbol == 17) {
                repeat = 3 + Bits(3);
            } else {
                repeat = 11 + Bits(7);
            }
            if (index + repeat > nlen + ndist)
                return "too many code lengths";
            while (repeat--)
                lengths[index++] = length;
        }
        // Without symbol 256 Codes could end only by an error.
        if (lengths[256] == 0)
            return "no end-of-block code";
        if (!Build(lencode, lengths, nlen) || !Build(distcode, lengths + nlen, ndist))
            return "bad code lengths";
        return Codes(lencode, distcode);
    }

    const std::string& m_In;
    std::size_t m_Limit;
    std::string& m_Out;
    std::size_t m_Position = 0;
    int m_BitBuffer = 0;
    int m_BitCount = 0;
    bool m_Overrun = false;
};

} // namespace

bool Inflate(const std::string& in, std::size_t expected, std::size_t limit, std::string& out, std::string& error) {
    out.clear();
    // Deflate never packs more than 1032 bytes into one, so a declared size
    // beyond that is damage; it is refused before anything is reserved.
    if (expected / 1032 > in.size() + 1) {
        // For example, 1,000,000 declared bytes from 900 bytes of input give 968 > 901 and are
        // refused.
        error = "declared size too large for its data";
        return false;
    }
    // The reservation is capped by the limit, whatever size is declared; the limit also bounds the
    // output while decoding.
    out.reserve(expected < limit ? expected : limit);
    CInflater inflater(in, limit, out);
    if (const char* failure = inflater.Run()) {
        // The output may hold the part decoded before the failure, so it is meaningful only when
        // true is returned.
        error = failure;
        return false;
    }
    return true;
}
