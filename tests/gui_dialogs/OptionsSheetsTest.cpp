// The options sheets of a running application: what OK stores and checks,
// and that Cancel stores nothing.
#include "tests/support/gui/StartedApp.h"

#include "app/MainFrame.h"
#include "app/AppDialogs.h"
#include "dialogs/FileDialogEx.h"
#include "dialogs/ImportPages.h"
#include "dialogs/OptionPages.h"
#include "io/import/alphaomega/AlphaOmegaOptions.h"
#include "io/import/neuralynx/NeuralynxReader.h"
#include "models/OptionsSheetRules.h"
#include "platform/Options.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QMenuBar>
#include <QRadioButton>
#include <QDir>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

#include <filesystem>

namespace {

// Drives the options sheets of a started application without a user. Each sheet test hands
// SetDialogAnswer a lambda that receives the built sheet, finds its pages by type, works their
// controls and returns 1 for OK or 0 for Cancel; the Run function called next answers true or
// false accordingly. The results are then read from m_App->m_Options, from the global core options
// and, after the event dispatcher's aboutToBlock signal, from the profile store. Messages raised
// on the way collect in m_Shown, in their order. The core options are shared by the whole process,
// so the fixture copies them before a test and puts them back after it.
class OptionsSheetsTest : public StartedAppTest {
protected:
    void SetUp() override
    {
        // The order matters: the copy is taken after Start(), so it holds the options as the
        // started application left them, and m_Shown is cleared last, so that messages from the
        // start do not count in tests that expect an exact number.
        StartedAppTest::SetUp();
        Start();
        m_Saved = GetCoreOptions();
        m_Shown.clear();
    }
    void TearDown() override
    {
        // The answer and the folder hook capture locals of the finished test by reference, so both
        // are dropped here, before the base class takes the application down.
        SetDialogAnswer({});
        CFileDialogEx::s_FolderHook = {};
        GetCoreOptions() = m_Saved;
        StartedAppTest::TearDown();
    }
    // The pages have no meta-object of their own, so they are found by type.
    template <class Page>
    static Page* FindPage(QWidget& sheet)
    {
        // The search covers children at every depth, so pages on tabs that are not in front are
        // found too. The first match wins. A sheet without such a page gives nullptr, which
        // CancelAfterBrowseChangesNothing uses to tell the sheets apart.
        for (QWidget* w : sheet.findChildren<QWidget*>())
            if (auto* page = dynamic_cast<Page*>(w))
                return page;
        return nullptr;
    }
    std::string Folder(const std::string& name)
    {
        // The path comes back without a closing slash. The sheet adds one when it stores a folder,
        // so "myscripts" typed into the page is expected back as "myscripts/".
        const std::string path = GuiTestRoot() + "/" + name;
        std::filesystem::create_directories(path);
        return path;
    }
    void Picture(QWidget& w, const std::string& name)
    {
        // The widget has to be shown and its events handled first, so that the layout is done when
        // it is grabbed. The result of save() is not looked at, so a picture that can't be written
        // fails no test.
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
    // The core options as they were after the start; TearDown writes them back over whatever the
    // test stored.
    CCoreOptions m_Saved;
};

TEST_F(OptionsSheetsTest, OkChecksFoldersAndStoresEveryPage)
{
    const std::string scripts = Folder("myscripts");
    CCoreOptions& core = GetCoreOptions();
    // The option says "don't show" while the page's box says "show", so the value is turned round
    // both ways: 1 here appears as 0 on the page, the ticked box makes it 1 there, and OK stores
    // 0.
    m_App->m_Options.m_DontShowVarSelWarning = 1;
    // Given without a closing slash, yet the message expected at the end names '/no/such/matlab/':
    // the slash is added before the folder is checked.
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
    // A missing data folder is kept just as it was typed, and the last used folder becomes the
    // program's own. Scripts and templates folders are treated differently: an empty one is
    // replaced by the default.
    EXPECT_EQ(m_App->m_Options.m_InitialDataDir, "/no/such/data/");
    EXPECT_EQ(m_App->m_Options.m_LastDataDir, m_App->m_ProgramFolder);
    EXPECT_EQ(core.m_ScriptDir, scripts + "/");
    EXPECT_EQ(core.m_TemplateDir, CCoreOptions::DefaultTemplateDir());
    // The options reach the store once the program waits for the user again.
    emit QAbstractEventDispatcher::instance()->aboutToBlock();
    EXPECT_EQ(GetProfileStore().GetProfileString("General", "ScriptDir", ""), scripts + "/");
    // The Matlab and Variables pages are stored although the Matlab folder is missing.
    EXPECT_EQ(core.m_SortUsingChannelNumbers, 1);
    const auto texts = Texts();
    // Exactly two messages, templates first and then Matlab: the missing data folder adds none.
    // This is an ASSERT because the lines below index the list.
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
    // The script page also runs in a sheet of its own, and the check of the folder has to work
    // there as it does in the full options sheet. OK still succeeds with an empty folder: the
    // default takes its place and one message says so.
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
    // Stands in for the folder picker that OnBrowse opens. The title shows which page asked, and
    // the returned folder goes into that page's edit.
    CFileDialogEx::s_FolderHook = [&](const std::string& title, const std::string&) {
        EXPECT_TRUE(title == "Select Scripts Directory" || title == "Select Data Directory") << title;
        return chosen;
    };
    SetDialogAnswer([&](QWidget& sheet) {
        // One answer serves all three sheets run below. The options sheet has both pages, and
        // there the script page is taken; the data import sheet has no script page among its tabs,
        // so it comes to the second branch. Browsing may change only the edit, since the options
        // wait for OK.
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
    // Compared with copies taken before the first sheet ran, so a change made by any of the three
    // cancelled sheets would show here.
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
        const QStringList expected = {"Open File",  "Plexon Files",   "DataWave Files",
                                      "CED Files",  "Cyberkinetics Files", "Neuralynx Files",
                                      "Multichannel Systems Files", "InstruTech Files", "Alpha Omega Files"};
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
        // The lists are compared item by item, so a tab in another place fails the test just like
        // a missing or renamed one.
        EXPECT_EQ(texts, expected);
        Picture(sheet, "DataImportOptions");
        return 1;
    });
    // The format string is not edited on a page; it follows from the length when the sheet is
    // stored. A length of 3 has to give "%03d", which writes 7 as 007.
    m_App->m_Options.m_Import.m_Plexon.m_SE_Length = 3;
    ASSERT_TRUE(RunDataImportOptions(*m_App, nullptr));
    EXPECT_EQ(m_App->m_Options.m_SEFormatString, "%03d");
}

// The Neuralynx, InstruTech and Alpha Omega pages driven by mouse and keys;
// Enter stores what was changed (and writes it for the readers), Esc nothing.
TEST_F(OptionsSheetsTest, NewImportPagesStoreOnEnterAndNothingOnEsc)
{
    // The same clicks and keys run twice, first ended by Enter and then by Esc. Each pass starts
    // from fresh options, so that values stored by the Enter pass can't be taken for changes made
    // by the Esc pass.
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "Enter" : "Esc");
        m_App->m_Options = CAppOptions();
        m_App->m_Options.m_Import.m_Neuralynx.m_LynxRes = 9; // no item: shown as the 1 usec the readers take
        const IProfileStore& profile = GetProfileStore();
        // Unlike the options, the store is not reset between the passes: on the Esc pass it still
        // holds what Enter wrote. So the value is read anew in each pass and compared afterwards.
        // The -99 is returned for a key that is absent.
        const int storedWaves = profile.GetProfileInt("ITC", "Imp_ITC_Waves", -99);
        SetDialogAnswer([&](QWidget& sheet) {
            sheet.show();
            auto* tabs = sheet.findChild<QTabWidget*>();
            // Buttons take clicks on their box and text only, so the click goes near the left edge.
            auto click = [](QWidget* button) {
                QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
            };
            auto visit = [&](QWidget* page) {
                // Only the page of the current tab is visible. Handling the events also gives the
                // page its final layout, and click() needs that because it takes its point from
                // the button's height.
                tabs->setCurrentWidget(page);
                QApplication::processEvents();
            };
            auto* lynx = FindPage<CLynxPage>(sheet);
            visit(lynx);
            auto* resolution = lynx->findChild<QComboBox*>();
            EXPECT_EQ(resolution->currentIndex(), 0);
            // From item 0, five Down keys lead to item 5, and 5 is the resolution expected after
            // Enter. After Esc the odd 9 must still be there, although the box showed item 0 and
            // was then moved.
            for (int i = 0; i < 5; ++i)
                QTest::keyClick(resolution, Qt::Key_Down);
            const auto lynxBoxes = lynx->findChildren<QCheckBox*>();
            // Taken by its place among the page's boxes, so the text is checked next: a box added
            // after it would otherwise be clicked unnoticed.
            QCheckBox* minTs = lynxBoxes.back(); // the last box of the page
            EXPECT_EQ(minTs->text(), "Use minimum file timestamp as the beginning of the recording session");
            click(minTs);
            // The pages look the same in both passes, so the pictures are taken in the first one
            // only.
            if (ok)
                Picture(*lynx, "NeuralynxFilesPage");

            auto* itc = FindPage<CITCPage>(sheet);
            visit(itc);
            const auto itcRadios = itc->findChildren<QRadioButton*>();
            // The radio's index is the option's value: fresh options hold 2, so the third button
            // is on. A click on the second gives 1 after Enter, while Esc leaves 2.
            EXPECT_TRUE(itcRadios[2]->isChecked());
            click(itcRadios[1]);
            if (ok)
                Picture(*itc, "InstruTechFilesPage");

            auto* map = FindPage<CMapImport>(sheet);
            visit(map);
            const auto mapRadios = map->findChildren<QRadioButton*>();
            // The page starts on the first button for the stored 0; the click on the second has to
            // give m_ZeroBeg 1 after Enter.
            EXPECT_TRUE(mapRadios[0]->isChecked());
            click(mapRadios[1]);
            // Looked up by its text instead of its place. If no box had that text, nothing would
            // be clicked and the m_AddChanNumber check of the Enter pass would fail.
            for (QCheckBox* box : map->findChildren<QCheckBox*>())
                if (box->text() == "Add channel numbers to variable names")
                    click(box);
            if (ok)
                Picture(*map, "AlphaOmegaFilesPage");

            // The key goes to the sheet itself, which has to close on it while the answer is still
            // running. The value returned below then tells the caller the same outcome as the key.
            QTest::keyClick(&sheet, ok ? Qt::Key_Return : Qt::Key_Escape);
            EXPECT_EQ(sheet.isVisible(), false);
            return ok ? 1 : 0;
        });
        EXPECT_EQ(RunDataImportOptions(*m_App, nullptr), ok);
        const CAppOptions& o = m_App->m_Options;
        if (ok) {
            EXPECT_EQ(o.m_Import.m_Neuralynx.m_LynxRes, 5);
            EXPECT_EQ(o.m_Import.m_Neuralynx.m_LynxUseMinTSAsBeg, 1);
            EXPECT_EQ(o.m_Imp_ITC_Waves, 1);
            EXPECT_EQ(o.m_Import.m_AlphaOmega.m_ZeroBeg, 1);
            EXPECT_EQ(o.m_Import.m_AlphaOmega.m_AddChanNumber, 1);
            EXPECT_EQ(o.m_Import.m_AlphaOmega.m_ImpWaves, 1); // untouched boxes keep their values
            // The store holds them as soon as the program waits for the user again.
            emit QAbstractEventDispatcher::instance()->aboutToBlock();
            // Fresh option objects are filled from the store through their own bindings, so these
            // checks prove that the values were written there and not merely kept in m_App.
            CNeuralynxOptions lynx;
            ReadOptions(profile, lynx.Bindings());
            EXPECT_EQ(lynx.m_LynxRes, 5);
            EXPECT_EQ(lynx.m_LynxUseMinTSAsBeg, 1);
            CAlphaOmegaOptions ao;
            ReadOptions(profile, ao.Bindings());
            EXPECT_EQ(ao.m_ZeroBeg, 1);
            EXPECT_EQ(ao.m_AddChanNumber, 1);
            EXPECT_EQ(profile.GetProfileInt("ITC", "Imp_ITC_Waves", -99), 1);
        } else {
            EXPECT_EQ(o.m_Import.m_Neuralynx.m_LynxRes, 9);
            EXPECT_EQ(o.m_Import.m_Neuralynx.m_LynxUseMinTSAsBeg, 0);
            EXPECT_EQ(o.m_Imp_ITC_Waves, 2);
            EXPECT_EQ(o.m_Import.m_AlphaOmega.m_ZeroBeg, 0);
            EXPECT_EQ(o.m_Import.m_AlphaOmega.m_AddChanNumber, 0);
            EXPECT_EQ(profile.GetProfileInt("ITC", "Imp_ITC_Waves", -99), storedWaves);
        }
    }
}

