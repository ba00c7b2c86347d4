/*
 * Runs the program's own dialogs (option sheets, script options, file extensions, merging, About)
 * and hooks them into the main menus. The option runners share one path: copy the options into
 * page or dialog fields, call Run, and copy the fields back after an OK. Run either shows the
 * dialog modally or, when SetDialogAnswer has set a hook, lets that hook fill it in and accepts it
 * unseen. CQelDocHost offers dialogs to documents and hands what it does not handle to the host
 * installed before it. InstallProgramDialogs connects all this and adds menu commands, for which
 * the main frame must already exist.
 */
#include "app/ProgramDialogs.h"

#include "app/DirTreeCtrl.h"
#include "app/MainFrame.h"
#include "app/QelApp.h"
#include "app/ScriptTreeCtrl.h"
#include "app/TemplateTreeCtrl.h"
#include "dialogs/FileDialogEx.h"
#include "dialogs/FileExtensionsDlg.h"
#include "dialogs/ImportDialogs.h"
#include "dialogs/ImportPages.h"
#include "dialogs/MarkerDialogs.h"
#include "dialogs/OptionPages.h"
#include "dialogs/MPageSetup.h"
#include "dialogs/ProgramDialogs.h"
#include "dialogs/VariableDialogs.h"
#include "document/Par.h"
#include "document/DocHost.h"
#include "document/QelDoc.h"
#include "platform/Options.h"
#include "platform/OptionsSheetRules.h"
#include "platform/gui/MessageBox.h"
#include "views/graph/QelView.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace {

// Shared by both Run overloads. While it is empty, dialogs are modal; once set, it takes the place
// of the user and its return value means OK (true) or Cancel (false).
DialogAnswer g_Answer;

// True for an existing folder only: a plain file at that path, or an empty path, counts as
// missing. It is also passed as the folder test to UpdateLastDataDir and CheckFolderOption.
bool Exists(const std::string& path) { return !path.empty() && QFileInfo(QString::fromStdString(path)).isDir(); }

// True means the pages hold accepted values and the caller may store them. Callers read the page
// fields after this returns, so the pages must still be alive then.
bool Run(CPropertySheet& sheet)
{
    if (!g_Answer)
        return sheet.DoModal();
    // A sheet that is not shown still needs its pages set up before the hook can work on them.
    sheet.InitPages();
    if (!g_Answer(sheet))
        return false;
    // The result is read back rather than assumed, so a sheet that does not take accept() counts
    // as cancelled.
    sheet.accept();
    return sheet.result() == QDialog::Accepted;
}

// Answers 1 for OK and 2 for anything else on the hook path; callers compare with 1, not with
// zero, since a cancel is nonzero too.
int Run(CFieldDialog& dialog)
{
    if (!g_Answer)
        return dialog.DoModal();
    dialog.InitDialog();
    if (!g_Answer(dialog)) {
        // Unlike the sheet overload, a refused dialog is told so through reject(), so its own
        // cancel handling runs before the 2 is returned.
        dialog.reject();
        return 2;
    }
    dialog.accept();
    return dialog.result() == QDialog::Accepted ? 1 : 2;
}

void Tell(CQelApp& app, const std::string& message)
{
    // An empty message means there is nothing to report. The text goes through "%s" because it can
    // contain a folder name, and a percent sign in that would otherwise be read as a format.
    if (!message.empty())
        app.ShowMessage("%s", message.c_str());
}

// Shared by the options sheet and the data import sheet; StoreFileOpenPage is its counterpart
// after an OK.
void FillFileOpenPage(CQelApp& app, CFileOpenPage& page)
{
    CAppOptions& o = app.m_Options;
    // The default is put into the option itself, not just into the page, so it stays there even
    // when the sheet is cancelled.
    if (o.m_InitialDataDir.empty())
        o.m_InitialDataDir = app.m_ProgramFolder;
    page.m_InitialDataDir = o.m_InitialDataDir;
    page.m_UseFixedInitialDataDir = o.m_UseFixedInitialDataDir;
    page.m_DefFilter = o.m_DefFilter3;
    page.m_TSFrequency = GetCoreOptions().m_DeafultTSFrequency;
    page.m_FilterNames = app.m_OpenFilterNames;
    // The page's button opens the extensions dialog on top of the sheet. That dialog stores its
    // own result on OK, so cancelling the sheet afterwards does not undo it.
    page.m_OnFileExtensions = [&app](QWidget* parent) { RunFileExtensions(app, parent); };
}

