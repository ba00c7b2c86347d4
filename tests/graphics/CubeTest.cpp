// The 3D viewer's settings element: its parameter lists, its buttons and
// its templates.
#include "graphics/Cube.h"

#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/PrivateProfile.h"
#include "platform/Options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

class CubeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qel-cube-XXXXXX";
        m_Dir = mkdtemp(pattern);
        m_SavedDir = GetCoreOptions().m_TemplateDir;
        m_SavedAlways = GetCoreOptions().m_AlwaysSaveDefPars;
        GetCoreOptions().m_TemplateDir = m_Dir + "/";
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
    Write(m_Dir + "/Default/Default.3dt", "[this template]\r\nm_GraphType=1\r\nm_SmWidth=abc\r\nm_ZDist=8.5\r\n");
    CCube cube;
    EXPECT_EQ(cube.GetKind(), KIND_CUBE);
    EXPECT_EQ(cube.m_TemplatePath, m_Dir + "/Default/Default.3dt");
    EXPECT_EQ(cube.m_GraphType, 1);
    EXPECT_EQ(cube.m_SmWidth, 3.0); // not a number: the default
    EXPECT_EQ(cube.m_ZDist, 8.5);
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
    const char* names[] = {"Graph Type", "Draw Lines", "Z Color Scale", "Light", "Smooth", "Smooth Radius",
                           "Z Min", "Z Max", "Dist. from Camera", "Draw Labels", "Title", "Title Font Size",
                           "Label Font Size", "Backgr. Color", "Line Color", "Fill Color", "Text Color",
                           "Axes Color", "Grid Color", "Light X", "Light Y", "Light Z"};
    ASSERT_EQ(list.size(), std::size(names));
    for (size_t k = 0; k < list.size(); ++k)
        EXPECT_EQ(list[k]->m_Name, names[k]);
    EXPECT_EQ(list[0]->m_Type, PAR_CHOICE);
    EXPECT_EQ(list[0]->GetChoiceList(), "Lines\nWalls\nStripes\nSurface");
    EXPECT_EQ(list[13]->m_Type, PAR_INTEGER);
    for (CPar* p : list)
        delete p;
}

TEST_F(CubeTest, ApplyingTheThreeDListSavesTheTemplateAndRefreshes)
{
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
    EXPECT_EQ(owner.m_Calls, "refresh ");
    EXPECT_EQ(GetPrivateProfileInteger(kCubeSection, "m_GraphType", 0, cube.m_TemplatePath), 1);
    for (CPar* p : list)
        delete p;
}

TEST_F(CubeTest, AnimationListRoundsShiftsAndTruncatesTheMatrix)
{
    CCube cube;
    cube.m_AnimationMode = 1;
    CParList list;
    cube.FillParameterList(list);
    ASSERT_EQ(list.size(), 18u);
    EXPECT_EQ(cube.m_DataIndex, 4);
    EXPECT_EQ(cube.m_AdjustGraphicsIndex, 16);
    EXPECT_EQ(cube.m_AVIIndex, 17);
    EXPECT_EQ(list[0]->GetChoiceList(), "Start");
    EXPECT_EQ(list[4]->GetChoiceList(), "None\n");
    EXPECT_EQ(list[17]->m_Name, "AVI File");
    EXPECT_EQ(list[17]->GetChoiceList(), "Save Animation...");
    struct Case {
        double shifts;
        int expectedShifts;
        double nx;
        int expectedNx;
    } cases[] = {{2.5, 3, 20.9, 20}, {2.4, 2, 7.0, 7}, {-0.5, 0, -3.7, -3}};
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
    cube.FillParameterList(list);
    RecordingOwner owner;
    cube.m_pOwner = &owner;
    CQelDoc doc;
    cube.m_pDoc = &doc;
    cube.OnParameterCommand(0); // the document is not open
    EXPECT_EQ(owner.m_Calls, "");
    EXPECT_EQ(cube.m_pDoc, nullptr);
    cube.m_pDoc = &doc;
    owner.m_Open = &doc;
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
    const std::string expectedStart = "[this template]\r\nRef=None\r\nDataType=0\r\nm_Start=0.000000000000000\r\n"
                                      "m_Bin=10.000000000000000\r\nm_Shift=1.000000000000000\r\nm_NShifts=100\r\n"
                                      "m_NXAnim=20\r\nm_NYAnim=20\r\nm_SqAnim=5\r\nm_TimeSmooth=1\r\n"
                                      "m_TimeSmoothWidth=3.000000000000000\r\nm_Loop=0\r\nm_GraphType=3\r\n";
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(text.find("m_LightZ=5.000000000000000\r\n"), std::string::npos);
    EXPECT_EQ(cube.SaveNewAnimationTemplate(m_Dir + "/missing/x.3da"), 0);
    EXPECT_EQ(cube.m_TemplatePath, path);
}

TEST_F(CubeTest, AGraphicsTemplateLoadedAsAnimationGivesDataDefaults)
{
    const std::string path = m_Dir + "/g.3dt";
    Write(path, "[this template]\r\nm_GraphType=0\r\nm_NShifts=oops\r\n");
    CCube cube;
    cube.m_Bin = 55.0;
    cube.m_Loop = 1;
    ASSERT_EQ(cube.LoadAnimationTemplate(path), 1);
    EXPECT_EQ(cube.m_GraphType, 0);
    EXPECT_EQ(cube.m_Bin, 10.0);
    EXPECT_EQ(cube.m_NShifts, 100);
    EXPECT_EQ(cube.m_Loop, 0);
    EXPECT_EQ(cube.m_TimeSmooth, 1);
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
    cube.m_Reference = 2;
    const std::string path = m_Dir + "/r.3da";
    ASSERT_EQ(cube.SaveNewAnimationTemplate(path), 1);
    EXPECT_EQ(GetPrivateProfileText(kCubeSection, "Ref", "", path), "Spikes");
    cube.m_Reference = 0;
    ASSERT_EQ(cube.LoadAnimationTemplate(path), 1);
    EXPECT_EQ(cube.m_Reference, 2);
    WritePrivateProfileText(kCubeSection, "Ref", "spikes", path);
    ASSERT_EQ(cube.LoadAnimationTemplate(path), 1);
    EXPECT_EQ(cube.m_Reference, 0);
}

TEST_F(CubeTest, SavingANewTemplateOverAnOldOneEmptiesItFirst)
{
    CCube cube;
    const std::string path = m_Dir + "/both.3da";
    ASSERT_EQ(cube.SaveNewAnimationTemplate(path), 1);
    ASSERT_EQ(cube.SaveNewGraphicsTemplate(path), 1);
    EXPECT_EQ(Read(path).find("m_NShifts"), std::string::npos);
    EXPECT_NE(Read(path).find("m_GraphType=3"), std::string::npos);
}

} // namespace