TEST_F(OptionsSheetsTest, NeuralynxHelpButtonExplainsTheFlag)
{
    // The page is built without a sheet: its button shows the explanation by itself, so no dialog
    // answer is needed.
    CLynxPage page;
    QTest::mouseClick(page.WhyButton(), Qt::LeftButton);
    ASSERT_EQ(m_Shown.size(), 1u);
    EXPECT_EQ(m_Shown[0].text, kLynxMinTimestampHelp);
}

// Each page built from option descriptors shows every option it binds with
// the descriptor's text, and every option it binds is one the application
// keeps, so that the sheet's exchange reaches it.
TEST_F(OptionsSheetsTest, OptionPagesShowTheRowsOfTheirDescriptors)
{
    const OptionBindings kept = m_App->m_Options.ImportBindings();
    // A binding is recognised by the address of its descriptor, not by its key. The bindings are a
    // variant whose alternatives point to descriptors of different types, hence the cast to a
    // plain pointer before comparing.
    auto isKept = [&](const void* desc) {
        for (const OptionBinding& b : kept)
            if (std::visit([&](const auto& f) { return static_cast<const void*>(f.desc) == desc; }, b))
                return true;
        return false;
    };
    CPlxImpPage plx;
    CDWImpPage dw;
    CCEDImpPage ced;
    CNevImpPage nev;
    CLynxPage lynx;
    CMCSPage mcs;
    CITCPage itc;
    CMapImport map;
    CFileImpPage text;
    for (const COptionPage* page : std::initializer_list<const COptionPage*>{&plx, &dw, &ced, &nev, &lynx, &mcs,
                                                                              &itc, &map, &text}) {
        SCOPED_TRACE(page->Caption().toStdString());
        // An option's text may sit on a check box, a radio button, a label or a group's frame,
        // depending on its control. All four kinds go into one list, and a descriptor's text only
        // has to be somewhere in it.
        QStringList texts;
        for (const QCheckBox* box : page->findChildren<QCheckBox*>())
            texts << box->text();
        for (const QRadioButton* radio : page->findChildren<QRadioButton*>())
            texts << radio->text();
        for (const QLabel* label : page->findChildren<QLabel*>())
            texts << label->text();
        for (const QGroupBox* group : page->findChildren<QGroupBox*>())
            texts << group->title();
        // Without this check a page that binds nothing would pass, since the loop below would have
        // nothing to test.
        EXPECT_FALSE(page->Bindings().empty());
        for (const OptionBinding& b : page->Bindings()) {
            std::visit(
                [&](const auto& f) {
                    SCOPED_TRACE(f.desc->key);
                    EXPECT_TRUE(isKept(f.desc));
                    // An empty label means that the option has no text of its own, so there is
                    // nothing to look for.
                    if (*f.desc->label) {
                        EXPECT_TRUE(texts.contains(QString::fromUtf8(f.desc->label)));
                    }
                    // Options without choices end here. The return leaves only the visitor, and
                    // the loop goes on with the next binding.
                    if (!*f.desc->choices)
                        return;
                    // The choices are one string with a line for each, so "A\nB" stands for two.
                    // Other controls must show each choice as a text of its own, while a combo box
                    // must hold the whole list in the same order.
                    const QStringList choices = QString::fromUtf8(f.desc->choices).split(QLatin1Char('\n'));
                    if (f.desc->control != OptionControl::Combo) {
                        for (const QString& choice : choices) {
                            EXPECT_TRUE(texts.contains(choice)) << choice.toStdString();
                        }
                        return;
                    }
                    bool found = false;
                    // It is enough that one combo box of the page holds exactly these items; which
                    // one belongs to the binding is not checked.
                    for (const QComboBox* combo : page->findChildren<QComboBox*>()) {
                        QStringList items;
                        for (int i = 0; i < combo->count(); ++i)
                            items << combo->itemText(i);
                        found = found || items == choices;
                    }
                    EXPECT_TRUE(found);
                },
                b);
        }
    }
}