// Copies back the values the page edits. The filter names and the callback were input to the page
// and have no way back.
void StoreFileOpenPage(CQelApp& app, const CFileOpenPage& page)
{
    CAppOptions& o = app.m_Options;
    o.m_InitialDataDir = page.m_InitialDataDir;
    o.m_UseFixedInitialDataDir = page.m_UseFixedInitialDataDir;
    o.m_DefFilter3 = page.m_DefFilter;
    GetCoreOptions().m_DeafultTSFrequency = page.m_TSFrequency;
}

// A tree is reloaded only if it has been created and its folder exists; otherwise it keeps what it
// shows. Pass false for templatesToo when just the scripts folder can have changed.
void ReloadTrees(CQelApp& app, bool templatesToo)
{
    CCoreOptions& core = GetCoreOptions();
    if (app.m_pScriptTree && Exists(core.m_ScriptDir))
        app.m_pScriptTree->DisplayFolder(core.m_ScriptDir, true);
    if (templatesToo && app.m_pTemplateTree && Exists(core.m_TemplateDir))
        app.m_pTemplateTree->DisplayFolder(core.m_TemplateDir, true);
}

// The document's dialogs and the report of repaired data.
// It asks for the application at each call, so it outlives none.
class CQelDocHost : public IDocHost {
public:
    void ShowDataErrors(const std::string& report) override
    {
        // Where message boxes are answered by a hook, the report goes there too.
        if (HasMessageBoxHook()) {
            QelMessageBox(Frame(), kIconExclamation,
                          "Velmora encountered the following problems in the data and fixed them:\n" + report);
            // Leaves here so that the report is not shown a second time in the dialog below.
            return;
        }
        CFileErrorsWarningDlg dialog(Frame());
        dialog.m_Text = report;
        Run(dialog);
    }
    void AddToRecentFileList(const std::string& path) override
    {
        // With no application object the path is dropped.
        if (CQelApp* app = CQelApp::Get())
            app->AddToRecentFileList(path);
    }
    // Answers 1 when the dialog ended with OK, 0 when it was cancelled or gave no variable, and -1
    // when neither this host nor the one before it handles the kind. The document pointer is set
    // before Run because the dialog works on it from its set-up on.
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
            return AddNew(doc, Run(dialog), dialog.m_pNewVar);
        }
        if (which == DocVariableDialog::AddPopVector) {
            CAddPopDlg dialog(Frame());
            dialog.m_pDoc = doc;
            return AddNew(doc, Run(dialog), dialog.m_pNewVar);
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
            return Run(dialog) == 1 ? 1 : 0;
        }
        return m_Next ? m_Next->RunVariableDialog(doc, which) : -1;
    }
    // The automation objects belong to the host installed before this one.
    IDocAutoObject* CreateDocAutoObject(CQelDoc* doc) override
    {
        return m_Next ? m_Next->CreateDocAutoObject(doc) : nullptr;
    }
    // The host that was current before this one, null if there was none. It is not owned here and
    // must not point back to this object, or unhandled requests would call themselves without end.
    IDocHost* m_Next = nullptr;

private:
    // The document makes the name valid and unique.
    static int AddNew(CQelDoc* doc, int answer, CPar* var)
    {
        // A variable made by a dialog that was then cancelled belongs to nobody, so it is freed
        // here; deleting null does nothing. After an OK the variable goes to the document and is
        // not freed.
        if (answer != 1 || !var) {
            delete var;
            return 0;
        }
        ParList vars{var};
        doc->AddVariables(vars, 1);
        return 1;
    }
    static QWidget* Frame()
    {
        // Looked up at each call, so a null parent results when the application or its frame is
        // gone, and the dialog then opens without an owner.
        CQelApp* app = CQelApp::Get();
        return app ? app->MainFrame() : nullptr;
    }
};

