#pragma once
// The dialogs that name, copy and delete a document's variables. Callers
// fill the public fields, run DoModal and read the fields after OK.
#include "dialogs/FieldDialog.h"

#include <string>
#include <vector>

class CPar;
class CQelDoc;
class QLineEdit;
class QComboBox;
class QListWidget;
class QCheckBox;
class CIntGrid;
class CPopGrid;

// "Rename Variable": a new name for a variable of the document.
class CNewVarNameDlg : public CFieldDialog {
public:
    explicit CNewVarNameDlg(QWidget* parent = nullptr);
    CQelDoc* m_pDoc = nullptr;
    CPar* m_pVar = nullptr;
    std::string m_Name;
    QLineEdit* NameEdit() const { return m_Edit; }

protected:
    bool OnOK() override;

private:
    QLineEdit* m_Edit;
};

// "Delete Variables": deletes the variables selected in the list on OK.
class CDelVarsDlg : public CFieldDialog {
public:
    explicit CDelVarsDlg(QWidget* parent = nullptr);
    CQelDoc* m_pDoc = nullptr;
    QListWidget* VarList() const { return m_List; }

protected:
    void OnInitDialog() override;
    bool OnOK() override;

private:
    QListWidget* m_List;
};

// "Create New Interval Variable": intervals typed or pasted into the grid
// (start and end in seconds, one interval per row).
class CNewIntDlg : public CFieldDialog {
public:
    explicit CNewIntDlg(QWidget* parent = nullptr);
    CQelDoc* m_pDoc = nullptr;
    std::string m_Name;
    double m_EndTime = 0.0;
    // After OK: the new variable, named; the caller adds it to the document.
    CPar* m_pNewVar = nullptr;
    CIntGrid* Grid() const { return m_Grid; }

protected:
    void OnInitDialog() override;
    bool OnOK() override;

private:
    CIntGrid* m_Grid;
};

// "Add Population Vector": one weight per timestamp variable.
class CAddPopDlg : public CFieldDialog {
public:
    explicit CAddPopDlg(QWidget* parent = nullptr);
    CQelDoc* m_pDoc = nullptr;
    std::string m_Name = "PopVector1";
    // After OK: the new vector, named; the caller adds it to the document.
    CPar* m_pNewVar = nullptr;
    CPopGrid* Grid() const { return m_Grid; }

protected:
    void OnInitDialog() override;
    bool OnOK() override;

private:
    CPopGrid* m_Grid;
};
