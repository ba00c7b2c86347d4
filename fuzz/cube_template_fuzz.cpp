// Any bytes as a 3D template (a private-profile file): loaded as an
// animation template (refused only for a bin that is no length of time or
// a number key that cannot be taken), a key written into it where it
// stands, then saved as a new template. Never a crash; a template saved from what was loaded
// loads and saves to the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzFiles.h"
#include "graphics/Cube.h"
#include "io/PrivateProfile.h"
#include "platform/Helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = WriteFuzzFile("fuzz.3da", data, size);
    CCube cube;
    if (!cube.LoadAnimationTemplate(path)) {
        // The file is there: only a bin that is no length of time or a
        // number key that cannot be taken refuses it.
        const std::string bin = GetPrivateProfileText("this template", "m_Bin", "#", path, 255);
        double value = 0.0;
        if ((bin == "#" || (ParseDoubleStrict(bin, value) && IsValidAnimationBin(value))) &&
            RefusedTemplateNumber(path, true).empty())
            __builtin_trap();
        return 0;
    }
    GetPrivateProfileText("this template", "Ref", "None", path);
    WritePrivateProfileText("this template", "m_Loop", "1", path);
    cube.SaveAnimationTemplate();

    const std::string first = FuzzFolder() + "/first.3da";
    const std::string second = FuzzFolder() + "/second.3da";
    if (!cube.SaveNewAnimationTemplate(first))
        __builtin_trap();
    CCube again;
    if (!again.LoadAnimationTemplate(first) || !again.SaveNewAnimationTemplate(second))
        __builtin_trap();
    if (ReadFuzzFile(first) != ReadFuzzFile(second))
        __builtin_trap();
    return 0;
}