// The pages' own defaults are the options' defaults, but for the start-time
// choice, which waits for the sheet.
TEST_F(OptionsSheetsTest, NewImportPagesDefaultToTheOptions)
{
    const CAppOptions o;
    const CLynxPage lynx;
    const CITCPage itc;
    const CMapImport map;
    // The ZeroBeg row expects -1 instead of an option's value: a page built alone has no button
    // chosen yet, whereas a sheet run with fresh options turns on the first one, for 0.
    const struct {
        const char* name;
        int page, option;
    } cases[] = {
        {"LynxHeader", lynx.m_Header, o.m_Import.m_Neuralynx.m_LynxHeader},
        {"LynxUseTT", lynx.m_UseTT, o.m_Import.m_Neuralynx.m_LynxUseTT},
        {"LynxImpZero", lynx.m_ImpZero, o.m_Import.m_Neuralynx.m_LynxImpZero},
        {"LynxImportWaves", lynx.m_ImportWaves, o.m_Import.m_Neuralynx.m_LynxImportWaves},
        {"ImpAdc", lynx.m_ImpAdc, o.m_Import.m_Neuralynx.m_ImpAdc},
        {"LynxUseFirst2TimestampsToAdjContFreq", lynx.m_UseFirst2Timestamps, o.m_Import.m_Neuralynx.m_LynxUseFirst2TimestampsToAdjContFreq},
        {"LynxUseFileNameForMarker", lynx.m_UseFileNameForMarker, o.m_Import.m_Neuralynx.m_LynxUseFileNameForMarker},
        {"LynxRes", lynx.m_Resolution, o.m_Import.m_Neuralynx.m_LynxRes},
        {"LynxUseMinTSAsBeg", lynx.m_UseMinTSAsBeg, o.m_Import.m_Neuralynx.m_LynxUseMinTSAsBeg},
        {"Imp_ITC_Waves", itc.m_ImpWaves, o.m_Imp_ITC_Waves},
        {"ZeroBeg", map.m_ZeroBeg, -1},
        {"SameTime", map.m_SameTime, o.m_Import.m_Merge.m_MapSameTime},
        {"AO_ImpWaves", map.m_ImpWaves, o.m_Import.m_AlphaOmega.m_ImpWaves},
        {"AO_CreateZeroFlagEvent", map.m_CreateZeroFlagEvent, o.m_Import.m_AlphaOmega.m_CreateZeroFlagEvent},
        {"AO_AddChanNumber", map.m_AddChanNumber, o.m_Import.m_AlphaOmega.m_AddChanNumber},
        {"AO_ImpWavesFromMAP", map.m_ImpWavesFromMAP, o.m_Import.m_AlphaOmega.m_ImpWavesFromMAP},
        {"AOCreateFlagOneEvent", map.m_CreateFlagOneEvent, o.m_Import.m_AlphaOmega.m_CreateFlagOneEvent},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.page, c.option) << c.name;
}