// Compares the whole title, ampersand included: "&File" matches and "File" does not. Only the
// bar's own entries are searched, not submenus, and null means no such menu.
QMenu* FindMenu(QMenuBar* bar, const QString& title)
{
    for (QAction* a : bar->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

// Adds a menu entry whose id is kept as the action's data. The application is captured by
// reference, so it must outlive the action.
void AddCommand(CQelApp& app, QMenu* menu, int id, const char* text, std::function<void()> run)
{
    QAction* action = menu->addAction(QString::fromLatin1(text));
    action->setData(id);
    // The main frame is the connection's context object, so the command is disconnected when the
    // frame is destroyed.
    QObject::connect(action, &QAction::triggered, app.MainFrame(), [&app, run = std::move(run)] {
        // Tested when the command is triggered, not when the menu is built. A command that arrives
        // while the application is busy is dropped here, not queued.
        if (!app.IsBusy())
            run();
    });
}

} // namespace

// Passing an empty function brings back the modal dialogs.
void SetDialogAnswer(DialogAnswer answer) { g_Answer = std::move(answer); }

// Order matters after the OK: the fields are stored first, then the folders are checked and
// written, and the trees are reloaded last from the checked folders. Returns false on cancel,
// before any page field is copied back.
bool RunOptionsSheet(CQelApp& app, QWidget* parent)
{
    CAppOptions& o = app.m_Options;
    CCoreOptions& core = GetCoreOptions();
    CPropertySheet sheet(QStringLiteral("Velmora options"), parent);
    auto* general = new CHelpPage;
    general->m_XPos = core.m_XPos;
    general->m_YPos = core.m_YPos;
    general->m_UseDefAxisLabels = core.m_UseDefAxisLabels;
    general->m_BM_Size = o.m_BM_Size;
    general->m_RecalcBin = core.m_RecalcBin;
    general->m_AlwaysSaveDefPars = core.m_AlwaysSaveDefPars;
    // The box and the option are not plain copies of each other: this converts on the way in and
    // DontShowVarSelWarningFromBox on the way out. Both have to change together.
    general->m_ShowSelectionChoice = SelectionChoiceBox(o.m_DontShowVarSelWarning);
    general->m_ShowParPanel = o.m_ShowParPanel;
    general->m_ShowAnalysesPanel = o.m_ShowAnalysesPanel;
    general->m_GeneratePixelData = o.m_GeneratePixelDataFor1DView;
    general->m_SaveAllPars = core.m_SaveAllParsInDefaultTemplate;
    auto* fileOpen = new CFileOpenPage;
    FillFileOpenPage(app, *fileOpen);
    auto* text = new CFileImpPage;
    text->m_DefType = o.m_TextImportDefType;
    text->m_InclNames = o.m_TextExportInclNames;
    auto* scripts = new CScriptPage;
    scripts->m_RunImmed = o.m_RunImmed;
    scripts->m_ScriptDir = core.m_ScriptDir;
    auto* templates = new CTemplatesPage;
    templates->m_TemplateDir = core.m_TemplateDir;
    auto* matlab = new CMLLocation;
    matlab->m_Dir = o.m_MatlabDLLDir;
    matlab->m_Wait = o.m_WaitForCOMServerDelay;
    matlab->m_Commands = o.m_ML_StartupCommands;
    auto* vars = new CVarViewProperties;
    vars->m_SortByChannel = core.m_SortUsingChannelNumbers;
    vars->m_MergeFragments = core.m_ContVarMergeFragments;
    for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{general, fileOpen, text, scripts, templates,
                                                                     matlab, vars})
        sheet.AddPage(page);
    if (!Run(sheet))
        return false;

    // 1. The fields into their options.
    core.m_XPos = general->m_XPos;
    core.m_YPos = general->m_YPos;
    core.m_UseDefAxisLabels = general->m_UseDefAxisLabels;
    o.m_BM_Size = general->m_BM_Size;
    core.m_RecalcBin = general->m_RecalcBin;
    core.m_AlwaysSaveDefPars = general->m_AlwaysSaveDefPars;
    o.m_DontShowVarSelWarning = DontShowVarSelWarningFromBox(general->m_ShowSelectionChoice);
    o.m_ShowParPanel = general->m_ShowParPanel;
    o.m_ShowAnalysesPanel = general->m_ShowAnalysesPanel;
    o.m_GeneratePixelDataFor1DView = general->m_GeneratePixelData;
    core.m_SaveAllParsInDefaultTemplate = general->m_SaveAllPars;
    StoreFileOpenPage(app, *fileOpen);
    o.m_TextImportDefType = text->m_DefType;
    o.m_TextExportInclNames = text->m_InclNames;
    o.m_RunImmed = scripts->m_RunImmed;
    core.m_ScriptDir = scripts->m_ScriptDir;
    core.m_TemplateDir = templates->m_TemplateDir;

    // 2. The folder of the next File Open.
    UpdateLastDataDir(o.m_UseFixedInitialDataDir, o.m_InitialDataDir, o.m_LastDataDir, app.m_ProgramFolder, Exists);
    // 3, 4. The scripts and templates folders, written at once.
    IProfileStore& profile = GetProfileStore();
    // The check runs before the profile write, so the value it leaves in the option is the one
    // that gets stored. The templates folder below follows the same order.
    Tell(app, CheckFolderOption(core.m_ScriptDir, CCoreOptions::DefaultScriptDir(), kScriptsFolderMessage, Exists));
    profile.WriteProfileString(kSectionGeneral, "ScriptDir", core.m_ScriptDir);
    Tell(app, CheckFolderOption(core.m_TemplateDir, CCoreOptions::DefaultTemplateDir(), kTemplatesFolderMessage,
                                Exists));
    profile.WriteProfileString(kSectionGeneral, "TemplateDir", core.m_TemplateDir);
    // The Matlab and Variables pages: stored whether or not the folder exists.
    o.m_WaitForCOMServerDelay = matlab->m_Wait;
    profile.WriteProfileInt(kSectionGeneral, "WaitForCOMServerDelay", o.m_WaitForCOMServerDelay);
    o.m_MatlabDLLDir = matlab->m_Dir;
    // An empty folder stays empty; adding a slash to it would turn it into the root folder.
    if (!o.m_MatlabDLLDir.empty()) {
        // Stored with a closing slash, so "/opt/matlab" becomes "/opt/matlab/" and a path that
        // already ends in one is left alone.
        if (o.m_MatlabDLLDir.back() != '/')
            o.m_MatlabDLLDir += '/';
        if (!Exists(o.m_MatlabDLLDir))
            app.ShowMessage("Directory '%s' does not exist.", o.m_MatlabDLLDir.c_str());
    }
    o.m_ML_StartupCommands = matlab->m_Commands;
    core.m_SortUsingChannelNumbers = vars->m_SortByChannel;
    core.m_ContVarMergeFragments = vars->m_MergeFragments;
    // 5. The trees from the folders.
    ReloadTrees(app, true);
    // Values with no profile write above are so far changed in memory only;
    // CQelApp::KeepChangedSettings compares and writes them when the event loop next waits.
    return true;
}

