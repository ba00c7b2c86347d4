#pragma once
// The program's file dialog for every open and save command: a QFileDialog
// with the program's filter texts ("Name|*.a;*.b|...||"), the start folder
// and the usual flags. Hiding the read-only box needs nothing here, and the
// system record sizes of the old platform have no meaning on this one.
#include <functional>
#include <string>
#include <vector>

class QWidget;

class CFileDialogEx {
public:
    // Flags as the callers pass them.
    static constexpr int kOverwritePrompt = 0x2;
    static constexpr int kHideReadOnly = 0x4;
    static constexpr int kAllowMultiSelect = 0x200;
    // Open mode that also takes a name that does not exist yet.
    static constexpr int kCreatePrompt = 0x2000;
    static constexpr int kOpenFlags = kHideReadOnly;
    static constexpr int kSaveFlags = kHideReadOnly | kOverwritePrompt;

    CFileDialogEx(int open, const std::string& defaultExtension, const std::string& fileName, int flags,
                  const std::string& filter, QWidget* parent = nullptr);

    // 1 (IDOK) when a name was chosen, 2 (IDCANCEL) otherwise.
    int DoModal();
    // The chosen path (the first one of several).
    std::string GetPathName() const { return m_Paths.empty() ? std::string() : m_Paths.front(); }
    // Every chosen path, in the order the dialog returned them.
    const std::vector<std::string>& GetPathNames() const { return m_Paths; }

    // The folder the dialog starts in; empty: the application's start folder.
    std::string m_InitialDir;
    int IsOpen() const { return m_Open; }
    int Flags() const { return m_Flags; }
    const std::string& Filter() const { return m_Filter; }
    const std::string& DefaultExtension() const { return m_DefaultExtension; }
    // The folder the dialog starts in.
    std::string StartFolder() const;

    // A folder chooser titled title, starting at start; empty after Cancel.
    static std::string SelectFolder(QWidget* parent, const std::string& title, const std::string& start);
    // Tests answer the folder chooser: gets the title and the start folder.
    static std::function<std::string(const std::string& title, const std::string& start)> s_FolderHook;

    // The application's start folder for dialogs that name none.
    static std::function<std::string()> s_StartFolder;
    // Tests answer the dialog: the chosen paths, none for Cancel.
    static std::function<std::vector<std::string>(const CFileDialogEx&)> s_Hook;

private:
    int m_Open;
    std::string m_DefaultExtension;
    std::string m_FileName;
    int m_Flags;
    std::string m_Filter;
    QWidget* m_Parent;
    std::vector<std::string> m_Paths;
};
