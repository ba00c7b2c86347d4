#include "scripting/SysErrorText.h"

#include <cstring>

namespace {

// strerror_r comes in two forms: the GNU one returns the text, the POSIX one
// fills the buffer and returns 0.
[[maybe_unused]] const char* PickText(const char* returned, const char*)
{
    return returned;
}

[[maybe_unused]] const char* PickText(int returned, const char* buffer)
{
    return returned == 0 ? buffer : nullptr;
}

} // namespace

CSysErrorText::CSysErrorText(int code) : m_Code(code)
{
    char buffer[256] = {};
    const char* text = PickText(strerror_r(code, buffer, sizeof buffer), buffer);
    m_Text = std::make_shared<const std::string>(text ? text : "Unknown error " + std::to_string(code));
}
