/*
 * Edits the table of file extensions and their import types on a working copy. OnInitDialog copies
 * m_Table to m_Work, the buttons change m_Work and Refill redraws the grid from it, and OnOK
 * merges the type texts and copies the result back. Type texts stay in the grid's combo boxes and
 * enter m_Work only in OnOK. The caller fills m_Table and m_TypeNames before the dialog is shown.
 */
#include "dialogs/FileExtensionsDlg.h"

#include "dialogs/ImportDialogs.h"
#include "models/FileDialogRules.h"
#include "qtplatform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

// ---- Grid

CFileExtGrid::CFileExtGrid(QWidget* parent) : QTableWidget(parent)
{
    setColumnCount(2);
    setHorizontalHeaderLabels({QStringLiteral("Extensions"), QStringLiteral("File Types")});
    verticalHeader()->hide();
    horizontalHeader()->resizeSection(0, 80);
    horizontalHeader()->setStretchLastSection(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab moves on to the next control instead of stepping from cell to cell.
    setTabKeyNavigation(false);
    setMinimumSize(380, 260);
}

void CFileExtGrid::Fill(const std::vector<FileAssoc>& table, const std::vector<std::string>& typeNames)
{
    clearContents();
    setRowCount(static_cast<int>(table.size()));
    for (int row = 0; row < rowCount(); ++row) {
        const FileAssoc& entry = table[static_cast<size_t>(row)];
        setItem(row, 0, new QTableWidgetItem(QString::fromStdString(entry.m_Extension)));
        auto* types = new QComboBox(this);
        types->setEditable(true);
        for (const std::string& name : typeNames)
            types->addItem(QString::fromStdString(name));
        // The type code is an index into typeNames, so the combo box has to list the names in
        // their given order. A code outside the list, such as 12 with ten names, shows an empty
        // text instead of a wrong type.
        const int code = entry.m_ImportFileType;
        if (code >= 0 && code < static_cast<int>(typeNames.size()))
            types->setCurrentIndex(code);
        else
            types->setEditText(QString());
        setCellWidget(row, 1, types);
    }
}

std::vector<std::string> CFileExtGrid::TypeTexts() const
{
    std::vector<std::string> texts;
    for (int row = 0; row < rowCount(); ++row) {
        // A row without a combo box still adds an empty text, so that entry i of the result stays
        // matched to row i of the table.
        auto* types = qobject_cast<QComboBox*>(cellWidget(row, 1));
        texts.push_back(types ? types->currentText().toStdString() : std::string());
    }
    return texts;
}

void CFileExtGrid::SetTypeText(int row, const std::string& text)
{
    if (auto* types = qobject_cast<QComboBox*>(cellWidget(row, 1)))
        types->setEditText(QString::fromStdString(text));
}

// ---- Dialog

CFileExtensionsDlg::CFileExtensionsDlg(QWidget* parent) : CFieldDialog(QStringLiteral("Data File Extensions"), parent)
{
    setObjectName(QStringLiteral("CFileExtensionsDlg"));
    m_Grid = new CFileExtGrid(this);
    Body()->addWidget(m_Grid);
    auto* row = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("New"), this);
    m_Delete = new QPushButton(QStringLiteral("Delete"), this);
    auto* restore = new QPushButton(QStringLiteral("Restore Default Types"), this);
    for (QPushButton* b : {add, m_Delete, restore}) {
        // An auto-default button takes Enter while it has the focus; turning this off leaves Enter
        // to OK.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    Body()->addLayout(row);
    auto* box = new QCheckBox(QStringLiteral("Show only registered file types in the Files tree"), this);
    Body()->addWidget(box);
    // Unlike the grid, this box is bound to the page, so UpdateData moves its value and OnOK need
    // not read it.
    Page()->BindCheck(box, &m_ShowOnlyRegistered);
    connect(add, &QPushButton::clicked, this, &CFileExtensionsDlg::OnNew);
    connect(m_Delete, &QPushButton::clicked, this, &CFileExtensionsDlg::OnDelete);
    connect(restore, &QPushButton::clicked, this, &CFileExtensionsDlg::OnRestore);
    // Qt counts rows from 0 and SelectRow from 1, so a current row of -1 arrives as 0 and disables
    // Delete. Clicking the cell that is already current sends no currentCellChanged, which is why
    // both signals are connected.
    connect(m_Grid, &QTableWidget::cellClicked, this, [this](int r, int) { SelectRow(r + 1); });
    connect(m_Grid, &QTableWidget::currentCellChanged, this, [this](int r, int, int, int) { SelectRow(r + 1); });
}

void CFileExtensionsDlg::OnInitDialog()
{
    m_Work = m_Table;
    Refill();
}

void CFileExtensionsDlg::Refill()
{
    // Rebuilding the rows can move the current cell; blocking the signals keeps SelectRow from
    // running halfway through.
    m_Grid->blockSignals(true);
    m_Grid->Fill(m_Work, m_TypeNames);
    m_Grid->blockSignals(false);
    // After a change the old row number may name another entry or lie past the end, so the
    // selection is dropped.
    m_SelectedRow = -1;
    m_Delete->setEnabled(false);
}

void CFileExtensionsDlg::SelectRow(int row)
{
    m_SelectedRow = row;
    m_Delete->setEnabled(row > 0);
}

void CFileExtensionsDlg::OnDelete()
{
    // Guards direct calls made without a valid selection. Row 1 erases element 0, and row size()
    // erases the last element.
    if (m_SelectedRow < 1 || m_SelectedRow > static_cast<int>(m_Work.size()))
        return;
    m_Work.erase(m_Work.begin() + (m_SelectedRow - 1));
    Refill();
}

void CFileExtensionsDlg::OnNew()
{
    CNewFileExtensionDlg dialog(this);
    dialog.m_TypeNames = m_TypeNames;
    if (dialog.DoModal() != 1)
        return;
    std::string extension = dialog.m_Extension;
    // An empty message means the extension is accepted; otherwise the text is shown and the table
    // stays unchanged.
    const std::string message = CheckNewExtension(extension, m_Work);
    if (!message.empty()) {
        QelMessageBox(this, kIconExclamation, message);
        return;
    }
    // With no type chosen, code 0 is stored, the first name in the list.
    m_Work.push_back({extension, dialog.m_Type < 0 ? 0 : dialog.m_Type});
    Refill();
}

void CFileExtensionsDlg::OnRestore()
{
    // Only the working copy is replaced, so Cancel still undoes a restore.
    m_Work = RestoredFileAssociations();
    Refill();
}

bool CFileExtensionsDlg::OnOK()
{
    // The texts and m_Work pair up row by row because each change to m_Work is followed by Refill.
    ApplyExtensionTypeTexts(m_Work, m_Grid->TypeTexts(), m_TypeNames);
    m_Table = m_Work;
    return true;
}
