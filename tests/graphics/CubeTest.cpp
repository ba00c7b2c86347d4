// The 3D viewer's settings element: its parameter lists, its buttons and
// its templates.
#include "graphics/Cube.h"

#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/PrivateProfile.h"
#include "platform/Options.h"
#include "platform/SafeFile.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/InChild.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Adds one word per call to a single string, so a test can compare the order and the number of
// calls at once. A document counts as open only when its pointer equals m_Open.
class RecordingOwner : public ICubeOwner {
public:
    void RefreshData() override { m_Calls += "refresh "; }
    void StartAnimation() override { m_Calls += "start "; }
    void PauseAnimation() override { m_Calls += "pause "; }
    void StopAnimation() override { m_Calls += "stop "; }
    void StepAnimation() override { m_Calls += "step "; }
    void OnGraphicsParameters() override { m_Calls += "graphics "; }
    void OnSaveAnimationAvi() override { m_Calls += "avi "; }
    bool IsDocumentOpen(const CQelDoc* doc) const override { return doc == m_Open; }
    std::string m_Calls;
    const CQelDoc* m_Open = nullptr;
};

// Gives each test its own template folder. The options it changes are shared by the whole process,
// so the old values are kept and put back in TearDown.
class CubeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/qel-cube-XXXXXX";
        m_Dir = mkdtemp(pattern);
        m_SavedDir = GetCoreOptions().m_TemplateDir;
        m_SavedAlways = GetCoreOptions().m_AlwaysSaveDefPars;
        // The setting ends in a slash: the default template is expected at this text followed by
        // "Default/Default.3dt".
        GetCoreOptions().m_TemplateDir = m_Dir + "/";
        // The folder for the default templates has to exist before one is written; saving into a
        // missing folder fails, as a later test shows.
        mkdir((m_Dir + "/Default").c_str(), 0700);
    }
    void TearDown() override
    {
        GetCoreOptions().m_TemplateDir = m_SavedDir;
        GetCoreOptions().m_AlwaysSaveDefPars = m_SavedAlways;
        std::system(("rm -rf '" + m_Dir + "'").c_str());
    }
    std::string Read(const std::string& path)
    {
        // Binary mode keeps the CR LF pairs as they are in the file, since tests compare them.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Write(const std::string& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    // Makes a timestamps variable marked as a neuron, whose m_Name is the exact text a template's
    // Ref key is matched against.
    static CPar* Neuron(const char* name)
    {
        auto* p = new CPar(name, PAR_TIMESTAMPS);
        p->m_Name = name;
        p->m_IsNeuron = 1;
        return p;
    }
    std::string m_Dir;
    std::string m_SavedDir;
    int m_SavedAlways = 1;
};

TEST_F(CubeTest, StartsWithTheDefaultTemplatesKeys)
{
    // Holds three keys, one of them unreadable. The checks below cover keys that were read, the
    // bad one and keys that are absent and so keep their defaults.
    Write(m_Dir + "/Default/Default.3dt", "[this template]\r\nm_GraphType=1\r\nm_SmWidth=abc\r\nm_ZDist=8.5\r\n");
    CCube cube;
    EXPECT_EQ(cube.GetKind(), KIND_CUBE);
    EXPECT_EQ(cube.m_TemplatePath, m_Dir + "/Default/Default.3dt");
    EXPECT_EQ(cube.m_GraphType, 1);
    EXPECT_EQ(cube.m_SmWidth, 3.0); // not a number: the default
    EXPECT_EQ(cube.m_ZDist, 8.5);
    // 0xFFFFFF, white.
    EXPECT_EQ(cube.m_Linecolor, 16777215u);
    EXPECT_EQ(cube.m_Title, "3D View");
    EXPECT_EQ(cube.m_ZMin, 0.0);
    EXPECT_EQ(cube.m_ZMax, 2.0);
}

