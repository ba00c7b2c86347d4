/*
 * Runs the program's dialogs and carries their fields to and from the application's options. Each
 * options function fills its pages, calls Run, and on OK stores the fields and performs the steps
 * that depend on them, such as checking folders and reloading trees. The document code reaches its
 * dialogs through CQelDocHost, which passes on what it does not handle to the host installed
 * before it. InstallProgramDialogs ties it together: it sets the host and the callbacks, then adds
 * the menu commands. Both Run overloads look at g_Answer, so one function can answer the dialogs
 * in place of a user.
 */
#include "app/AppDialogs.h"

#include "app/DirTreeCtrl.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "app/ScriptTreeCtrl.h"
#include "app/TemplateTreeCtrl.h"
#include "dialogs/FileDialogEx.h"
#include "dialogs/FileExtensionsDlg.h"
#include "dialogs/ImportDialogs.h"
#include "dialogs/ImportPages.h"
#include "dialogs/MPageSetup.h"
#include "dialogs/MarkerDialogs.h"
#include "dialogs/OptionPages.h"
#include "dialogs/ProgramDialogs.h"
#include "dialogs/VariableDialogs.h"
#include "document/DocHost.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "models/OptionsSheetRules.h"
#include "platform/CommandIds.h"
#include "platform/Options.h"
#include "platform/ReadingFile.h"
#include "qtplatform/MessageBox.h"
#include "views/graph/QelView.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace {

// While this is empty, dialogs are shown modally; otherwise it is called with each dialog that
// goes through Run, and a false result cancels it.
DialogAnswer g_Answer;

// True only for an existing folder: an empty path or the path of a plain file gives false.
bool Exists(const std::string& path) { return !path.empty() && QFileInfo(QString::fromStdString(path)).isDir(); }

bool Run(CPropertySheet& sheet)
{
    if (!g_Answer)
        return sheet.DoModal();
    // The pages are set up before the answer function runs, so it works on the same initialised
    // fields a user would see.
    sheet.InitPages();
    if (!g_Answer(sheet))
        return false;
    sheet.accept();
    // The result is read back after accept() instead of being assumed, so a sheet that did not end
    // as accepted counts as cancelled and its caller stores nothing.
    return sheet.result() == QDialog::Accepted;
}

// Callers compare the result with 1, which means OK; on the answered path anything else comes back
// as 2.
int Run(CFieldDialog& dialog)
{
    if (!g_Answer)
        return dialog.DoModal();
    dialog.InitDialog();
    if (!g_Answer(dialog)) {
        dialog.reject();
        return 2;
    }
    dialog.accept();
    return dialog.result() == QDialog::Accepted ? 1 : 2;
}

void Tell(CQelApp& app, const std::string& message)
{
    // An empty message means there is nothing to report. The text goes through "%s" so that a
    // percent sign in it is not taken for a format.
    if (!message.empty())
        app.ShowMessage("%s", message.c_str());
}

// One list of pairs serves both ways: the option into the page's field
// before the sheet opens (toOptions false) and the field back after OK.
template <class T>
void Exchange(bool toOptions, T& option, T& field)
{
    if (toOptions)
        option = field;
    else
        field = option;
}

void ExchangeFileOpen(CQelApp& app, CFileOpenPage& page, bool toOptions)
{
    CAppOptions& o = app.m_Options;
    // These steps belong to filling the page only. An empty data folder is replaced in the option
    // itself, not just on the page, so the program folder stays there even if the sheet is
    // cancelled.
    if (!toOptions) {
        if (o.m_InitialDataDir.empty())
            o.m_InitialDataDir = app.m_ProgramFolder;
        page.m_FilterNames = app.m_OpenFilterNames;
        // The callback holds the application by reference, so the page must not outlive it.
        page.m_OnFileExtensions = [&app](QWidget* parent) { RunFileExtensions(app, parent); };
    }
    Exchange(toOptions, o.m_InitialDataDir, page.m_InitialDataDir);
    Exchange(toOptions, o.m_UseFixedInitialDataDir, page.m_UseFixedInitialDataDir);
    Exchange(toOptions, o.m_DefFilter3, page.m_DefFilter);
    // This option lives in the core options, not in the application's, so it is fetched
    // separately.
    Exchange(toOptions, GetCoreOptions().m_DeafultTSFrequency, page.m_TSFrequency);
}