// Same path as RunOptionsSheet, for the import pages. The option names and page names often
// differ, so the pairs in the loading half and the storing half have to be kept in step by hand.
bool RunDataImportOptions(CQelApp& app, QWidget* parent)
{
    CAppOptions& o = app.m_Options;
    CPropertySheet sheet(QStringLiteral("Data Import Options"), parent);
    auto* fileOpen = new CFileOpenPage;
    FillFileOpenPage(app, *fileOpen);
    auto* plx = new CPlxImpPage;
    plx->m_Unsorted = o.m_PlxUnsorted;
    plx->m_ImpCont = o.m_PlxImpSlow;
    plx->m_ImpWaves = o.m_PlxImpWf;
    plx->m_ImpContBig = o.m_PlxImpADBig;
    plx->m_CreateStrobedEvents = o.m_SE_Create;
    plx->m_CodeFormat = o.m_SE_Format;
    plx->m_CodeLength = o.m_SE_Length;
    plx->m_Prefix = o.m_SE_Prefix;
    plx->m_SpikeGain = o.m_Plx_PreamplifierGain;
    plx->m_ContGain = o.m_Plx_PreamplifierGain_NIDAQ;
    plx->m_PositionLatency = o.m_Plx_Position_Latency;
    plx->m_PlexonStrobes = o.m_PlxExtractPositionData;
    plx->m_BitFields = o.m_PLX_GenerateBitFields;
    auto* dw = new CDWImpPage;
    dw->m_Unsorted = o.m_DwUnsorted;
    dw->m_ImpPos = o.m_DwImpPos;
    dw->m_ImpCont = o.m_DwImpCont;
    dw->m_NoWarning = o.m_DwNoWarning;
    dw->m_EV0 = o.m_DwEV0;
    dw->m_EVSpike = o.m_DwEVSpike;
    auto* ced = new CCEDImpPage;
    ced->m_Unsorted = o.m_Spike2ImpUnsorted;
    ced->m_ImpCont = o.m_Spike2ImpAdc;
    ced->m_SelectEvents = o.m_Spike2SelectEvents;
    auto* nev = new CNevImpPage;
    nev->m_Unsorted = o.m_NevImpUnsorted;
    nev->m_ImpCont = o.m_NevImpAdc;
    nev->m_EventNames = o.m_NevCreateEventsForID0;
    nev->m_DllPath = o.m_NevNeuroshareDllPath;
    nev->m_Method = o.m_NevUseNeuroshare;
    nev->m_Segments = o.m_NevImpSegmentEntities;
    nev->m_Analog = o.m_NevImpContEntities;
    nev->m_NeuralEvents = o.m_NevImportNeuronalEntities;
    nev->m_SegmentNeurons = o.m_NevCreateNeuronsForSegments;
    auto* mcs = new CMCSPage;
    mcs->m_ImpWaves = o.m_McsImportWaves;
    mcs->m_ImpCont = o.m_McsImportCont;
    mcs->m_UseChannelID = o.m_McsUseChannelID;
    mcs->m_MoveABSuffix = o.m_McsMoveABSuffix;
    mcs->m_UseUnitIDs = o.m_McsUseUnitIDs;
    mcs->m_EventsForEmptyTriggers = o.m_McsCreateEventsForEmptyTriggers;
    for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{fileOpen, plx, dw, ced, nev, mcs})
        sheet.AddPage(page);
    if (!Run(sheet))
        return false;

    StoreFileOpenPage(app, *fileOpen);
    // Mirrors the loading half above. A field that is stored here but not loaded there would
    // overwrite its option with the page's initial value at every OK.
    o.m_PlxUnsorted = plx->m_Unsorted;
    o.m_PlxImpSlow = plx->m_ImpCont;
    o.m_PlxImpWf = plx->m_ImpWaves;
    o.m_PlxImpADBig = plx->m_ImpContBig;
    o.m_SE_Create = plx->m_CreateStrobedEvents;
    o.m_SE_Format = plx->m_CodeFormat;
    o.m_SE_Length = plx->m_CodeLength;
    o.m_SE_Prefix = plx->m_Prefix;
    o.m_Plx_PreamplifierGain = plx->m_SpikeGain;
    o.m_Plx_PreamplifierGain_NIDAQ = plx->m_ContGain;
    o.m_Plx_Position_Latency = plx->m_PositionLatency;
    o.m_PlxExtractPositionData = plx->m_PlexonStrobes;
    o.m_PLX_GenerateBitFields = plx->m_BitFields;
    o.m_DwUnsorted = dw->m_Unsorted;
    o.m_DwImpPos = dw->m_ImpPos;
    o.m_DwImpCont = dw->m_ImpCont;
    o.m_DwNoWarning = dw->m_NoWarning;
    o.m_DwEV0 = dw->m_EV0;
    o.m_DwEVSpike = dw->m_EVSpike;
    o.m_Spike2ImpUnsorted = ced->m_Unsorted;
    o.m_Spike2ImpAdc = ced->m_ImpCont;
    o.m_Spike2SelectEvents = ced->m_SelectEvents;
    o.m_NevImpUnsorted = nev->m_Unsorted;
    o.m_NevImpAdc = nev->m_ImpCont;
    o.m_NevCreateEventsForID0 = nev->m_EventNames;
    o.m_NevNeuroshareDllPath = nev->m_DllPath;
    o.m_NevUseNeuroshare = nev->m_Method;
    o.m_NevImpSegmentEntities = nev->m_Segments;
    o.m_NevImpContEntities = nev->m_Analog;
    o.m_NevImportNeuronalEntities = nev->m_NeuralEvents;
    o.m_NevCreateNeuronsForSegments = nev->m_SegmentNeurons;
    o.m_McsImportWaves = mcs->m_ImpWaves;
    o.m_McsImportCont = mcs->m_ImpCont;
    o.m_McsUseChannelID = mcs->m_UseChannelID;
    o.m_McsMoveABSuffix = mcs->m_MoveABSuffix;
    o.m_McsUseUnitIDs = mcs->m_UseUnitIDs;
    o.m_McsCreateEventsForEmptyTriggers = mcs->m_EventsForEmptyTriggers;
    // Called once the page's values are in the options, so it sees the new m_SE_ fields and not
    // the previous ones.
    o.UpdateStrobedFormat();
    return true;
}

