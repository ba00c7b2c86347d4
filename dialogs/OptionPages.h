#pragma once
// The pages of the program's options sheets. Each page holds plain fields
// that the sheet's owner fills from the options before the sheet opens and
// copies back after OK; nothing else happens while the sheet is open.
#include "dialogs/OptionRows.h"
#include "io/import/ImportOptions.h"

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

// "General".
class CHelpPage : public CPropertyPage {
public:
    explicit CHelpPage(QWidget* parent = nullptr);
    double m_XPos = -0.05;
    double m_YPos = -0.05;
    int m_UseDefAxisLabels = 1;
    double m_BM_Size = 4.0;
    int m_RecalcBin = 1;
    int m_AlwaysSaveDefPars = 1;
    // "Display the selection choice dialog ...": the inverse of DontShowVarSelWarning.
    int m_ShowSelectionChoice = 0;
    int m_ShowParPanel = 1;
    int m_ShowAnalysesPanel = 1;
    int m_GeneratePixelData = 1;
    int m_SaveAllPars = 0;
};

// "Open File".
class CFileOpenPage : public CPropertyPage {
public:
    explicit CFileOpenPage(QWidget* parent = nullptr);
    std::string m_InitialDataDir;
    int m_UseFixedInitialDataDir = 0;
    int m_DefFilter = 0;
    double m_TSFrequency = 20000.0;
    // The names the filter list offers, in order.
    std::vector<std::string> m_FilterNames;
    // "File Extensions...": runs the extension table; set by the sheet's owner.
    std::function<void(QWidget* parent)> m_OnFileExtensions;

    void OnInitDialog() override;
    void OnBrowse();
    QLineEdit* FolderEdit() const { return m_Folder; }
    QListWidget* FilterList() const { return m_Filters; }
    QPushButton* ExtensionsButton() const { return m_Extensions; }

private:
    QLineEdit* m_Folder;
    QListWidget* m_Filters;
    QPushButton* m_Extensions;
};

// "Text Import/Export".
class CFileImpPage : public COptionPage {
public:
    explicit CFileImpPage(QWidget* parent = nullptr);
    int m_DefType = kTextImportDefType.def;
    int m_InclNames = kTextExportInclNames.def;
};

// "Scripts".
class CScriptPage : public CPropertyPage {
public:
    explicit CScriptPage(QWidget* parent = nullptr);
    int m_RunImmed = 0;
    std::string m_ScriptDir;
    void OnBrowse();
    QLineEdit* FolderEdit() const { return m_Folder; }

private:
    QLineEdit* m_Folder;
};

// "Templates".
class CTemplatesPage : public CPropertyPage {
public:
    explicit CTemplatesPage(QWidget* parent = nullptr);
    std::string m_TemplateDir;
    void OnBrowse();
    QLineEdit* FolderEdit() const { return m_Folder; }

private:
    QLineEdit* m_Folder;
};

// "DataWave Files".
class CDWImpPage : public COptionPage {
public:
    explicit CDWImpPage(QWidget* parent = nullptr);
    int m_Unsorted = kDwUnsorted.def;
    int m_ImpPos = kDwImpPos.def;
    int m_ImpCont = kDwImpCont.def;
    int m_NoWarning = kDwNoWarning.def;
    int m_EV0 = kDwEV0.def;
    int m_EVSpike = kDwEVSpike.def;
};

// "Matlab": the Octave link's folder, reply wait and start-up commands.
class CMLLocation : public CPropertyPage {
public:
    explicit CMLLocation(QWidget* parent = nullptr);
    std::string m_Dir;
    int m_Wait = 0;
    std::string m_Commands;
    void OnBrowse();
    QLineEdit* FolderEdit() const { return m_Folder; }

private:
    QLineEdit* m_Folder;
};

// "Variables".
class CVarViewProperties : public CPropertyPage {
public:
    explicit CVarViewProperties(QWidget* parent = nullptr);
    int m_SortByChannel = -1;
    int m_MergeFragments = 0;
};