TEST_F(OptionsSheetsTest, MenuCommandsAreInstalled)
{
    QStringList texts;
    // Goes through the menus of the bar and their direct entries; entries of submenus are not
    // collected.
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
        // The entry's state is brought up to date when its menu is about to open. Emitting the
        // signal does that without a popup on the screen, and it has to be repeated after the flag
        // changes.
        emit menu->menu()->aboutToShow();
        EXPECT_FALSE(stop->isEnabled());
        // The flag is set by hand, so no script has to run; it is put back to 0 afterwards.
        m_App->m_EditorScriptRunning = 1;
        emit menu->menu()->aboutToShow();
        EXPECT_TRUE(stop->isEnabled());
        m_App->m_EditorScriptRunning = 0;
    }
}

TEST_F(OptionsSheetsTest, MergeStoresTheListAndOptions)
{
    SetDialogAnswer([](QWidget& dialog) {
        // The dialog's first edit is the gap between the files: "3" has to be stored as 3.0. The
        // list of files stays empty.
        dialog.findChild<QLineEdit*>()->setText("3");
        return 1;
    });
    int newDocs = 0;
    // Counts the calls instead of opening a document, so the test can tell that OK on an empty
    // list stores the options and goes no further.
    m_App->m_NewDocument = [&newDocs] { ++newDocs; };
    ASSERT_TRUE(RunMergeFiles(*m_App, nullptr));
    EXPECT_DOUBLE_EQ(m_App->m_Options.m_Import.m_Merge.m_Gap, 3.0);
    EXPECT_EQ(newDocs, 0); // nothing to merge
}

} // namespace