TEST_F(CubeTest, ThreeDListHasTheGraphicsSettingsInOrder)
{
    CCube cube;
    CParList list;
    cube.FillParameterList(list);
    // The order is part of the contract, because parameters are reached by position: the next test
    // sets entries 0, 6 and 10 and relies on them being Graph Type, Z Min and Title.
    const char* names[] = {"Graph Type", "Draw Lines", "Z Color Scale", "Light", "Smooth", "Smooth Radius",
                           "Z Min", "Z Max", "Dist. from Camera", "Draw Labels", "Title", "Title Font Size",
                           "Label Font Size", "Backgr. Color", "Line Color", "Fill Color", "Text Color",
                           "Axes Color", "Grid Color", "Light X", "Light Y", "Light Z"};
    ASSERT_EQ(list.size(), std::size(names));
    for (size_t k = 0; k < list.size(); ++k)
        EXPECT_EQ(list[k]->m_Name, names[k]);
    EXPECT_EQ(list[0]->m_Type, PAR_CHOICE);
    // The choices are one text with a newline between them, and the selected value is the position
    // in it.
    EXPECT_EQ(list[0]->GetChoiceList(), "Lines\nWalls\nStripes\nSurface");
    EXPECT_EQ(list[13]->m_Type, PAR_INTEGER);
    for (CPar* p : list)
        delete p;
}

TEST_F(CubeTest, ApplyingTheThreeDListSavesTheTemplateAndRefreshes)
{
    // With this option on, applying the list also writes the template file. TearDown puts the old
    // value back.
    GetCoreOptions().m_AlwaysSaveDefPars = 1;
    CCube cube;
    RecordingOwner owner;
    cube.m_pOwner = &owner;
    CParList list;
    cube.FillParameterList(list);
    list[0]->m_IntValue = 1;
    list[6]->m_Value = -2.0;
    list[10]->m_Text = "Mine";
    cube.ApplyParameterList(list);
    EXPECT_EQ(cube.m_GraphType, 1);
    EXPECT_EQ(cube.m_ZMin, -2.0);
    EXPECT_EQ(cube.m_Title, "Mine");
    // Three changed parameters still cause a single refresh.
    EXPECT_EQ(owner.m_Calls, "refresh ");
    // The fallback is 0, so a key that was never written cannot pass for the expected 1.
    EXPECT_EQ(GetPrivateProfileInteger(kCubeSection, "m_GraphType", 0, cube.m_TemplatePath), 1);
    for (CPar* p : list)
        delete p;
}

TEST_F(CubeTest, AnimationListRoundsShiftsAndTruncatesTheMatrix)
{
    CCube cube;
    // Must be set before the list is filled: it selects the 18 animation parameters instead of the
    // 22 graphics ones.
    cube.m_AnimationMode = 1;
    CParList list;
    cube.FillParameterList(list);
    ASSERT_EQ(list.size(), 18u);
    // Filling the list also records where its special entries landed; the command handler's test
    // below uses the same positions 16 and 17.
    EXPECT_EQ(cube.m_DataIndex, 4);
    EXPECT_EQ(cube.m_AdjustGraphicsIndex, 16);
    EXPECT_EQ(cube.m_AVIIndex, 17);
    EXPECT_EQ(list[0]->GetChoiceList(), "Start");
    // Without a document the reference list has just its "None" entry, followed by the separator.
    EXPECT_EQ(list[4]->GetChoiceList(), "None\n");
    EXPECT_EQ(list[17]->m_Name, "AVI File");
    EXPECT_EQ(list[17]->GetChoiceList(), "Save Animation...");
    struct Case {
        double shifts;
        int expectedShifts;
        double nx;
        int expectedNx;
    } cases[] = {{2.5, 3, 20.9, 20}, {2.4, 2, 7.0, 7}, {-0.5, 0, -3.7, -3}};
    // The shift count is rounded with halves going up: 2.5 gives 3 and -0.5 gives 0, not -1. The
    // matrix size is cut towards zero, so 20.9 gives 20 and -3.7 gives -3.
    for (const Case& c : cases) {
        list[9]->m_Value = c.shifts;
        list[12]->m_Value = c.nx;
        cube.ApplyParameterList(list);
        EXPECT_EQ(cube.m_NShifts, c.expectedShifts) << c.shifts;
        EXPECT_EQ(cube.m_NXAnim, c.expectedNx) << c.nx;
    }
    for (CPar* p : list)
        delete p;
}