// Edits the same two options as the scripts page of RunOptionsSheet, in a sheet of its own. The
// caption is taken as UTF-8.
bool RunScriptOptions(CQelApp& app, const char* caption, QWidget* parent)
{
    CCoreOptions& core = GetCoreOptions();
    CPropertySheet sheet(QString::fromUtf8(caption), parent);
    auto* scripts = new CScriptPage;
    scripts->m_RunImmed = app.m_Options.m_RunImmed;
    scripts->m_ScriptDir = core.m_ScriptDir;
    sheet.AddPage(scripts);
    if (!Run(sheet))
        return false;
    app.m_Options.m_RunImmed = scripts->m_RunImmed;
    core.m_ScriptDir = scripts->m_ScriptDir;
    // As in the options sheet, the check comes before the write and the reload, so both use the
    // folder it leaves in the option.
    Tell(app,
         CheckFolderOption(core.m_ScriptDir, CCoreOptions::DefaultScriptDir(), kScriptsFolderMessageQuoted, Exists));
    GetProfileStore().WriteProfileString(kSectionGeneral, "ScriptDir", core.m_ScriptDir);
    // The templates folder cannot have changed here, so just the script tree is reloaded.
    ReloadTrees(app, false);
    return true;
}

// The dialog works on copies of the table and the flag, so a cancel leaves the application's own
// untouched. It can be reached from the File Open page, with that sheet as parent.
bool RunFileExtensions(CQelApp& app, QWidget* parent)
{
    CFileExtensionsDlg dialog(parent);
    dialog.m_Table = app.m_FileAssoc;
    dialog.m_TypeNames = app.m_FileTypeNames;
    dialog.m_ShowOnlyRegistered = app.m_Options.m_ShowOnlyRegisteredExtensions;
    if (Run(dialog) != 1)
        return false;
    app.m_FileAssoc = dialog.m_Table;
    if (dialog.m_ShowOnlyRegistered != app.m_Options.m_ShowOnlyRegisteredExtensions) {
        // Set before the refresh because RefreshFileFilter reads the option: nonzero filters the
        // file tree by the registered extensions ("plx" becomes ".plx"), zero passes an empty
        // list.
        app.m_Options.m_ShowOnlyRegisteredExtensions = dialog.m_ShowOnlyRegistered;
        app.RefreshFileFilter();
    }
    return true;
}

