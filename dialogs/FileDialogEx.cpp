/*
 * Runs the file and folder choosers through Qt's dialogs and hands back plain strings and the
 * codes 1 and 2. DoModal turns the stored flags and filter into QFileDialog settings and leaves
 * the selection in m_Paths, which the path getters read. The static hooks, when set, answer in
 * place of a real dialog.
 */
#include "dialogs/FileDialogEx.h"

#include "models/FileDialogRules.h"

#include <QDir>
#include <QFileDialog>

std::function<std::string()> CFileDialogEx::s_StartFolder;
std::function<std::vector<std::string>(const CFileDialogEx&)> CFileDialogEx::s_Hook;
std::function<std::string(const std::string&, const std::string&)> CFileDialogEx::s_FolderHook;

std::string CFileDialogEx::SelectFolder(QWidget* parent, const std::string& title, const std::string& start)
{
    // The hook's answer is returned as it is, without the trailing slash added below.
    if (s_FolderHook)
        return s_FolderHook(title, start);
    const QString chosen = QFileDialog::getExistingDirectory(parent, QString::fromStdString(title),
                                                             QString::fromStdString(start));
    if (chosen.isEmpty())
        return {};
    std::string folder = QDir::fromNativeSeparators(chosen).toStdString();
    // The slash lets a file name be appended directly: /data/run becomes /data/run/, while the
    // root / stays as it is. back() is valid because an empty choice has already returned.
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

CFileDialogEx::CFileDialogEx(int open, const std::string& defaultExtension, const std::string& fileName, int flags,
                             const std::string& filter, QWidget* parent)
    : m_Open(open), m_DefaultExtension(defaultExtension), m_FileName(fileName), m_Flags(flags), m_Filter(filter),
      m_Parent(parent)
{
}

std::string CFileDialogEx::StartFolder() const
{
    if (!m_InitialDir.empty())
        return m_InitialDir;
    // Without an initial folder or an application callback, the user's home folder is used.
    return s_StartFolder ? s_StartFolder() : QDir::homePath().toStdString();
}

int CFileDialogEx::DoModal()
{
    // Clearing first keeps a cancelled second run from leaving the paths of the first one behind.
    m_Paths.clear();
    if (s_Hook) {
        m_Paths = s_Hook(*this);
        return m_Paths.empty() ? 2 : 1;
    }
    QFileDialog dialog(m_Parent);
    dialog.setDirectory(QString::fromStdString(StartFolder()));
    dialog.setNameFilter(QString::fromStdString(ConvertFileFilter(m_Filter)));
    if (!m_DefaultExtension.empty())
        dialog.setDefaultSuffix(QString::fromStdString(m_DefaultExtension));
    if (m_Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Multiple selection wins when both flags are set: 0x2200 gives ExistingFiles, so a name
        // that does not exist yet is not accepted.
        dialog.setFileMode((m_Flags & kAllowMultiSelect) ? QFileDialog::ExistingFiles
                           : (m_Flags & kCreatePrompt)   ? QFileDialog::AnyFile
                                                         : QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt asks before overwriting by default, so the option is the inverse of the flag: without
        // 0x2 an existing file is taken with no question.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, (m_Flags & kOverwritePrompt) == 0);
    }
    if (!m_FileName.empty())
        dialog.selectFile(QString::fromStdString(m_FileName));
    if (dialog.exec() != QDialog::Accepted)
        return 2;
    for (const QString& path : dialog.selectedFiles())
        m_Paths.push_back(path.toStdString());
    return m_Paths.empty() ? 2 : 1;
}