TEST_F(CubeTest, ButtonsNeedALiveDocument)
{
    CCube cube;
    cube.m_AnimationMode = 1;
    CParList list;
    // Filled before any command is sent, because this is what sets the positions of the buttons.
    cube.FillParameterList(list);
    RecordingOwner owner;
    cube.m_pOwner = &owner;
    CQelDoc doc;
    cube.m_pDoc = &doc;
    // A document the owner does not know as open is dropped: no call goes out and the pointer is
    // cleared, which is why it has to be set again below.
    cube.OnParameterCommand(0); // the document is not open
    EXPECT_EQ(owner.m_Calls, "");
    EXPECT_EQ(cube.m_pDoc, nullptr);
    cube.m_pDoc = &doc;
    owner.m_Open = &doc;
    // 0 to 3 are the four animation buttons, 16 the graphics settings and 17 the AVI file. 5 is an
    // ordinary parameter and must add nothing to the calls.
    for (int index : {0, 1, 2, 3, 16, 17, 5})
        cube.OnParameterCommand(index);
    EXPECT_EQ(owner.m_Calls, "start pause stop step graphics avi ");
    for (CPar* p : list)
        delete p;
}

TEST_F(CubeTest, NewAnimationTemplateWritesDataThenGraphicsKeys)
{
    CCube cube;
    const std::string path = m_Dir + "/new.3da";
    ASSERT_EQ(cube.SaveNewAnimationTemplate(path), 1);
    EXPECT_EQ(cube.m_TemplatePath, path);
    const std::string text = Read(path);
    // Data keys come first and m_GraphType opens the graphics keys. Real numbers have fifteen
    // decimals, whole numbers none, and lines end in CR LF.
    const std::string expectedStart = "[this template]\r\nRef=None\r\nDataType=0\r\nm_Start=0.000000000000000\r\n"
                                      "m_Bin=10.000000000000000\r\nm_Shift=1.000000000000000\r\nm_NShifts=100\r\n"
                                      "m_NXAnim=20\r\nm_NYAnim=20\r\nm_SqAnim=5\r\nm_TimeSmooth=1\r\n"
                                      "m_TimeSmoothWidth=3.000000000000000\r\nm_Loop=0\r\nm_GraphType=3\r\n";
    // Compares only the beginning of the file, so graphics keys after m_GraphType are not pinned
    // down here.
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(text.find("m_LightZ=5.000000000000000\r\n"), std::string::npos);
    // A failed save must leave the cube attached to the last template that was written.
    EXPECT_EQ(cube.SaveNewAnimationTemplate(m_Dir + "/missing/x.3da"), 0);
    EXPECT_EQ(cube.m_TemplatePath, path);
}

// A template is written once, as a whole, beside the file: no scratch file
// in the temporary folder (which may not take one) and no save per key.
TEST_F(CubeTest, ATemplateIsWrittenOnceBesideItsFile)
{
    // Static, so the hook can count without capturing anything.
    static int writes = 0;
    CSafeFile::s_BeforeWrite = [] { ++writes; };
    const char* tmp = std::getenv("TMPDIR");
    // Copied, because changing the variable may invalidate the pointer from getenv.
    const std::string savedTmp = tmp ? tmp : "";
    ::setenv("TMPDIR", "/proc", 1); // a folder nobody may make files in
    CCube cube;
    cube.m_AnimationMode = 1;
    const std::string path = m_Dir + "/once.3da";
    // Reset after the cube is built, so that only the save itself is counted.
    writes = 0;
    const int fresh = cube.SaveNewAnimationTemplate(path);
    const int freshWrites = writes;
    // A changed value shows that the second save really replaced the contents and did not merely
    // skip the write.
    cube.m_Bin = 2.5;
    writes = 0;
    const int again = cube.SaveAnimationTemplate();
    const int againWrites = writes;
    // The environment is put back before the first check. A variable that was unset is removed
    // again, since an empty TMPDIR is not the same as none.
    if (tmp)
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    // The hook is shared by every CSafeFile, so it must not outlive this test.
    CSafeFile::s_BeforeWrite = nullptr;
    EXPECT_EQ(fresh, 1);
    EXPECT_EQ(again, 1);
    EXPECT_EQ(freshWrites, 1);
    EXPECT_EQ(againWrites, 1);
    EXPECT_EQ(GetPrivateProfileText(kCubeSection, "m_Bin", "", path), "2.500000000000000");
    EXPECT_EQ(GetPrivateProfileText(kCubeSection, "m_GraphType", "", path), "3");
}

