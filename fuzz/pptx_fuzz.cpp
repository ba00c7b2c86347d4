// Any bytes as an existing .pptx presentation that a slide is appended to:
// read, look at its slides' titles, append a slide with a picture and save.
// A refusal with a detail, never a crash, a hang or a huge allocation; what
// was saved reads back with one slide more.

#include <cstddef>
#include <cstdint>
#include <string>

#include "io/office/PptxPresentation.h"

namespace {

// A 1 x 1 PNG picture.
const unsigned char kPixel[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
    0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
    0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPptxPresentation presentation;
    std::string error;
    if (!presentation.LoadFromBytes(std::string(reinterpret_cast<const char*>(data), size), error)) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    const int slides = presentation.SlideCount();
    for (int slide = 0; slide < slides && slide < 8; ++slide)
        presentation.SlideTitle(slide, error);
    CSlideContent content;
    content.m_Title = "Rate Histograms";
    content.m_Comment = "fuzz";
    content.m_Parameters = "Bin=0.1\r\nXMin=0\r\n";
    content.m_DataFile = "fuzz.qel";
    content.m_Date = "2026-12-13";
    content.m_Picture.assign(reinterpret_cast<const char*>(kPixel), sizeof(kPixel));
    content.m_PictureWidth = 1;
    content.m_PictureHeight = 1;
    if (!presentation.AddSlide(content, error))
        return 0;
    std::string saved;
    if (!presentation.SaveToBytes(saved, error))
        return 0;
    CPptxPresentation again;
    if (!again.LoadFromBytes(saved, error) || again.SlideCount() != slides + 1)
        __builtin_trap(); // what we wrote must read back
    return 0;
}
