#pragma once
// The dialogs of the text imports, the RCE sampling interval, the report of
// repaired data, the new file extension and the list of files to merge.
#include "dialogs/FieldDialog.h"

#include <string>
#include <vector>

class CHListBox;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// "Text Import of Continuous Data".
class CContTextImp : public CFieldDialog {
public:
    explicit CContTextImp(QWidget* parent = nullptr);
    int m_FirstLineNames = 0;
    double m_FirstTimestamp = 0.0;
    double m_Step = 0.0;
    std::string m_FileName;
    void OnBrowse();
};

// "Text File Import".
class CTextImpDlg : public CFieldDialog {
public:
    explicit CTextImpDlg(QWidget* parent = nullptr);
    std::string m_FileName;
    int m_FileType = -1;
    double m_Frequency = 0.0;
    int m_InTicks = -1;
    void OnBrowse();
};

// "RCE File Sampling Interval".
class CRCESamplingInterval : public CFieldDialog {
public:
    explicit CRCESamplingInterval(QWidget* parent = nullptr);
    double m_Interval = 0.0;
};

// "Data Errors - Velmora": what an import repaired.
class CFileErrorsWarningDlg : public CFieldDialog {
public:
    explicit CFileErrorsWarningDlg(QWidget* parent = nullptr);
    std::string m_Text;
    QPlainTextEdit* TextBox() const { return m_Box; }

protected:
    void OnInitDialog() override;

private:
    QPlainTextEdit* m_Box;
};

// "New File Extension".
class CNewFileExtensionDlg : public CFieldDialog {
public:
    explicit CNewFileExtensionDlg(QWidget* parent = nullptr);
    std::string m_Extension;
    int m_Type = -1;
    // The names of the file types, in the application's order.
    std::vector<std::string> m_TypeNames;
    QComboBox* TypeList() const { return m_Types; }
    QLineEdit* ExtensionEdit() const { return m_Edit; }

protected:
    void OnInitDialog() override;

private:
    QLineEdit* m_Edit;
    QComboBox* m_Types;
};

// "Merge Data Files": the files in the order they are merged.
class CMergeDlg : public CFieldDialog {
public:
    explicit CMergeDlg(QWidget* parent = nullptr);
    double m_Gap = 0.0;
    int m_Mode = -1;
    // After OK: the list from top to bottom.
    std::vector<std::string> m_Files;

    void OnSelectFiles();
    void OnSortByTime();
    void OnSortByName();
    void OnMoveUp();
    void OnMoveDown();
    void OnShiftModeChanged();
    // The list's entries from top to bottom.
    std::vector<std::string> ListedFiles() const;
    void SetListedFiles(const std::vector<std::string>& files, int selected = -1);
    CHListBox* FileList() const { return m_List; }
    QLineEdit* GapEdit() const { return m_GapEdit; }
    QPushButton* MoveUpButton() const { return m_Up; }
    QPushButton* MoveDownButton() const { return m_Down; }
    QButtonGroup* ModeGroup() const { return m_ModeGroup; }

protected:
    void OnInitDialog() override;
    bool OnOK() override;

private:
    void OnSelectionChanged();
    CHListBox* m_List;
    QLineEdit* m_GapEdit;
    QButtonGroup* m_ModeGroup;
    QPushButton* m_Up;
    QPushButton* m_Down;
};
