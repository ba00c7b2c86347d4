#pragma once

// A .pptx presentation that receives exported slides: a new one is made of
// our own master, "Title Only" layout and theme; an existing one is read,
// gets its slide appended after the last and keeps every other part as it
// came.

#include <string>
#include <vector>

#include "io/office/OfficePackage.h"

// What goes on one exported slide. Empty texts leave their box out; an
// empty date leaves out the date box.
struct CSlideContent {
    std::string m_Title;
    std::string m_Comment;
    std::string m_Parameters; // lines end in "\r\n" or "\n"
    std::string m_DataFile;
    std::string m_Date;
    std::string m_Picture; // PNG bytes
    int m_PictureWidth = 0;  // pixels; only the ratio counts
    int m_PictureHeight = 0;
};

// The presentation file a name stands for: ".pptx" kept, ".ppt" gains an
// "x", other names get ".pptx"; a name not starting with "/" lies in the
// documents folder.
std::string PresentationFilePath(const std::string& name, const std::string& documentsFolder);

class CPptxPresentation : private COfficeParts {
public:
    CPptxPresentation();
    ~CPptxPresentation();

    // A presentation of no slides, 720 x 540 points.
    void CreateNew();
    bool Load(const std::string& path, std::string& error);
    bool LoadFromBytes(const std::string& bytes, std::string& error);

    int SlideCount() const { return int(m_Slides.size()); }
    // The zip entry names of the slides in show order.
    const std::vector<std::string>& SlideParts() const { return m_Slides; }
    // The title text of a slide (0-based), empty when it has none.
    std::string SlideTitle(int slide, std::string& error);

    // Appends a slide with the content laid out on the 4:3 grid. False with
    // a detail for a picture without a size or a damaged presentation.
    bool AddSlide(const CSlideContent& content, std::string& error);

    bool SaveToBytes(std::string& bytes, std::string& error);
    // A new file beside the old, renamed over it: a failure keeps the old.
    bool Save(const std::string& path, std::string& error);

private:
    std::string FindTitleOnlyLayout(std::string& error);
    void AddContentType(const std::string& partOrExtension, const std::string& type, bool isDefault);

    std::vector<std::string> m_Slides;
    std::string m_PresentationPart;
};

// Reads the presentation at path (a missing file gives a new one), appends
// the slide and saves. False with a detail; the file is then as it was.
bool AddSlideToPresentationFile(const std::string& path, const CSlideContent& content, std::string& error);