void ExchangeGeneral(CQelApp& app, CHelpPage& page, bool toOptions)
{
    CAppOptions& o = app.m_Options;
    CCoreOptions& core = GetCoreOptions();
    Exchange(toOptions, core.m_XPos, page.m_XPos);
    Exchange(toOptions, core.m_YPos, page.m_YPos);
    Exchange(toOptions, core.m_UseDefAxisLabels, page.m_UseDefAxisLabels);
    Exchange(toOptions, o.m_BM_Size, page.m_BM_Size);
    Exchange(toOptions, core.m_RecalcBin, page.m_RecalcBin);
    Exchange(toOptions, core.m_AlwaysSaveDefPars, page.m_AlwaysSaveDefPars);
    // Option and box do not share their values, so each direction has its own conversion in place
    // of Exchange.
    if (toOptions)
        o.m_DontShowVarSelWarning = DontShowVarSelWarningFromBox(page.m_ShowSelectionChoice);
    else
        page.m_ShowSelectionChoice = SelectionChoiceBox(o.m_DontShowVarSelWarning);
    Exchange(toOptions, o.m_ShowParPanel, page.m_ShowParPanel);
    Exchange(toOptions, o.m_ShowAnalysesPanel, page.m_ShowAnalysesPanel);
    Exchange(toOptions, o.m_GeneratePixelDataFor1DView, page.m_GeneratePixelData);
    Exchange(toOptions, core.m_SaveAllParsInDefaultTemplate, page.m_SaveAllPars);
}

void ExchangeScripts(CAppOptions& o, CScriptPage& page, bool toOptions)
{
    Exchange(toOptions, o.m_RunImmed, page.m_RunImmed);
    Exchange(toOptions, GetCoreOptions().m_ScriptDir, page.m_ScriptDir);
}

void ExchangeMatlab(CAppOptions& o, CMLLocation& page, bool toOptions)
{
    Exchange(toOptions, o.m_MatlabDLLDir, page.m_Dir);
    Exchange(toOptions, o.m_WaitForCOMServerDelay, page.m_Wait);
    Exchange(toOptions, o.m_ML_StartupCommands, page.m_Commands);
}

void ExchangeVariables(CVarViewProperties& page, bool toOptions)
{
    CCoreOptions& core = GetCoreOptions();
    Exchange(toOptions, core.m_SortUsingChannelNumbers, page.m_SortByChannel);
    Exchange(toOptions, core.m_ContVarMergeFragments, page.m_MergeFragments);
}

// The fields of a page built from option descriptors, both ways at once.
void ExchangeOptionPage(CAppOptions& o, const COptionPage& page, bool toOptions)
{
    // CopyOptions reads from its first argument and writes to its second, so the direction is
    // chosen by swapping the two.
    if (toOptions)
        CopyOptions(page.Bindings(), o.ImportBindings());
    else
        CopyOptions(o.ImportBindings(), page.Bindings());
}

void ReloadTrees(CQelApp& app, bool templatesToo)
{
    CCoreOptions& core = GetCoreOptions();
    // A tree that was not created, or whose folder does not exist, is left as it is.
    if (app.m_pScriptTree && Exists(core.m_ScriptDir))
        app.m_pScriptTree->DisplayFolder(core.m_ScriptDir, true);
    if (templatesToo && app.m_pTemplateTree && Exists(core.m_TemplateDir))
        app.m_pTemplateTree->DisplayFolder(core.m_TemplateDir, true);
}

