#include "app/RootFolderTreeCtrl.h"

#include "widgets/Icons.h"
#include "platform/AppServices.h"
#include "platform/FolderListing.h"
#include "platform/Format.h"

#include <QFile>
#include <QFileInfo>
#include <QStyle>

CRootFolderTreeCtrl::CRootFolderTreeCtrl(const QString& rootLabel, QWidget* parent)
    : CFolderTreeCtrl(parent), m_RootLabel(rootLabel)
{
}

QIcon CRootFolderTreeCtrl::FolderIcon(bool open) const
{
    return QelIcon(open ? QStringLiteral("folder-open") : QStringLiteral("folder"));
}

QIcon CRootFolderTreeCtrl::FileIcon(const std::string& path) const
{
    const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
    const bool isTemplate = suffix == QLatin1String("qtp") || suffix == QLatin1String("3dt") || suffix == QLatin1String("3da");
    return QelIcon(isTemplate ? QStringLiteral("template") : QStringLiteral("script"));
}

bool CRootFolderTreeCtrl::ShowsExpandButton(const std::string& path) const
{
    return FolderHasContent(path, m_ShowFiles);
}

int CRootFolderTreeCtrl::DisplayFolder(const std::string& path, bool showFiles)
{
    setUpdatesEnabled(false);
    ClearTree();
    m_ShowFiles = showFiles;
    m_RootFolder = path;
    QStandardItem* root = AddRoot(m_RootLabel, path, FolderIcon(false));
    AddDummy(root);
    expand(root->index());
    setUpdatesEnabled(true);
    SelectAsProgram(root);
    OnFolderDisplayed();
    return 1;
}

std::string CRootFolderTreeCtrl::CurrentFilePath() const
{
    const QStandardItem* item = CurrentItem();
    if (!item || item->rowCount() > 0)
        return {};
    const std::string path = GetFullPath(item);
    const QFileInfo info(QString::fromStdString(path));
    // Deleted behind the tree's back: nothing to act on.
    if (path.empty() || !info.isFile() || !info.isReadable())
        return {};
    return path;
}

void CRootFolderTreeCtrl::DeleteCurrentFile(const char* question)
{
    const std::string path = CurrentFilePath();
    if (path.empty())
        return;
    if (GetAppServices().AskYesNo(FormatString(question, path.c_str())) != kAnswerYes)
        return;
    // A file in use may stay; the tree is read again anyway.
    QFile::remove(QString::fromStdString(path));
    OnRefresh();
}
