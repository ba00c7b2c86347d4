/*
 * Shows one folder as a tree and keeps it in step with the disk. DisplayFolder rebuilds the tree
 * and then renews the watch, so folders that have just appeared are watched too. A directory
 * change starts a settle timer, and its timeout either refreshes a visible tree or sets m_Stale
 * for showEvent to act on. Every refresh goes back through DisplayFolder, which clears that flag.
 */
#include "app/RootFolderTreeCtrl.h"

#include "widgets/Icons.h"
#include "platform/AppServices.h"
#include "platform/FolderListing.h"
#include "platform/Format.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStyle>
#include <QTimer>

namespace {
// Folders below the root folder that are watched, at most.
constexpr int kMaxWatchedFolders = 256;
// Quiet time in milliseconds before a change is acted on.
constexpr int kSettleMs = 200;
} // namespace

CRootFolderTreeCtrl::CRootFolderTreeCtrl(const QString& rootLabel, QWidget* parent)
    : CFolderTreeCtrl(parent), m_RootLabel(rootLabel), m_Watcher(new QFileSystemWatcher(this)),
      m_Settle(new QTimer(this))
{
    m_Settle->setSingleShot(true);
    m_Settle->setInterval(kSettleMs);
    // Starting a running timer begins its interval again. Changes at 0 and 150 ms thus lead to one
    // reading at 350 ms.
    connect(m_Watcher, &QFileSystemWatcher::directoryChanged, m_Settle, qOverload<>(&QTimer::start));
    connect(m_Settle, &QTimer::timeout, this, &CRootFolderTreeCtrl::OnFolderChanged);
}

void CRootFolderTreeCtrl::WatchFolders()
{
    // The old watches go first, so folders of an earlier root no longer cause refreshes. Qt warns
    // when removePaths gets an empty list, hence the test.
    if (const QStringList watched = m_Watcher->directories(); !watched.isEmpty())
        m_Watcher->removePaths(watched);
    if (m_RootFolder.empty())
        return;
    const QString root = QDir::cleanPath(QString::fromStdString(m_RootFolder));
    if (!QFileInfo(root).isDir()) {
        // Climbs one level at a time to a folder that exists. The top folder is its own parent,
        // which the second test uses to end the loop.
        for (QString above = QFileInfo(root).path(); !above.isEmpty(); above = QFileInfo(above).path()) {
            if (QFileInfo(above).isDir()) {
                m_Watcher->addPath(above);
                break;
            }
            if (QFileInfo(above).path() == above)
                break;
        }
        return;
    }
    // Breadth first, leaving out the folders the tree does not show (the
    // default templates, written as analyses are saved as defaults).
    QStringList folders{root};
    // The list is both the queue and the result: folders found are appended behind the one being
    // read. It is walked by index because appending may move its storage. Both loops test the
    // limit, since a single folder may hold more subfolders than are left to watch.
    for (qsizetype i = 0; i < folders.size() && folders.size() < kMaxWatchedFolders; ++i) {
        QDirIterator it(folders[i], QDir::Dirs | QDir::NoDotAndDotDot);
        while (it.hasNext() && folders.size() < kMaxWatchedFolders) {
            const QString folder = it.next();
            if (ShowsFolder(folder.toStdString()))
                folders << folder;
        }
    }
    m_Watcher->addPaths(folders);
}

void CRootFolderTreeCtrl::OnFolderChanged()
{
    if (isVisible())
        OnRefresh();
    else
        m_Stale = true;
}

void CRootFolderTreeCtrl::showEvent(QShowEvent* e)
{
    CFolderTreeCtrl::showEvent(e);
    // OnRefresh clears m_Stale through DisplayFolder, so showing the tree again without a new
    // change reads nothing.
    if (m_Stale)
        OnRefresh();
}

QIcon CRootFolderTreeCtrl::FolderIcon(bool open) const
{
    return QelIcon(open ? QStringLiteral("folder-open") : QStringLiteral("folder"));
}

QIcon CRootFolderTreeCtrl::FileIcon(const std::string& path) const
{
    // Lower case makes "A.QTP" count as a template as well; a file with any other suffix gets the
    // script icon.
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
    // Set before any item is added, because ShowsExpandButton depends on it. On a refresh path
    // refers to m_RootFolder itself, so that member must not be cleared before the assignment
    // below.
    m_ShowFiles = showFiles;
    m_RootFolder = path;
    QStandardItem* root = AddRoot(m_RootLabel, path, FolderIcon(false));
    // The placeholder child gives the root something to expand.
    AddDummy(root);
    expand(root->index());
    setUpdatesEnabled(true);
    SelectAsProgram(root);
    m_Stale = false;
    WatchFolders();
    return 1;
}

std::string CRootFolderTreeCtrl::CurrentFilePath() const
{
    const QStandardItem* item = CurrentItem();
    // An item with children is a folder, never a file to act on.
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
    // Taken before the question, so the file removed is the one the user was asked about, even if
    // the current item changes meanwhile.
    const std::string path = CurrentFilePath();
    if (path.empty())
        return;
    if (GetAppServices().AskYesNo(FormatString(question, path.c_str())) != kAnswerYes)
        return;
    // A file in use may stay; the tree is read again anyway.
    QFile::remove(QString::fromStdString(path));
    OnRefresh();
}
