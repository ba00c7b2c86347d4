#pragma once
// The document part of a window's title shortened for a narrow title bar.
// The windows of one document share the name before the last ": " and differ
// after it (": Data", ": Graphs1"); the name gives way in its middle, and
// what stays of it (a head, "...", a tail) still tells it from the names of
// the other documents open: "opx141...03.qel" and "opx141...04.qel", not
// "opx14...qel" twice.
#include <functional>
#include <string>
#include <vector>

// The width of a text as the title bar draws it.
using TitleTextWidth = std::function<int(const std::string& text)>;

// The name (UTF-8) shortened in its middle to at most `room` wide, keeping a
// head and a tail that no other name of `others` shares both of; the most of
// the name that fits, head and tail as even as that allows. When no such
// short form fits, the narrowest one that still tells the name apart; when
// the others leave none (a name that is another's head and tail), the even
// short form that fits. The whole name when it fits.
std::string ShortenDocumentName(const std::string& name, const std::vector<std::string>& others, int room,
                                const TitleTextWidth& width);

// The mark that stands for the part left out.
inline constexpr const char* kTitleEllipsis = "\xE2\x80\xA6";
