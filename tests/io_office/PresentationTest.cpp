// Slides appended to .pptx presentations of our own making and read back;
// LibreOffice renders them when it is installed.
#include "io/office/OfficePackage.h"
#include "io/office/PptxPresentation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A 1 x 1 red PNG.
const std::string kPng("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00"
                       "\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\x38"
                       "\x60\x60\x00\x00\x02\xd4\x01\x21\x3a\x68\x37\x09\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60"
                       "\x82",
                       69);

// The width and height given here, not the pixels of kPng, are what the slide's layout goes by, so
// one tiny image can stand for a picture of any shape. The comment, parameters, data file and date
// stay unset until a test fills them.
CSlideContent Slide(const std::string& title, int width = 1600, int height = 900) {
    CSlideContent content;
    content.m_Title = title;
    content.m_Picture = kPng;
    content.m_PictureWidth = width;
    content.m_PictureHeight = height;
    return content;
}

// Returns the data of the named part, or an empty string when there is none, so a later find for
// expected text fails on a missing part. A zip that cannot be read is reported through EXPECT,
// since ASSERT cannot be used in a function that returns a value.
std::string Part(const std::string& bytes, const std::string& name) {
    std::vector<ZipEntry> entries;
    std::string error;
    EXPECT_TRUE(ReadZip(bytes, entries, error)) << error;
    for (const auto& e : entries)
        if (e.m_Name == name)
            return e.m_Data;
    return {};
}

class PresentationTest : public ::testing::Test {
protected:
    // Each test gets a folder named after itself, emptied before use. Slides are appended to a
    // file that exists, so a presentation left by an earlier run would change the slide counts.
    PresentationTest() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Dir = std::filesystem::path(QEL_TEST_OUTPUT_DIR) / "io_office" / (std::string("Pptx.") + info->name());
        std::filesystem::remove_all(m_Dir);
        std::filesystem::create_directories(m_Dir);
    }
    std::string Path(const std::string& name) const { return (m_Dir / name).string(); }
    std::filesystem::path m_Dir;
};