// The document's dialogs and the report of repaired data.
// It asks for the application at each call, so it outlives none.
class CQelDocHost : public IDocHost {
public:
    void ShowDataErrors(const std::string& lines) override
    {
        // Each line names the file it is about: a window a second start
        // handed over says nothing else of it.
        const std::string report = NamingReadFileInLines(lines);
        // Where message boxes are answered by a hook, the report goes there too.
        if (HasMessageBoxHook()) {
            QelMessageBox(Frame(), kIconExclamation,
                          "Velmora encountered the following problems in the data and fixed them:\n" + report);
            return;
        }
        CFileErrorsWarningDlg dialog(Frame());
        dialog.m_Text = report;
        Run(dialog);
    }
    void AddToRecentFileList(const std::string& path) override
    {
        // Without an application the path is dropped.
        if (CQelApp* app = CQelApp::Get())
            app->AddToRecentFileList(path);
    }
    // Returns 1 when the dialog ended with OK and its change was made, and 0 when it was
    // cancelled. A kind not handled here goes to the next host; -1 means there was none to ask.
    int RunVariableDialog(CQelDoc* doc, DocVariableDialog which) override
    {
        if (which == DocVariableDialog::Positions) {
            CPosDlg dialog(Frame());
            dialog.m_pDoc = doc;
            return Run(dialog) == 1 ? 1 : 0;
        }
        if (which == DocVariableDialog::AddInterval) {
            CNewIntDlg dialog(Frame());
            dialog.m_pDoc = doc;
            // The new variable exists only once the dialog ran.
            const int answer = Run(dialog);
            return AddNew(doc, answer, dialog.m_pNewVar);
        }
        if (which == DocVariableDialog::AddPopVector) {
            CAddPopDlg dialog(Frame());
            dialog.m_pDoc = doc;
            // The new variable exists only once the dialog ran.
            const int answer = Run(dialog);
            return AddNew(doc, answer, dialog.m_pNewVar);
        }
        // These three change the document themselves on OK.
        if (which == DocVariableDialog::DeleteVariables) {
            CDelVarsDlg dialog(Frame());
            dialog.m_pDoc = doc;
            return Run(dialog) == 1 ? 1 : 0;
        }
        if (which == DocVariableDialog::SplitMarkers) {
            CSplitDlg dialog(Frame());
            dialog.m_pDoc = doc;
            return Run(dialog) == 1 ? 1 : 0;
        }
        if (which == DocVariableDialog::ExtractPositions) {
            CExtractPosDataDlg dialog(Frame());
            dialog.m_pDoc = doc;
            // The dialog starts from the current import settings; without an application it keeps
            // its own defaults.
            if (CQelApp* app = CQelApp::Get())
                dialog.m_Plexon = app->m_Options.m_Import.m_Plexon;
            return Run(dialog) == 1 ? 1 : 0;
        }
        return m_Next ? m_Next->RunVariableDialog(doc, which) : -1;
    }
    // The automation objects belong to the host installed before this one.
    IDocAutoObject* CreateDocAutoObject(CQelDoc* doc) override
    {
        return m_Next ? m_Next->CreateDocAutoObject(doc) : nullptr;
    }
    // The host that was installed before this one, or null. It is not owned here, so it has to
    // live as long as calls may be passed on to it.
    IDocHost* m_Next = nullptr;

private:
    // The document makes the name valid and unique.
    static int AddNew(CQelDoc* doc, int answer, CPar* var)
    {
        // The dialog leaves its new variable to this function. After a cancel it is deleted here,
        // and deleting null does nothing, so a dialog that made no variable needs no case of its
        // own.
        if (answer != 1 || !var) {
            delete var;
            return 0;
        }
        // From here on the pointer is the document's business and is not deleted here.
        ParList vars{var};
        doc->AddVariables(vars, 1);
        return 1;
    }
    static QWidget* Frame()
    {
        CQelApp* app = CQelApp::Get();
        return app ? app->MainFrame() : nullptr;
    }
};