// The links are read from the profile's About section at each opening. The answer of Run is
// ignored because there is nothing to store.
void ShowAboutDialog(CQelApp& app, QWidget* parent)
{
    const IProfileStore& profile = GetProfileStore();
    CAboutLinks links;
    links.m_HomePage = profile.GetProfileString("About", "HomePage", "");
    links.m_OrderPage = profile.GetProfileString("About", "OrderPage", "");
    links.m_SupportMail = profile.GetProfileString("About", "SupportMail", "");
    links.m_InfoMail = profile.GetProfileString("About", "InfoMail", "");
    links.m_ResellerMail = profile.GetProfileString("About", "ResellerMail", "");
    // m_ProgramFolder already ends with a slash (CQelApp::InitInstance adds it), so the file name
    // can be appended directly.
    CAboutDlg dialog(links, app.m_VersionText, app.m_ProgramFolder + "whatsnew.txt", parent);
    Run(dialog);
}

// Gap and mode are remembered for the next merge. Returns true for an OK even when no file was
// chosen; the list is then empty and no document is made.
bool RunMergeFiles(CQelApp& app, QWidget* parent)
{
    CMergeDlg dialog(parent);
    dialog.m_Gap = app.m_Options.m_MergeGap;
    dialog.m_Mode = app.m_Options.m_MergeNoShift;
    if (Run(dialog) != 1)
        return false;
    app.m_Options.m_MergeGap = dialog.m_Gap;
    app.m_Options.m_MergeNoShift = dialog.m_Mode;
    // Has to be filled before m_NewDocument is called below, since the new document takes its
    // files from this list.
    app.MergeFileList() = dialog.m_Files;
    // A negative mode is not kept: -1 becomes 0, while 0 and 1 stay as they are.
    if (app.m_Options.m_MergeNoShift < 0)
        app.m_Options.m_MergeNoShift = 0;
    // A new document merges the list.
    if (!dialog.m_Files.empty() && app.m_NewDocument)
        app.m_NewDocument();
    return true;
}

