// The options sheets of a running application: what OK stores and checks,
// and that Cancel stores nothing.
#include "tests/support/gui/StartedApp.h"

#include "app/MainFrame.h"
#include "app/ProgramDialogs.h"
#include "dialogs/FileDialogEx.h"
#include "dialogs/OptionPages.h"
#include "platform/Options.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenuBar>
#include <QRadioButton>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>

#include <filesystem>

namespace {

class OptionsSheetsTest : public StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        Start();
        m_Saved = GetCoreOptions();
        m_Shown.clear();
    }
    void TearDown() override
    {
        SetDialogAnswer({});
        CFileDialogEx::s_FolderHook = {};
        GetCoreOptions() = m_Saved;
        StartedAppTest::TearDown();
    }
    // The pages have no meta-object of their own, so they are found by type.
    template <class Page>
    static Page* FindPage(QWidget& sheet)
    {
        for (QWidget* w : sheet.findChildren<QWidget*>())
            if (auto* page = dynamic_cast<Page*>(w))
                return page;
        return nullptr;
    }
    std::string Folder(const std::string& name)
    {
        const std::string path = GuiTestRoot() + "/" + name;
        std::filesystem::create_directories(path);
        return path;
    }
    void Picture(QWidget& w, const std::string& name)
    {
        w.show();
        QApplication::processEvents();
        QDir().mkpath(QString::fromStdString(GuiTestOutputDir()));
        w.grab().save(QString::fromStdString(GuiTestOutputDir() + "/" + name + ".png"));
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Shown& s : m_Shown)
            texts.push_back(s.text);
        return texts;
    }
    CCoreOptions m_Saved;
};

TEST_F(OptionsSheetsTest, OkChecksFoldersAndStoresEveryPage)
{
    const std::string scripts = Folder("myscripts");
    CCoreOptions& core = GetCoreOptions();
    m_App->m_Options.m_DontShowVarSelWarning = 1;
    m_App->m_Options.m_MatlabDLLDir = "/no/such/matlab";
    SetDialogAnswer([&](QWidget& sheet) {
        auto* general = FindPage<CHelpPage>(sheet);
        EXPECT_EQ(general->m_ShowSelectionChoice, 0); // shown as the opposite
        general->findChildren<QCheckBox*>()[3]->setChecked(true);
        auto* open = FindPage<CFileOpenPage>(sheet);
        open->FolderEdit()->setText("/no/such/data/");
        open->findChildren<QRadioButton*>()[1]->setChecked(true);
        FindPage<CScriptPage>(sheet)->FolderEdit()->setText(QString::fromStdString(scripts));
        FindPage<CTemplatesPage>(sheet)->FolderEdit()->setText("");
        auto* vars = FindPage<CVarViewProperties>(sheet);
        vars->findChildren<QRadioButton*>()[1]->setChecked(true);
        Picture(sheet, "VelmoraOptions");
        return 1;
    });
    ASSERT_TRUE(RunOptionsSheet(*m_App, nullptr));
    EXPECT_EQ(m_App->m_Options.m_DontShowVarSelWarning, 0);
    EXPECT_EQ(m_App->m_Options.m_InitialDataDir, "/no/such/data/");
    EXPECT_EQ(m_App->m_Options.m_LastDataDir, m_App->m_ProgramFolder);
    EXPECT_EQ(core.m_ScriptDir, scripts + "/");
    EXPECT_EQ(core.m_TemplateDir, CCoreOptions::DefaultTemplateDir());
    EXPECT_EQ(GetProfileStore().GetProfileString("General", "ScriptDir", ""), scripts + "/");
    // The Matlab and Variables pages are stored although the Matlab folder is missing.
    EXPECT_EQ(core.m_SortUsingChannelNumbers, 1);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Templates directory '' does not exist.\nDefault template directory will be used.");
    EXPECT_EQ(texts[1], "Directory '/no/such/matlab/' does not exist.");
}

TEST_F(OptionsSheetsTest, EmptyScriptsFolderGivesTheDefault)
{
    SetDialogAnswer([this](QWidget& sheet) {
        FindPage<CScriptPage>(sheet)->FolderEdit()->setText("");
        Picture(sheet, "ScriptOptions");
        return 1;
    });
    ASSERT_TRUE(RunScriptOptions(*m_App, "Script Options", nullptr));
    EXPECT_EQ(GetCoreOptions().m_ScriptDir, CCoreOptions::DefaultScriptDir());
    ASSERT_EQ(m_Shown.size(), 1u);
    EXPECT_EQ(m_Shown[0].text, "Scripts directory \"\" does not exist.\nDefault scripts directory will be used.");
}