QMenu* FindMenu(QMenuBar* bar, const QString& title)
{
    // The comparison covers the whole text including the ampersand, so "File" would not find
    // "&File". Callers must be ready for null.
    for (QAction* a : bar->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

// The program's dialogs (options, merging files into a new document, About)
// act on no document or window.
void AddCommand(CQelApp& app, QMenu* menu, int id, const char* text, std::function<void()> run)
{
    QAction* action = menu->addAction(QString::fromLatin1(text));
    action->setData(id);
    SetCommandReach(action, CommandReach::Nothing);
    // The main window is the context object, so Qt drops the connection when that window is
    // destroyed. The command goes through RunOrHold and is not called directly, which leaves the
    // moment of running to the application.
    QObject::connect(action, &QAction::triggered, app.MainFrame(), [&app, run = std::move(run)] { app.RunOrHold(run); });
}

} // namespace

// Passing an empty function brings back the modal dialogs.
void SetDialogAnswer(DialogAnswer answer) { g_Answer = std::move(answer); }

// Shows the seven option pages and, on OK, stores them in a fixed order: fields first, then the
// folder checks that read those fields, and the trees last, once the folder options have been
// through their checks. Returns false on cancel.
bool RunOptionsSheet(CQelApp& app, QWidget* parent)
{
    CAppOptions& o = app.m_Options;
    CCoreOptions& core = GetCoreOptions();
    CPropertySheet sheet(QStringLiteral("Velmora options"), parent);
    // The functions below read and write the fields through these pointers, also after the sheet
    // has run, so the pages must still exist then.
    auto* general = new CHelpPage;
    auto* fileOpen = new CFileOpenPage;
    auto* text = new CFileImpPage;
    auto* scripts = new CScriptPage;
    auto* templates = new CTemplatesPage;
    auto* matlab = new CMLLocation;
    auto* vars = new CVarViewProperties;
    // The first five pages; Matlab and Variables have steps of their own after OK.
    auto exchange = [&](bool toOptions) {
        ExchangeGeneral(app, *general, toOptions);
        ExchangeFileOpen(app, *fileOpen, toOptions);
        ExchangeOptionPage(o, *text, toOptions);
        ExchangeScripts(o, *scripts, toOptions);
        Exchange(toOptions, core.m_TemplateDir, templates->m_TemplateDir);
    };
    // Filling has to come before Run: the fields would otherwise open with the pages' defaults,
    // and OK would store those over the user's options.
    exchange(false);
    ExchangeMatlab(o, *matlab, false);
    ExchangeVariables(*vars, false);
    for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{general, fileOpen, text, scripts, templates,
                                                                     matlab, vars})
        sheet.AddPage(page);
    if (!Run(sheet))
        return false;

    // 1. The fields into their options.
    exchange(true);

    // 2. The folder of the next File Open.
    UpdateLastDataDir(o.m_UseFixedInitialDataDir, o.m_InitialDataDir, o.m_LastDataDir, app.m_ProgramFolder, Exists);
    // 3, 4. The scripts and templates folders.
    Tell(app, CheckFolderOption(core.m_ScriptDir, CCoreOptions::DefaultScriptDir(), kScriptsFolderMessage, Exists));
    Tell(app, CheckFolderOption(core.m_TemplateDir, CCoreOptions::DefaultTemplateDir(), kTemplatesFolderMessage,
                                Exists));
    // The Matlab and Variables pages: stored whether or not the folder exists.
    ExchangeMatlab(o, *matlab, true);
    if (!o.m_MatlabDLLDir.empty()) {
        // The folder is kept with a closing slash, so "/opt/lab" becomes "/opt/lab/". An empty
        // folder is left empty and not reported.
        if (o.m_MatlabDLLDir.back() != '/')
            o.m_MatlabDLLDir += '/';
        if (!Exists(o.m_MatlabDLLDir))
            app.ShowMessage("Directory '%s' does not exist.", o.m_MatlabDLLDir.c_str());
    }
    ExchangeVariables(*vars, true);
    // 5. The trees from the folders.
    ReloadTrees(app, true);
    return true;
}

// Shares the File Open page with the options sheet but checks no folder and reloads no tree.
// Returns false on cancel, before anything is taken from the pages.
bool RunDataImportOptions(CQelApp& app, QWidget* parent)
{
    CAppOptions& o = app.m_Options;
    CPropertySheet sheet(QStringLiteral("Data Import Options"), parent);
    auto* fileOpen = new CFileOpenPage;
    auto* plx = new CPlxImpPage;
    auto* dw = new CDWImpPage;
    auto* ced = new CCEDImpPage;
    auto* nev = new CNevImpPage;
    auto* lynx = new CLynxPage;
    auto* mcs = new CMCSPage;
    auto* itc = new CITCPage;
    auto* map = new CMapImport;
    auto exchange = [&](bool toOptions) {
        ExchangeFileOpen(app, *fileOpen, toOptions);
        // The import pages have different types but expose their fields through the same bindings,
        // so one loop over base pointers serves them all.
        for (const COptionPage* page : std::initializer_list<const COptionPage*>{plx, dw, ced, nev, lynx, mcs, itc, map})
            ExchangeOptionPage(o, *page, toOptions);
        // A stored resolution without an item shows as the one the readers take.
        if (!toOptions)
            lynx->m_Resolution = NeuralynxResolutionChoice(o.m_Import.m_Neuralynx.m_LynxRes);
    };
    exchange(false);
    for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{fileOpen, plx, dw, ced, nev, lynx, mcs, itc, map})
        sheet.AddPage(page);
    if (!Run(sheet))
        return false;

    exchange(true);
    // Must follow the exchange, since it works on the options just stored.
    o.UpdateStrobedFormat();
    return true;
}

