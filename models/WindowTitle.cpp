#include "models/WindowTitle.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// Byte offsets where the characters of a UTF-8 text begin, and its size.
std::vector<size_t> CharacterStarts(const std::string& text)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

// How many characters two texts share at their start, and at their end.
size_t SharedHead(const std::vector<size_t>& a, const std::string& as, const std::vector<size_t>& b,
                  const std::string& bs)
{
    size_t n = 0;
    while (n + 1 < a.size() && n + 1 < b.size() &&
           as.compare(a[n], a[n + 1] - a[n], bs, b[n], b[n + 1] - b[n]) == 0)
        ++n;
    return n;
}

size_t SharedTail(const std::vector<size_t>& a, const std::string& as, const std::vector<size_t>& b,
                  const std::string& bs)
{
    size_t n = 0;
    const size_t na = a.size() - 1, nb = b.size() - 1;
    while (n < na && n < nb &&
           as.compare(a[na - n - 1], a[na - n] - a[na - n - 1], bs, b[nb - n - 1], b[nb - n] - b[nb - n - 1]) == 0)
        ++n;
    return n;
}

} // namespace

std::string ShortenDocumentName(const std::string& name, const std::vector<std::string>& others, int room,
                                const TitleTextWidth& width)
{
    if (width(name) <= room)
        return name;
    const std::vector<size_t> starts = CharacterStarts(name);
    const size_t count = starts.size() - 1;
    if (count < 2)
        return name;
    // What each other name shares with this one at its start and its end: a
    // head longer than the first or a tail longer than the second tells them
    // apart. A name that is this one, or shorter than a short form, needs
    // no telling apart.
    struct Shared {
        size_t head, tail, size;
    };
    std::vector<Shared> shared;
    for (const std::string& other : others) {
        if (other == name)
            continue;
        const std::vector<size_t> o = CharacterStarts(other);
        shared.push_back({SharedHead(starts, name, o, other), SharedTail(starts, name, o, other), o.size() - 1});
    }
    const auto apart = [&shared](size_t head, size_t tail) {
        for (const Shared& s : shared)
            if (head <= s.head && tail <= s.tail && head + tail <= s.size)
                return false;
        return true;
    };
    // The widths of every head and every tail, measured once.
    std::vector<int> headWidth(count + 1), tailWidth(count + 1);
    for (size_t k = 1; k <= count; ++k) {
        headWidth[k] = width(name.substr(0, starts[k]));
        tailWidth[k] = width(name.substr(starts[count - k]));
    }
    const int mark = width(kTitleEllipsis);
    const auto text = [&](size_t head, size_t tail) {
        return name.substr(0, starts[head]) + kTitleEllipsis + name.substr(starts[count - tail]);
    };
    // From the most characters kept down: the split nearest the even one
    // that tells the name apart and fits.
    size_t narrowHead = 0, narrowTail = 0;
    int narrowest = std::numeric_limits<int>::max();
    size_t evenHead = 0, evenTail = 0;
    bool evenFound = false;
    for (size_t kept = count - 1; kept >= 1; --kept) {
        const size_t even = (kept + 1) / 2;
        for (size_t step = 0; step <= kept; ++step) {
            // even, even - 1, even + 1, even - 2, ...
            const long offset = step % 2 ? -static_cast<long>((step + 1) / 2) : static_cast<long>(step / 2);
            const long head = static_cast<long>(even) + offset;
            if (head < 0 || head > static_cast<long>(kept))
                continue;
            const size_t h = static_cast<size_t>(head), t = kept - h;
            const int w = headWidth[h] + mark + tailWidth[t];
            if (!evenFound && step == 0 && w <= room) {
                evenFound = true;
                evenHead = h, evenTail = t;
            }
            if (!apart(h, t))
                continue;
            if (w <= room && width(text(h, t)) <= room)
                return text(h, t);
            if (w < narrowest) {
                narrowest = w;
                narrowHead = h, narrowTail = t;
            }
        }
        if (kept == 1)
            break;
    }
    if (narrowest != std::numeric_limits<int>::max())
        return text(narrowHead, narrowTail);
    return evenFound ? text(evenHead, evenTail) : text(1, 0);
}