// Called from CQelApp::InitInstance after the main frame is created and before FinishMenus. The
// hooks are set first and need no frame; the menu part does.
void InstallProgramDialogs(CQelApp& app)
{
    // Static, because SetDocHost keeps a pointer that must remain valid after this function
    // returns.
    static CQelDocHost host;
    IDocHost* current = &GetDocHost();
    // When this host is already the current one, linking to it would make it its own successor and
    // send unhandled requests round in a circle.
    host.m_Next = current != &host ? current : nullptr;
    SetDocHost(&host);
    // Captures nothing and asks for the application at each call, as the static hook can outlive
    // it. Without an application or a last data folder, file dialogs start in the home folder.
    CFileDialogEx::s_StartFolder = [] {
        CQelApp* current = CQelApp::Get();
        return !current || current->m_Options.m_LastDataDir.empty() ? QDir::homePath().toStdString()
                                                                     : current->m_Options.m_LastDataDir;
    };
    // Both arguments go in and out. They are written back whatever Run answers, so the caller gets
    // the dialog's field values after a cancel too.
    app.m_RunNewSelDlg = [&app](int& scope, int& dontShow) {
        CNewSelDlg dialog(app.MainFrame());
        dialog.m_Scope = scope;
        dialog.m_DontShow = dontShow;
        Run(dialog);
        scope = dialog.m_Scope;
        dontShow = dialog.m_DontShow;
    };
    // With run false this is only a question: is there an active graph view with a valid document?
    // With run true it also carries out the block properties command if enabled. The answer is
    // true in both cases, even when that command is disabled.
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
    // Without a frame there are no menus to extend; the hooks set above stay in place.
    if (!frame)
        return;
    // Takes the document host away when the frame is destroyed, which CQelApp's destructor does
    // while the application is ending.
    QObject::connect(frame, &QObject::destroyed, [] { SetDocHost(nullptr); });
    QMenuBar* bar = frame->menuBar();
    // A menu that is not found is skipped along with its commands; only the Script menu is created
    // when it is missing.
    if (QMenu* file = FindMenu(bar, QStringLiteral("&File")))
        AddCommand(app, file, 32948, "Merge Files...", [&app] { RunMergeFiles(app, app.MainFrame()); });
    if (QMenu* view = FindMenu(bar, QStringLiteral("&View"))) {
        view->addSeparator();
        AddCommand(app, view, 32840, "Options ...", [&app] { RunOptionsSheet(app, app.MainFrame()); });
        AddCommand(app, view, 32922, "Data Import Options...", [&app] { RunDataImportOptions(app, app.MainFrame()); });
    }
    QMenu* script = FindMenu(bar, QStringLiteral("&Script"));
    if (!script) {
        QMenu* window = FindMenu(bar, QStringLiteral("&Window"));
        script = new QMenu(QStringLiteral("&Script"), bar);
        // Placed in front of the Window menu; with a null position Qt appends the menu at the end
        // of the bar.
        bar->insertMenu(window ? window->menuAction() : nullptr, script);
    }
    AddCommand(app, script, 32944, "Script Options...",
               [&app] { RunScriptOptions(app, "Script Options", app.MainFrame()); });
    // Runs while a script started from the editor is running, so it does not
    // wait for the application to be idle.
    QAction* stop = script->addAction(QStringLiteral("Stop Script"));
    stop->setData(32943);
    // The state is refreshed each time the menu is about to open, since scripts start and end
    // without telling this action.
    QObject::connect(script, &QMenu::aboutToShow, stop, [&app, stop] { stop->setEnabled(app.CanStopScript()); });
    QObject::connect(stop, &QAction::triggered, app.MainFrame(), [&app] {
        // Asked again on the click because the script may have ended while the menu was open.
        if (app.CanStopScript())
            app.OnStopScript();
    });
    if (QMenu* help = FindMenu(bar, QStringLiteral("&Help")))
        AddCommand(app, help, 57664, "About Velmora...", [&app] { ShowAboutDialog(app, app.MainFrame()); });
}
