#include "models/sheets/ClipboardFields.h"

void SplitClipboardFields(std::string_view text,
                          const std::function<void(int line, int field, std::string_view value)>& onField)
{
    const size_t n = text.size();
    int line = 0;
    int field = 0;
    size_t start = 0;
    size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '\t' || c == '\0') {
            onField(line, field, text.substr(start, i - start));
            ++field;
            start = ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            onField(line, field, text.substr(start, i - start));
            ++i;
            if (c == '\r' && i < n && text[i] == '\n')
                ++i;
            ++line;
            field = 0;
            start = i;
            if (i < n && text[i] == '\0')
                return;
            continue;
        }
        ++i;
    }
    if (start < n)
        onField(line, field, text.substr(start));
}