namespace {

// Tabs that the sheet's width cuts off or hides behind scroll buttons.
int HiddenTabs(QWidget& sheet)
{
    // A sheet without tabs gives -1, not 0, so that it can't pass for a sheet whose tabs all fit.
    auto* tabs = sheet.findChild<QTabWidget*>();
    if (!tabs) return -1;
    QTabBar* bar = tabs->tabBar();
    int hidden = 0;
    // The right edge of a QRect is its last pixel inside. In a bar 400 wide a tab that ends at 399
    // still fits and one that ends at 400 is cut. A negative left edge means that the bar has been
    // scrolled.
    for (int i = 0; i < bar->count(); ++i)
        hidden += bar->tabRect(i).right() >= bar->width() || bar->tabRect(i).left() < 0 ? 1 : 0;
    return hidden;
}

TEST_F(OptionsSheetsTest, SheetsOpenWideEnoughForAllTheirTabs)
{
    const struct {
        const char* name;
        bool (*run)(CQelApp&, QWidget*);
    } sheets[] = {{"OptionsTabs", RunOptionsSheet}, {"DataImportOptionsTabs", RunDataImportOptions}};
    for (const auto& s : sheets) {
        SCOPED_TRACE(s.name);
        // Stays -1 if the answer is never called, so a sheet that did not open fails the check for
        // 0.
        int hidden = -1;
        SetDialogAnswer([&](QWidget& sheet) {
            // The places of the tabs are final only once the sheet is shown and its events are
            // handled, so this comes before they are measured. The answer is Cancel, and nothing
            // is stored.
            sheet.show();
            QApplication::processEvents();
            Picture(sheet, s.name);
            hidden = HiddenTabs(sheet);
            return 0;
        });
        s.run(*m_App, nullptr);
        EXPECT_EQ(hidden, 0);
    }
}

} // namespace