// A sheet with the script page alone, storing the same two options as the full sheet. The caption
// is the caller's and is read as UTF-8.
bool RunScriptOptions(CQelApp& app, const char* caption, QWidget* parent)
{
    CCoreOptions& core = GetCoreOptions();
    CPropertySheet sheet(QString::fromUtf8(caption), parent);
    auto* scripts = new CScriptPage;
    ExchangeScripts(app.m_Options, *scripts, false);
    sheet.AddPage(scripts);
    if (!Run(sheet))
        return false;
    ExchangeScripts(app.m_Options, *scripts, true);
    Tell(app,
         CheckFolderOption(core.m_ScriptDir, CCoreOptions::DefaultScriptDir(), kScriptsFolderMessageQuoted, Exists));
    // Only the script folder can have changed here, so the template tree is not reloaded.
    ReloadTrees(app, false);
    return true;
}

bool RunFileExtensions(CQelApp& app, QWidget* parent)
{
    CFileExtensionsDlg dialog(parent);
    // The dialog works on its own table and flag; the application's change only after OK.
    dialog.m_Table = app.m_FileAssoc;
    dialog.m_TypeNames = app.m_FileTypeNames;
    dialog.m_ShowOnlyRegistered = app.m_Options.m_ShowOnlyRegisteredExtensions;
    if (Run(dialog) != 1)
        return false;
    app.m_FileAssoc = dialog.m_Table;
    // The filter is rebuilt only when the flag really changed.
    if (dialog.m_ShowOnlyRegistered != app.m_Options.m_ShowOnlyRegisteredExtensions) {
        app.m_Options.m_ShowOnlyRegisteredExtensions = dialog.m_ShowOnlyRegistered;
        app.RefreshFileFilter();
    }
    return true;
}

void ShowAboutDialog(CQelApp& app, QWidget* parent)
{
    const IProfileStore& profile = GetProfileStore();
    // The links come from the "About" section of the profile; an entry that is absent falls back
    // to an empty text.
    CAboutLinks links;
    links.m_HomePage = profile.GetProfileString("About", "HomePage", "");
    links.m_OrderPage = profile.GetProfileString("About", "OrderPage", "");
    links.m_SupportMail = profile.GetProfileString("About", "SupportMail", "");
    links.m_InfoMail = profile.GetProfileString("About", "InfoMail", "");
    links.m_ResellerMail = profile.GetProfileString("About", "ResellerMail", "");
    CAboutDlg dialog(links, app.m_VersionText, app.m_ProgramFolder + "whatsnew.txt", parent);
    // The dialog has nothing to store, so its answer is ignored.
    Run(dialog);
}

// Asks for the files to merge and remembers gap and mode for the next time. The options and the
// file list must be in place before the new document is requested, because that document takes the
// files from the list. Returns true on OK, even when no file was chosen and so no document was
// made.
bool RunMergeFiles(CQelApp& app, QWidget* parent)
{
    CMergeDlg dialog(parent);
    dialog.m_Gap = app.m_Options.m_Import.m_Merge.m_Gap;
    dialog.m_Mode = app.m_Options.m_Import.m_Merge.m_NoShift;
    if (Run(dialog) != 1)
        return false;
    app.m_Options.m_Import.m_Merge.m_Gap = dialog.m_Gap;
    app.m_Options.m_Import.m_Merge.m_NoShift = dialog.m_Mode;
    app.MergeFileList() = dialog.m_Files;
    // A negative mode, such as -1, is stored as 0.
    if (app.m_Options.m_Import.m_Merge.m_NoShift < 0)
        app.m_Options.m_Import.m_Merge.m_NoShift = 0;
    // A new document merges the list.
    if (!dialog.m_Files.empty() && app.m_NewDocument)
        app.m_NewDocument();
    return true;
}