TEST_F(OptionsSheetsTest, CancelAfterBrowseChangesNothing)
{
    const std::string chosen = Folder("chosen") + "/";
    const std::string before = GetCoreOptions().m_ScriptDir;
    const CAppOptions options = m_App->m_Options;
    CFileDialogEx::s_FolderHook = [&](const std::string& title, const std::string&) {
        EXPECT_TRUE(title == "Select Scripts Directory" || title == "Select Data Directory") << title;
        return chosen;
    };
    SetDialogAnswer([&](QWidget& sheet) {
        if (auto* page = FindPage<CScriptPage>(sheet)) {
            page->OnBrowse();
            EXPECT_EQ(page->FolderEdit()->text().toStdString(), chosen);
        } else if (auto* open = FindPage<CFileOpenPage>(sheet)) {
            open->OnBrowse();
            EXPECT_EQ(open->FolderEdit()->text().toStdString(), chosen);
        }
        return 0;
    });
    EXPECT_FALSE(RunOptionsSheet(*m_App, nullptr));
    EXPECT_FALSE(RunScriptOptions(*m_App, "Script View Options", nullptr));
    EXPECT_FALSE(RunDataImportOptions(*m_App, nullptr));
    EXPECT_EQ(GetCoreOptions().m_ScriptDir, before);
    EXPECT_EQ(m_App->m_Options.m_RunImmed, options.m_RunImmed);
    EXPECT_EQ(m_App->m_Options.m_LastDataDir, options.m_LastDataDir);
    EXPECT_NE(m_App->m_Options.m_InitialDataDir, chosen);
    EXPECT_TRUE(m_Shown.empty());
}

TEST_F(OptionsSheetsTest, DataImportOptionsStoreThePages)
{
    SetDialogAnswer([this](QWidget& sheet) {
        auto* tabs = sheet.findChild<QTabWidget*>();
        EXPECT_EQ(tabs->count(), 6);
        EXPECT_EQ(tabs->tabText(1), "Plexon Files");
        Picture(sheet, "DataImportOptions");
        return 1;
    });
    m_App->m_Options.m_SE_Length = 3;
    ASSERT_TRUE(RunDataImportOptions(*m_App, nullptr));
    EXPECT_EQ(m_App->m_Options.m_SEFormatString, "%03d");
}

TEST_F(OptionsSheetsTest, MenuCommandsAreInstalled)
{
    QStringList texts;
    for (QAction* menu : m_App->MainFrame()->menuBar()->actions())
        if (menu->menu())
            for (QAction* a : menu->menu()->actions())
                texts << a->text();
    for (const char* t : {"Options ...", "Data Import Options...", "Script Options...", "About Velmora...",
                          "Merge Files...", "Stop Script"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(t))) << t;

    // Stop Script is on only while a script started from the editor runs.
    for (QAction* menu : m_App->MainFrame()->menuBar()->actions()) {
        if (!menu->menu() || menu->text() != QStringLiteral("&Script"))
            continue;
        QAction* stop = nullptr;
        for (QAction* a : menu->menu()->actions())
            if (a->text() == QStringLiteral("Stop Script"))
                stop = a;
        ASSERT_NE(stop, nullptr);
        emit menu->menu()->aboutToShow();
        EXPECT_FALSE(stop->isEnabled());
        m_App->m_EditorScriptRunning = 1;
        emit menu->menu()->aboutToShow();
        EXPECT_TRUE(stop->isEnabled());
        m_App->m_EditorScriptRunning = 0;
    }
}

TEST_F(OptionsSheetsTest, MergeStoresTheListAndOptions)
{
    SetDialogAnswer([](QWidget& dialog) {
        dialog.findChild<QLineEdit*>()->setText("3");
        return 1;
    });
    int newDocs = 0;
    m_App->m_NewDocument = [&newDocs] { ++newDocs; };
    ASSERT_TRUE(RunMergeFiles(*m_App, nullptr));
    EXPECT_DOUBLE_EQ(m_App->m_Options.m_MergeGap, 3.0);
    EXPECT_EQ(newDocs, 0); // nothing to merge
}

} // namespace
