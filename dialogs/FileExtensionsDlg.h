#pragma once
// "Data File Extensions": the table of extensions and the file type each
// one opens as. The dialog edits a copy; OK gives the copy back.
#include "dialogs/FieldDialog.h"
#include "platform/AppServices.h"

#include <QTableWidget>

#include <string>
#include <vector>

// The grid of the table: extension and a drop-down of the type names per
// row. Only the type column is read back.
class CFileExtGrid : public QTableWidget {
public:
    explicit CFileExtGrid(QWidget* parent = nullptr);
    void Fill(const std::vector<FileAssoc>& table, const std::vector<std::string>& typeNames);
    // The type column's texts, row by row.
    std::vector<std::string> TypeTexts() const;
    // Sets a row's type text as typing into the cell does (any text is taken).
    void SetTypeText(int row, const std::string& text);
};

class CFileExtensionsDlg : public CFieldDialog {
public:
    explicit CFileExtensionsDlg(QWidget* parent = nullptr);
    // In: the application's table; out after OK: the edited table.
    std::vector<FileAssoc> m_Table;
    // "Show only registered file types in the Files tree".
    int m_ShowOnlyRegistered = 0;
    std::vector<std::string> m_TypeNames;
    // The grid row selected (rows from 1; -1 none).
    int m_SelectedRow = -1;

    void OnDelete();
    void OnNew();
    void OnRestore();
    const std::vector<FileAssoc>& WorkingCopy() const { return m_Work; }
    CFileExtGrid* Grid() const { return m_Grid; }
    QPushButton* DeleteButton() const { return m_Delete; }
    // A click on a cell of the grid row (from 1).
    void SelectRow(int row);

protected:
    void OnInitDialog() override;
    bool OnOK() override;

private:
    void Refill();
    std::vector<FileAssoc> m_Work;
    CFileExtGrid* m_Grid;
    QPushButton* m_Delete;
};