// The default templates are Qel's own files: the user's alone.
TEST_F(CubeTest, TheDefaultTemplatesAreTheUsersAlone)
{
    // Under this mask a file made with the common mode 0666 would end up as 0644, so finding 0600
    // shows that the mode is asked for explicitly.
    const mode_t mask = ::umask(022);
    CCube cube;
    const int saved = cube.SaveGraphicsTemplate();
    cube.m_TemplatePath = CCube::TemplatePath("Default/Default.3da");
    const int savedAnimation = cube.SaveAnimationTemplate();
    ::umask(mask);
    // Checked only after the mask is restored, because a failing ASSERT leaves the test at once.
    ASSERT_EQ(saved, 1);
    ASSERT_EQ(savedAnimation, 1);
    for (const char* name : {"/Default/Default.3dt", "/Default/Default.3da"}) {
        struct stat st {};
        ASSERT_EQ(::stat((m_Dir + name).c_str(), &st), 0) << name;
        // 07777 keeps the set-id and sticky bits in the comparison as well as the nine permission
        // bits.
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    }
}

// A template that cannot be written says why (once the writer only returned
// false and the message named no cause).
TEST_F(CubeTest, ATemplateThatCannotBeWrittenSaysWhy)
{
    const std::string path = m_Dir + "/kept.3da";
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before it is used.
        std::ofstream(path, std::ios::binary) << "old";
    }
    // A file size limit holds for the whole process and a lowered hard limit cannot normally be
    // raised again, so it is set only inside this callback, which hands its finding back as text.
    const std::string report = InChild([&] {
        FakeAppServices app;
        // Forty bytes are too few for a template: the section line takes 17, Ref=None 10 and
        // DataType=0 12, together 39, so the m_Start line already goes past the limit.
        const struct rlimit limit {40, 40};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CCube cube;
        if (cube.SaveNewAnimationTemplate(path))
            return std::string("saved");
        // back() on an empty list is undefined, hence the separate answer for no message.
        return app.m_Messages.empty() ? std::string("no message") : app.m_Messages.back().text;
    });
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(report.rfind("Unable to write file ", 0), 0u) << report;
    EXPECT_NE(report.find(path), std::string::npos) << report;
    EXPECT_NE(report.find(std::string(std::strerror(EFBIG))), std::string::npos) << report;
    EXPECT_NE(report.find("The file was not changed."), std::string::npos) << report;
    // The failed save must leave the earlier file whole, not cut off at the limit.
    EXPECT_EQ(Read(path), "old");
}

TEST_F(CubeTest, AGraphicsTemplateLoadedAsAnimationGivesDataDefaults)
{
    const std::string path = m_Dir + "/g.3dt";
    Write(path, "[this template]\r\nm_GraphType=0\r\nm_NShifts=oops\r\n");
    CCube cube;
    // Values other than the defaults, so the checks can tell a reset from a value left alone.
    cube.m_Bin = 55.0;
    cube.m_Loop = 1;
    ASSERT_EQ(cube.LoadAnimationTemplate(path), 1);
    EXPECT_EQ(cube.m_GraphType, 0);
    EXPECT_EQ(cube.m_Bin, 10.0);
    EXPECT_EQ(cube.m_NShifts, 100);
    EXPECT_EQ(cube.m_Loop, 0);
    EXPECT_EQ(cube.m_TimeSmooth, 1);
    // A load that fails must not change the current template path.
    EXPECT_EQ(cube.LoadGraphicsTemplate(m_Dir + "/none.3dt"), 0);
    EXPECT_EQ(cube.m_TemplatePath, path);
}