// Call it after the main window exists if the menu commands are wanted; without a window only the
// host and the callbacks are set.
void InstallProgramDialogs(CQelApp& app)
{
    // Static, because SetDocHost is given its address and the host must outlast this call.
    static CQelDocHost host;
    IDocHost* current = &GetDocHost();
    // The host must not become its own successor, or a request it does not handle would call
    // itself without end.
    host.m_Next = current != &host ? current : nullptr;
    SetDocHost(&host);
    // Evaluated each time a start folder is asked for, so a changed data folder counts at once.
    // With no application or no remembered folder it gives the home folder.
    CFileDialogEx::s_StartFolder = [] {
        CQelApp* current = CQelApp::Get();
        return !current || current->m_Options.m_LastDataDir.empty() ? QDir::homePath().toStdString()
                                                                     : current->m_Options.m_LastDataDir;
    };
    // Both values travel in and out through the references: they preset the dialog and then
    // receive its fields.
    app.m_RunNewSelDlg = [&app](int& scope, int& dontShow) {
        CNewSelDlg dialog(app.MainFrame());
        dialog.m_Scope = scope;
        dialog.m_DontShow = dontShow;
        Run(dialog);
        scope = dialog.m_Scope;
        dontShow = dialog.m_DontShow;
    };
    // With run false this only asks whether there is a graph view with a document; with run true
    // it also issues the command, if the view has it enabled.
    CMPageSetup::s_MultipagePrinting = [](bool run) {
        CQelApp* current = CQelApp::Get();
        auto* view = current ? dynamic_cast<CQelView*>(current->GetActiveView()) : nullptr;
        if (!view || !current->GetActiveDoc())
            return false;
        if (run && view->IsCommandEnabled(CQelView::kBlockPropertiesCommand))
            view->OnCommand(CQelView::kBlockPropertiesCommand);
        return true;
    };
    CMainFrame* frame = app.MainFrame();
    if (!frame)
        return;
    // Once the window is gone the host has no frame to show dialogs on, so it is taken out.
    QObject::connect(frame, &QObject::destroyed, [] { SetDocHost(nullptr); });
    QMenuBar* bar = frame->menuBar();
    // Where a menu is not found, its commands are simply not added; only the Script menu is
    // created when absent.
    if (QMenu* file = FindMenu(bar, QStringLiteral("&File")))
        AddCommand(app, file, CommandId::kMergeFiles, "Merge Files...",
                   [&app] { RunMergeFiles(app, app.MainFrame()); });
    if (QMenu* view = FindMenu(bar, QStringLiteral("&View"))) {
        view->addSeparator();
        AddCommand(app, view, CommandId::kOptions, "Options ...", [&app] { RunOptionsSheet(app, app.MainFrame()); });
        AddCommand(app, view, CommandId::kDataImportOptions, "Data Import Options...",
                   [&app] { RunDataImportOptions(app, app.MainFrame()); });
    }
    QMenu* script = FindMenu(bar, QStringLiteral("&Script"));
    if (!script) {
        QMenu* window = FindMenu(bar, QStringLiteral("&Window"));
        script = new QMenu(QStringLiteral("&Script"), bar);
        // A new Script menu goes in front of Window; given null, Qt puts it at the end of the bar.
        bar->insertMenu(window ? window->menuAction() : nullptr, script);
    }
    AddCommand(app, script, CommandId::kScriptOptions, "Script Options...",
               [&app] { RunScriptOptions(app, "Script Options", app.MainFrame()); });
    // Runs while a script started from the editor is running, so it does not
    // wait for the application to be idle.
    QAction* stop = script->addAction(QStringLiteral("Stop Script"));
    stop->setData(CommandId::kStopScript);
    SetCommandReach(stop, CommandReach::Nothing);
    // The state is refreshed only when the menu is about to open, so it can be out of date by the
    // time the command is triggered.
    QObject::connect(script, &QMenu::aboutToShow, stop, [&app, stop] { stop->setEnabled(app.CanStopScript()); });
    QObject::connect(stop, &QAction::triggered, app.MainFrame(), [&app] {
        // Asked again because the script may have ended since the menu opened.
        if (app.CanStopScript())
            app.OnStopScript();
    });
    if (QMenu* help = FindMenu(bar, QStringLiteral("&Help")))
        AddCommand(app, help, CommandId::kAppAbout, "About Velmora...",
                   [&app] { ShowAboutDialog(app, app.MainFrame()); });
}