// A missing extension is added, .ppt in either case becomes .pptx or .PPTX to match, and an
// unknown one such as .b is kept with .pptx after it. Relative names go under the folder given;
// absolute paths ignore it.
TEST(PresentationNamesTest, ExtensionsAndFolders) {
    const std::pair<const char*, const char*> cases[] = {
        {"talk", "/docs/talk.pptx"},     {"talk.ppt", "/docs/talk.pptx"}, {"TALK.PPT", "/docs/TALK.PPTX"},
        {"talk.pptx", "/docs/talk.pptx"}, {"/tmp/a.b", "/tmp/a.b.pptx"},  {"sub/x.PPTX", "/docs/sub/x.PPTX"},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(PresentationFilePath(name, "/docs"), path) << name;
}

// Saves and loads before checking, so title and count come from the bytes and not from the object
// that made them. The title carries & and angle brackets to show that escaping is undone on
// reading.
TEST(PresentationPartsTest, NewPresentationHoldsTheSlideWithItsGeometry) {
    CPptxPresentation show;
    show.CreateNew();
    CSlideContent content = Slide("Rate & <Histogram>");
    content.m_Parameters = "Bin = 0.01\r\nXMax = 1\r\n";
    content.m_Date = "December 13, 2026   10:00:00";
    std::string error, bytes;
    ASSERT_TRUE(show.AddSlide(content, error)) << error;
    ASSERT_TRUE(show.SaveToBytes(bytes, error)) << error;

    CPptxPresentation read;
    ASSERT_TRUE(read.LoadFromBytes(bytes, error)) << error;
    ASSERT_EQ(read.SlideCount(), 1);
    EXPECT_EQ(read.SlideTitle(0, error), "Rate & <Histogram>");
    // Positions are rounded to whole EMU: 118.4375 points x 12700 is 1504156.25, written as
    // 1504156, and 253.125 x 12700 is 3214687.5, written as 3214688.
    const std::string slide = Part(bytes, read.SlideParts()[0]);
    // 16:9 picture: 450 x 253.125 points at 30, 118.4375 (12700 EMU a point).
    EXPECT_NE(slide.find("<a:off x=\"381000\" y=\"1504156\"/><a:ext cx=\"5715000\" cy=\"3214688\"/>"),
              std::string::npos);
    // The parameters box at 485, 90, 200 x 350 in Arial 10, one paragraph a line.
    EXPECT_NE(slide.find("<a:off x=\"6159500\" y=\"1143000\"/><a:ext cx=\"2540000\" cy=\"4445000\"/>"),
              std::string::npos);
    // The parameters are split at CR LF, so neither character may end up inside the text of a
    // paragraph. Font sizes are in hundredths of a point, hence 1000 for Arial 10.
    EXPECT_NE(slide.find("<a:t>Bin = 0.01</a:t>"), std::string::npos);
    EXPECT_NE(slide.find("sz=\"1000\""), std::string::npos);
    EXPECT_NE(slide.find("December 13, 2026   10:00:00"), std::string::npos);
    EXPECT_EQ(slide.find("TextBox 5"), std::string::npos); // no comment or data-file box
    // The slide is 720 x 540 points: 9144000 / 12700 and 6858000 / 12700.
    EXPECT_NE(Part(bytes, "ppt/presentation.xml").find("cx=\"9144000\" cy=\"6858000\""), std::string::npos);
}

// The first call finds no file and makes one; the next two must load it, add a slide at the end
// and save it again. The pictures differ in shape so that each slide has its own layout.
TEST_F(PresentationTest, AppendingKeepsEarlierSlides) {
    const std::string path = Path("talk.pptx");
    std::string error;
    ASSERT_TRUE(AddSlideToPresentationFile(path, Slide("First", 800, 600), error)) << error;
    ASSERT_TRUE(AddSlideToPresentationFile(path, Slide("Second", 500, 500), error)) << error;
    ASSERT_TRUE(AddSlideToPresentationFile(path, Slide("Third"), error)) << error;
    CPptxPresentation show;
    ASSERT_TRUE(show.Load(path, error)) << error;
    ASSERT_EQ(show.SlideCount(), 3);
    EXPECT_EQ(show.SlideTitle(0, error), "First");
    EXPECT_EQ(show.SlideTitle(1, error), "Second");
    EXPECT_EQ(show.SlideTitle(2, error), "Third");
}

TEST_F(PresentationTest, RefusalsLeaveTheFileAsItWas) {
    const std::string path = Path("keep.pptx");
    std::string error;
    ASSERT_TRUE(AddSlideToPresentationFile(path, Slide("Only"), error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream before;
    before << in.rdbuf();

    // A height of zero leaves no ratio to scale by, so the slide is refused before the file is
    // touched.
    EXPECT_FALSE(AddSlideToPresentationFile(path, Slide("Flat", 800, 0), error));
    EXPECT_EQ(error, "the picture has no size");
    std::ofstream(Path("notzip.pptx")) << "plain text";
    EXPECT_FALSE(AddSlideToPresentationFile(Path("notzip.pptx"), Slide("x"), error));
    EXPECT_FALSE(error.empty());

    // Compares the bytes, not just the slides, so even a rewrite with the same content but another
    // layout would show.
    std::string now;
    ASSERT_TRUE(ReadOfficeFile(path, now, error));
    EXPECT_EQ(now, before.str());
}

// Takes a good presentation apart, drops or replaces one part at a time, and zips it again. The
// archive itself stays valid, so each refusal has to come from the check of the parts.
TEST(PresentationDamageTest, DamagedPartsAreRefused) {
    CPptxPresentation show;
    show.CreateNew();
    std::string error, bytes;
    ASSERT_TRUE(show.AddSlide(Slide("x"), error));
    ASSERT_TRUE(show.SaveToBytes(bytes, error));
    std::vector<ZipEntry> entries;
    ASSERT_TRUE(ReadZip(bytes, entries, error));
    struct Case {
        const char* part;
        const char* data; // null drops the part
        const char* error;
    } cases[] = {
        {"[Content_Types].xml", nullptr, "missing part [Content_Types].xml"},
        {"ppt/presentation.xml", "<p:presentation", "broken XML in ppt/presentation.xml"},
        {"ppt/slides/slide1.xml", nullptr, "missing slide part"},
        {"_rels/.rels", "<Relationships/>", "no presentation part"},
    };
    for (const Case& c : cases) {
        std::vector<ZipEntry> changed;
        for (const auto& e : entries)
            if (e.m_Name != c.part)
                changed.push_back(e);
            else if (c.data)
                changed.push_back({e.m_Name, c.data});
        // A new object and a new list of parts for each case, so no case sees the damage or the
        // loaded state of the one before. The expected text is compared as a prefix only, which
        // leaves room for details after it, such as where the XML broke.
        CPptxPresentation read;
        EXPECT_FALSE(read.LoadFromBytes(WriteZip(changed), error)) << c.part;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST_F(PresentationTest, LibreOfficeRendersEachSlide) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0 || std::system("command -v pdfinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "soffice or pdfinfo is not installed; LibreOffice check skipped";
    std::string error;
    CSlideContent first = Slide("Alpha slide");
    first.m_Comment = "A comment below";
    first.m_Parameters = "Bin = 0.01\r\nSmooth = None\r\n";
    first.m_DataFile = "Data file: /data/a.plx";
    first.m_Date = "December 13, 2026   10:00:00";
    ASSERT_TRUE(AddSlideToPresentationFile(Path("lo.pptx"), first, error)) << error;
    // A 3 x 4 picture is taller than its box allows, so the height sets the scale: 350 points high
    // and 262.5 wide.
    ASSERT_TRUE(AddSlideToPresentationFile(Path("lo.pptx"), Slide("Beta slide", 3, 4), error)) << error;
    // The steps are joined with &&, so a failure in one of them makes the whole command return
    // nonzero. The profile lies in the test's folder, which keeps the run apart from the user's
    // own LibreOffice settings.
    const std::string command = "cd '" + m_Dir.string() +
                                "' && soffice -env:UserInstallation=file://" + m_Dir.string() + "/profile --headless --convert-to pdf lo.pptx >/dev/null 2>&1 && pdfinfo lo.pdf "
                                "| grep '^Pages:' > pages.txt && pdftotext lo.pdf text.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string pages, text;
    ASSERT_TRUE(ReadOfficeFile(Path("pages.txt"), pages, error));
    ASSERT_TRUE(ReadOfficeFile(Path("text.txt"), text, error));
    EXPECT_NE(pages.find(" 2"), std::string::npos) << pages;
    const std::size_t alpha = text.find("Alpha slide");
    EXPECT_NE(alpha, std::string::npos);
    EXPECT_GT(text.find("Beta slide"), alpha);
}

} // namespace