TEST_F(CubeTest, TheReferenceIsStoredByExactName)
{
    CQelDoc doc;
    CPar* a = Neuron("Event1");
    CPar* b = Neuron("Spikes");
    doc.m_Neurons = {a, b};
    doc.m_ReferenceVars = {a, b};
    RecordingOwner owner;
    owner.m_Open = &doc;
    CCube cube;
    cube.m_pOwner = &owner;
    cube.m_pDoc = &doc;
    // References count from 1, with 0 for none, so 2 is the second variable, "Spikes".
    cube.m_Reference = 2;
    const std::string path = m_Dir + "/r.3da";
    ASSERT_EQ(cube.SaveNewAnimationTemplate(path), 1);
    EXPECT_EQ(GetPrivateProfileText(kCubeSection, "Ref", "", path), "Spikes");
    // Cleared, so that only the name in the file can bring the 2 back.
    cube.m_Reference = 0;
    ASSERT_EQ(cube.LoadAnimationTemplate(path), 1);
    EXPECT_EQ(cube.m_Reference, 2);
    // Differs only in case and so matches no variable. The reference falls back to 0 instead of
    // keeping the 2 from the load before.
    WritePrivateProfileText(kCubeSection, "Ref", "spikes", path);
    ASSERT_EQ(cube.LoadAnimationTemplate(path), 1);
    EXPECT_EQ(cube.m_Reference, 0);
}

TEST_F(CubeTest, SavingANewTemplateOverAnOldOneEmptiesItFirst)
{
    CCube cube;
    const std::string path = m_Dir + "/both.3da";
    ASSERT_EQ(cube.SaveNewAnimationTemplate(path), 1);
    // The animation keys must be gone afterwards; merging into the old file would leave m_NShifts
    // behind.
    ASSERT_EQ(cube.SaveNewGraphicsTemplate(path), 1);
    EXPECT_EQ(Read(path).find("m_NShifts"), std::string::npos);
    EXPECT_NE(Read(path).find("m_GraphType=3"), std::string::npos);
}

// A bin that is no length of time is refused where it comes in: on entry
// (the bin stays, with a message) and on loading a template (the template
// is not loaded, with a message naming the file and the value). An
// infinite bin therefore never reaches a template.
TEST_F(CubeTest, ABinThatIsNoLengthOfTimeIsRefusedOnEntryAndOnLoad)
{
    // Collects the messages the cube shows, so their number and text can be checked.
    FakeAppServices app;
    CCube cube;
    cube.m_AnimationMode = 1;
    CParList list;
    cube.FillParameterList(list);
    // Guards the fixed position 7 used in the loop below.
    ASSERT_EQ(list[7]->m_Name, "Bin (sec)");
    // The rows run in order on one cube, so a refused bin leaves the 2.5 of the first row. The
    // limit fits the fifteen decimals of a template: 1e-15 is still written as 0.000000000000001,
    // while 1e-16 would be written as zero, which loading refuses.
    struct Entry {
        double bin;
        double kept;
    } entries[] = {{2.5, 2.5},
                   {std::numeric_limits<double>::infinity(), 2.5},
                   {-std::numeric_limits<double>::infinity(), 2.5},
                   {std::numeric_limits<double>::quiet_NaN(), 2.5},
                   {0.0, 2.5},
                   {-1.0, 2.5},
                   {1e-16, 2.5},
                   {1e-15, 1e-15},
                   {0.25, 0.25}};
    for (const Entry& e : entries) {
        app.m_Messages.clear();
        list[7]->m_Value = e.bin;
        cube.ApplyParameterList(list);
        EXPECT_EQ(cube.m_Bin, e.kept) << e.bin;
        // A NaN never compares equal, so that row correctly goes to the branch that expects a
        // message.
        if (e.kept == e.bin) {
            EXPECT_TRUE(app.m_Messages.empty()) << e.bin;
        } else {
            ASSERT_EQ(app.m_Messages.size(), 1u) << e.bin;
            EXPECT_NE(app.m_Messages[0].text.find("Bin (sec) must be a number of seconds greater than 0"),
                      std::string::npos)
                << app.m_Messages[0].text;
        }
    }
    for (CPar* p : list)
        delete p;

    // Saved and loaded back: what was entered comes back.
    const std::string saved = m_Dir + "/quarter.3da";
    // Saves 0.25, the bin accepted by the last row.
    ASSERT_EQ(cube.SaveNewAnimationTemplate(saved), 1);
    CCube back;
    ASSERT_EQ(back.LoadAnimationTemplate(saved), 1);
    EXPECT_EQ(back.m_Bin, 0.25);

    // An empty or non-numeric m_Bin is refused, but a file without the key loads and gives the
    // default 10.0, as the m_Shift row shows.
    struct Load {
        const char* line;
        bool loads;
        double bin;
    } loads[] = {{"m_Bin=inf", false, 0},        {"m_Bin=1e999", false, 0},    {"m_Bin=nan", false, 0},
                 {"m_Bin=0.000000000000000", false, 0}, {"m_Bin=-3", false, 0}, {"m_Bin=", false, 0},
                 {"m_Bin=ten", false, 0},         {"m_Bin=0.5", true, 0.5},     {"m_Shift=2", true, 10.0}};
    for (const Load& l : loads) {
        app.m_Messages.clear();
        const std::string path = m_Dir + "/bin.3da";
        // m_Loop stands before the tested line, so a loader that stored keys while still reading
        // would be caught by the m_Loop check.
        Write(path, std::string("[this template]\r\nm_Loop=1\r\n") + l.line + "\r\n");
        CCube c;
        c.m_Bin = 7.0;
        c.m_Loop = 0;
        const std::string before = c.m_TemplatePath;
        EXPECT_EQ(c.LoadAnimationTemplate(path), l.loads ? 1 : 0) << l.line;
        if (l.loads) {
            EXPECT_EQ(c.m_Bin, l.bin) << l.line;
            EXPECT_EQ(c.m_Loop, 1) << l.line;
            EXPECT_TRUE(app.m_Messages.empty()) << l.line;
        } else {
            // Nothing of the file was taken.
            EXPECT_EQ(c.m_Bin, 7.0) << l.line;
            EXPECT_EQ(c.m_Loop, 0) << l.line;
            EXPECT_EQ(c.m_TemplatePath, before) << l.line;
            ASSERT_EQ(app.m_Messages.size(), 1u) << l.line;
            EXPECT_EQ(app.m_Messages[0].text, "Unable to load template " + path + ":\n\nThe bin (" +
                                                  std::string(l.line) +
                                                  ") must be a number of seconds greater than 0 (at least 1e-15).");
        }
    }
}

} // namespace

namespace {

// A number beyond what a double holds (1e400) would be taken as infinity,
// saved as "inf" and read back as the default: the template is refused and
// named with the value. So is a text that begins as a number but does not
// read as one whole, the C library's words for infinity and no number, a
// number too small for a double, and a whole number past 32 bits, and
// nothing of the template is taken. A word ("abc") reads as the default.
// What is saved, even a number whose fifteen decimals are longer than a
// value is read, reads back as saved.
TEST_F(CubeTest, NumbersOutOfRangeAreRefusedAndSavedNumbersReadBack)
{
    FakeAppServices app;
    // The reasons begin with the closing bracket because the message is put together as "The value
    // (", the line from the file and then the reason.
    const std::string tooLarge = ") is out of range: it must be a number of at most 1.7976931348623157e308 in size.";
    const std::string notANumber = ") is not a number.";
    // The animation flag picks the loader. The m_LightX row goes through the animation loader, so
    // graphics keys are checked there too. Form is judged before size: 1e400x is not a number, and
    // 1e400 for m_NShifts is not a whole number, rather than either being out of range.
    struct Load {
        const char* line;
        bool animation;
        std::string reason;
    } loads[] = {
        {"m_Shift=1e400", true, tooLarge},
        {"m_Start=-1e999", true, tooLarge},
        {"m_TimeSmoothWidth=1e400", true, tooLarge},
        {"m_ZDist=1e400", false, tooLarge},
        {"m_LightX=-1e400", true, tooLarge},
        {"m_SmWidth=1e309", false, tooLarge},
        {"m_Shift=inf", true, tooLarge},
        {"m_ZDist=-Infinity", false, tooLarge},
        {"m_Shift=nan", true, notANumber},
        {"m_Shift=0x1p+1024", true, notANumber},
        {"m_Shift=1e400x", true, notANumber},
        {"m_LightZ=2.5 cm", false, notANumber},
        {"m_Shift=1e-400", true, ") is out of range: it must be 0 or a number of at least 4.9406564584124654e-324 in "
                                 "size."},
        {"m_NShifts=99999999999", true, ") is out of range: it must be a whole number from -2147483648 to 2147483647."},
        {"m_Backcolor=-2147483649", false, ") is out of range: it must be a whole number from -2147483648 to "
                                           "2147483647."},
        {"m_NShifts=1e400", true, ") is not a whole number."},
        {"m_NXAnim=2.5", true, ") is not a whole number."},
    };
    for (const Load& l : loads) {
        app.m_Messages.clear();
        const std::string path = m_Dir + "/range.3da";
        // Two good keys come before the bad line; neither may reach the cube.
        Write(path, std::string("[this template]\r\nm_Loop=1\r\nm_GraphType=1\r\n") + l.line + "\r\n");
        CCube c;
        c.m_Loop = 0;
        // Differs from the 1 in the file, so a partial load would show.
        c.m_GraphType = 3;
        const std::string before = c.m_TemplatePath;
        EXPECT_EQ(l.animation ? c.LoadAnimationTemplate(path) : c.LoadGraphicsTemplate(path), 0) << l.line;
        EXPECT_EQ(c.m_Loop, 0) << l.line;
        EXPECT_EQ(c.m_GraphType, 3) << l.line;
        // The default, which must survive the rows where m_Shift itself is the bad value.
        EXPECT_EQ(c.m_Shift, 1.0) << l.line;
        EXPECT_EQ(c.m_NShifts, 100) << l.line;
        EXPECT_EQ(c.m_TemplatePath, before) << l.line;
        ASSERT_EQ(app.m_Messages.size(), 1u) << l.line;
        EXPECT_EQ(app.m_Messages[0].text,
                  "Unable to load template " + path + ":\n\nThe value (" + std::string(l.line) + l.reason);
    }
    // Words and numbers that read whole are taken; a word is the default.
    for (const char* line : {"m_Shift=abc", "m_Shift= 2.5 ", "m_Shift=+2.5", "m_Shift=1e-310", "m_NShifts=-7",
                             "m_NShifts=many", "m_Shift=.5", "m_Shift=5."}) {
        app.m_Messages.clear();
        const std::string path = m_Dir + "/words.3da";
        Write(path, std::string("[this template]\r\nm_Loop=1\r\n") + line + "\r\n");
        CCube c;
        EXPECT_EQ(c.LoadAnimationTemplate(path), 1) << line;
        EXPECT_EQ(c.m_Loop, 1) << line;
        EXPECT_TRUE(app.m_Messages.empty()) << line;
    }

    // The large values test length: 1e300 with fifteen decimals takes 301 digits, a point and 15
    // more, 317 characters. 2.5 and 0.1 are the ordinary cases.
    for (double shift : {1e300, -1.7976931348623157e308, 2.5, 0.1, 1e238}) {
        app.m_Messages.clear();
        CCube cube;
        cube.m_Shift = shift;
        // One data key and one graphics key get the same value, so both parts of the template are
        // covered.
        cube.m_ZDist = shift;
        const std::string saved = m_Dir + "/big.3da";
        ASSERT_EQ(cube.SaveNewAnimationTemplate(saved), 1);
        CCube back;
        ASSERT_EQ(back.LoadAnimationTemplate(saved), 1) << shift << app.m_Messages.size();
        // Compared exactly, so a number cut short or rounded on the way to the file would fail.
        EXPECT_EQ(back.m_Shift, shift);
        EXPECT_EQ(back.m_ZDist, shift);
        EXPECT_TRUE(app.m_Messages.empty()) << shift;
    }
    // Ordinary numbers keep their fifteen decimals.
    CCube cube;
    // Guards against solving the length problem by changing the notation of every number.
    cube.m_Shift = 2.5;
    const std::string saved = m_Dir + "/plain.3da";
    ASSERT_EQ(cube.SaveNewAnimationTemplate(saved), 1);
    EXPECT_NE(Read(saved).find("m_Shift=2.500000000000000\r\n"), std::string::npos) << Read(saved);
}

} // namespace
