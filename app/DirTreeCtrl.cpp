/*
 * Shows drives, folders and files as a tree and keeps the open part of it in step with the disk.
 * DisplayTree rebuilds the roots, then SetSelPath opens folders level by level down to a path;
 * Initialize and Refresh run the two in that order. Folders that open go on a file system watcher,
 * whose signals gather in m_Changed until a timer runs out, and then the open folders named there
 * are read again. Selections are passed on to the file information grid, and files to open are
 * passed to the application.
 */
#include "app/DirTreeCtrl.h"

#include "app/DirGrid.h"
#include "app/AppDialogs.h"
#include "app/QelApp.h"
#include "platform/AppServices.h"
#include "platform/FolderListing.h"

#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMenu>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {
// Open folders watched at most.
constexpr int kMaxWatchedFolders = 256;
constexpr int kSettleMs = 200;

// Tree paths and watcher paths are compared as strings, so both need the same form: "/data/" and
// "/data//" become "/data".
QString CleanFolder(const std::string& path) { return QDir::cleanPath(QString::fromStdString(path)); }
} // namespace

CDirTreeCtrl::CDirTreeCtrl(QWidget* parent)
    : CFolderTreeCtrl(parent), m_Watcher(new QFileSystemWatcher(this)), m_Settle(new QTimer(this))
{
    setObjectName(QStringLiteral("FileTree"));
    m_Settle->setSingleShot(true);
    m_Settle->setInterval(kSettleMs);
    // Connected after the base's own handlers: the folder is read first.
    connect(this, &QTreeView::expanded, this, &CDirTreeCtrl::WatchOpened);
    // Dropping the watch of a closed folder also frees its place under kMaxWatchedFolders.
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (QStandardItem* item = ItemAt(index))
            ForgetWatched(CleanFolder(GetFullPath(item)));
    });
    connect(m_Watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
        m_Changed.insert(QDir::cleanPath(path));
        // Starting a running timer begins its 200 ms anew, so signals at 0, 100 and 150 ms lead to
        // one reading at about 350 ms.
        m_Settle->start();
    });
    connect(m_Settle, &QTimer::timeout, this, &CDirTreeCtrl::OnFoldersChanged);
}

void CDirTreeCtrl::WatchOpened(const QModelIndex& index)
{
    QStandardItem* item = ItemAt(index);
    // Past the limit a folder still opens but goes unwatched, so later changes in it show only
    // once it is read again, for instance by a refresh.
    if (!item || m_Watcher->directories().size() >= kMaxWatchedFolders)
        return;
    const QString path = CleanFolder(GetFullPath(item));
    if (!path.isEmpty() && !m_Watcher->directories().contains(path))
        m_Watcher->addPath(path);
}

void CDirTreeCtrl::ForgetWatched(const QString& path)
{
    // The folder and every folder below it, which closed with it.
    const QString below = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    // Comparing with the slash added keeps neighbours apart: for "/data", "/data/run1" goes and
    // "/database" stays. The root "/" already ends in one, and a second would match nothing.
    QStringList gone;
    for (const QString& watched : m_Watcher->directories())
        if (watched == path || watched.startsWith(below))
            gone << watched;
    if (!gone.isEmpty())
        m_Watcher->removePaths(gone);
}

// Walks depth first, a parent before what lies below it; a null item stands for the top level of
// the model. Closed folders are not entered.
void CDirTreeCtrl::ForEachOpenItem(QStandardItem* item, const std::function<void(QStandardItem*)>& visit)
{
    const int n = item ? item->rowCount() : m_Model->rowCount();
    // The open children are gathered before visit runs, so the index loop does not depend on what
    // visit does to the rows. The pointers must stay valid, though: visit must not delete the item
    // it is given or one still waiting here.
    std::vector<QStandardItem*> open;
    for (int i = 0; i < n; ++i) {
        QStandardItem* child = item ? item->child(i) : m_Model->item(i);
        if (child && Kind(child) != KindDummy && Kind(child) != KindFile && isExpanded(child->index()))
            open.push_back(child);
    }
    for (QStandardItem* child : open) {
        visit(child);
        ForEachOpenItem(child, visit);
    }
}

void CDirTreeCtrl::OnFoldersChanged()
{
    // Leaving an empty set behind makes changes signalled from here on part of the next round.
    const QSet<QString> changed = std::exchange(m_Changed, {});
    std::vector<QStandardItem*> stale;
    // Matches are only noted during the walk and read afterwards, because reading may remove items
    // the walk still holds. A folder closed since its signal is not met and is passed over.
    ForEachOpenItem(nullptr, [&](QStandardItem* item) {
        if (changed.contains(CleanFolder(GetFullPath(item))))
            stale.push_back(item);
    });
    // Deepest first: a folder read again may take an open one below it away.
    std::reverse(stale.begin(), stale.end());
    // With "/a", "/a/b" and "/a/b/c" all changed, the reversed list runs from c up to a, so no
    // pointer is used after a folder above it was read.
    for (QStandardItem* item : stale)
        SyncPath(item, GetFullPath(item), [this](const std::string& path) { ForgetWatched(CleanFolder(path)); });
}

void CDirTreeCtrl::Initialize()
{
    setUpdatesEnabled(false);
    DisplayTree({}, true);
    setUpdatesEnabled(true);
    CQelApp* app = CQelApp::Get();
    // When that folder does not exist, SetSelPath returns 0 and selects nothing, which leaves just
    // the roots.
    SetSelPath(app ? app->m_Options.m_LastDataDir : QDir::homePath().toStdString(), true);
}

void CDirTreeCtrl::SetExtensions(const std::vector<std::string>& extensions)
{
    SetFilter(extensions);
    // Copied from m_Filter and not from the argument, so that m_Extensions holds the list in the
    // form SetFilter left it.
    m_Extensions = m_Filter;
    SetFilterActive(m_FilterActive);
}

void CDirTreeCtrl::SetFilterActive(bool active)
{
    m_FilterActive = active;
    // An inactive filter is an empty m_Filter, while m_Extensions keeps the list for switching it
    // on again. Rows already in the tree stay until their folders are read again.
    m_Filter = active ? m_Extensions : std::vector<std::string>();
}

void CDirTreeCtrl::SetFilterAndRefresh(const std::vector<std::string>& extensions)
{
    SetExtensions(extensions);
    // Ends at the last data folder, unlike Refresh, which keeps to the current selection where it
    // can.
    Initialize();
}

QIcon CDirTreeCtrl::FolderIcon(bool) const { return m_Icons.icon(QFileIconProvider::Folder); }

QIcon CDirTreeCtrl::FileIcon(const std::string& path) const
{
    return m_Icons.icon(QFileInfo(QString::fromStdString(path)));
}

int CDirTreeCtrl::DisplayTree(const std::string& root, bool showFiles)
{
    if (const QStringList watched = m_Watcher->directories(); !watched.isEmpty())
        m_Watcher->removePaths(watched);
    // Changes noted for the old tree no longer matter. A timer still running then finds an empty
    // set and reads nothing.
    m_Changed.clear();
    ClearTree();
    m_ShowFiles = showFiles;
    if (root.empty()) {
        m_RootPath.clear();
        DisplayDrives();
    } else {
        m_RootPath = root;
        QStandardItem* item = AddRoot(QString::fromStdString(root), root, FolderIcon(false));
        DisplayPath(item, root);
    }
    return 1;
}

void CDirTreeCtrl::DisplayDrives()
{
    // In place of drive letters: the whole tree, the home folder, then the
    // other mounted volumes.
    struct Root {
        std::string path;
        QString label;
    };
    std::vector<Root> roots;
    auto add = [&roots](const std::string& path, const QString& label) {
        // The first entry for a path wins: the volume mounted at "/" is skipped because "File
        // System (/)" is already listed, and so is a volume mounted at the home folder.
        if (path.empty() || std::any_of(roots.begin(), roots.end(), [&](const Root& r) { return r.path == path; }))
            return;
        roots.push_back({path, label});
    };
    add("/", QStringLiteral("File System (/)"));
    const QString home = QDir::homePath();
    add(home.toStdString(), QStringLiteral("Home (%1)").arg(home));
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString path = volume.rootPath();
        const QString name = volume.name();
        add(path.toStdString(), name.isEmpty() ? QStringLiteral("(%1)").arg(path) : QStringLiteral("%1 (%2)").arg(name, path));
    }
    for (const Root& r : roots) {
        QStandardItem* item = AddRoot(r.label, r.path, m_Icons.icon(r.path == "/" ? QFileIconProvider::Drive
                                                                                  : QFileIconProvider::Folder));
        // The dummy child makes the root expandable without reading its folder yet.
        AddDummy(item);
    }
}

QStandardItem* CDirTreeCtrl::RootOf(const std::string& path) const
{
    QStandardItem* best = nullptr;
    size_t bestLength = 0;
    for (int i = 0; i < m_Model->rowCount(); ++i) {
        QStandardItem* root = m_Model->item(i);
        std::string rootPath = root->data(kPathRole).toString().toStdString();
        if (rootPath.size() > 1 && rootPath.back() == '/')
            rootPath.pop_back();
        // The added slash makes root "/mnt/a" hold "/mnt/a/x" but not "/mnt/ab". The root "/" is
        // tested on its own, as adding a slash would give "//".
        const bool inside = rootPath == "/" ? !path.empty() && path[0] == '/'
                                            : path == rootPath || path.rfind(rootPath + "/", 0) == 0;
        // The longest match wins: for "/home/u/x" the root "/home/u" (7 characters) beats "/" (1).
        if (inside && (!best || rootPath.size() > bestLength)) {
            best = root;
            bestLength = rootPath.size();
        }
    }
    return best;
}

int CDirTreeCtrl::SetSelPath(const std::string& path, bool expandLast)
{
    QStandardItem* root = RootOf(path);
    if (!root || !QFileInfo::exists(QString::fromStdString(path)))
        return 0;
    std::string rootPath = root->data(kPathRole).toString().toStdString();
    // With root "/home/u", the path "/home/u/data/x" leaves "/data/x", cut into "data" and "x".
    // Empty pieces are dropped, so leading, doubled and trailing slashes do not matter. A path
    // equal to the root gives no parts, and the root itself is selected.
    std::string rest = path.substr(std::min(path.size(), rootPath.size()));
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t slash = rest.find('/', start);
        if (slash == std::string::npos)
            slash = rest.size();
        if (slash > start)
            parts.push_back(rest.substr(start, slash - start));
        start = slash + 1;
    }

    setUpdatesEnabled(false);
    QStandardItem* item = root;
    bool found = true;
    for (const std::string& part : parts) {
        // Each folder is opened before its children are looked up. If a part is missing, for
        // instance a file the filter keeps out, the folders opened so far stay open.
        Reopen(item);
        QStandardItem* child = FindChild(item, part);
        if (!child) {
            found = false;
            break;
        }
        item = child;
    }
    if (found && expandLast && Kind(item) != KindFile)
        Reopen(item);
    // Comes before the return for a missing part, or the tree would stay frozen after a failed
    // search.
    setUpdatesEnabled(true);
    if (!found)
        return 0;
    SelectAsProgram(item);
    return 1;
}

void CDirTreeCtrl::Refresh()
{
    CWaitCursor wait;
    CQelApp* app = CQelApp::Get();
    std::string target = app ? app->m_Options.m_LastDataDir : QDir::homePath().toStdString();
    bool expand = true;
    // The target is worked out before DisplayTree destroys the items. A current folder is selected
    // again, open or closed as it was; for a file "/data/x.nex" the target is "/data", opened. If
    // the item is gone from the disk, the last data folder stands.
    if (QStandardItem* item = CurrentItem(); item && Kind(item) != KindDummy) {
        const std::string path = GetFullPath(item);
        const QFileInfo info(QString::fromStdString(path));
        if (info.exists()) {
            if (info.isDir()) {
                target = path;
                expand = isExpanded(item->index());
            } else {
                target = info.path().toStdString();
            }
        }
    }
    setUpdatesEnabled(false);
    DisplayTree({}, true);
    setUpdatesEnabled(true);
    SetSelPath(target, expand);
}

void CDirTreeCtrl::OnSelectionChanged(QStandardItem* item, bool byUser)
{
    std::string path = GetFullPath(item);
    std::string name = Label(item);
    const QFileInfo info(QString::fromStdString(path));
    // Folders and vanished files count as no file: the empty path makes ShowFileInfo clear the
    // grid, even when the program made the selection.
    if (path.empty() || !info.exists() || info.isDir()) {
        path.clear();
        name.clear();
    }
    CQelApp* app = CQelApp::Get();
    CDirGrid* grid = app ? app->m_pDirGrid : nullptr;
    if (!grid)
        return;
    // A selection the program makes (a refresh) does not read the file again.
    if (byUser || path.empty())
        grid->ShowFileInfo(path, name);
    // Choosing a file asks for its information: the bar comes into view.
    if (byUser && !path.empty())
        if (auto* bar = qobject_cast<QDockWidget*>(grid->parentWidget()); bar && bar->isHidden())
            bar->show();
}

void CDirTreeCtrl::OpenSelectedFile()
{
    const std::string path = GetFullPath(CurrentItem());
    const QFileInfo info(QString::fromStdString(path));
    if (path.empty() || !info.exists() || info.isDir())
        return;
    // The path is captured by copy, so the action does not depend on the tree item still being
    // there when it runs.
    if (CQelApp* app = CQelApp::Get())
        app->RunOrHold([app, path] { app->OpenDocumentFile(path); });
}

void CDirTreeCtrl::OnOpenItem(QStandardItem* item)
{
    // OpenSelectedFile works on the current item and not on an argument, so any other item is
    // ignored here.
    if (item && item == CurrentItem())
        OpenSelectedFile();
}

void CDirTreeCtrl::ShowContextMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    if (Kind(CurrentItem()) == KindFile)
        connect(menu.addAction(QStringLiteral("Open Selected File")), &QAction::triggered, this,
                &CDirTreeCtrl::OpenSelectedFile);
    // Qt shows the text after the tab in the shortcut column; it does not bind the key.
    connect(menu.addAction(QStringLiteral("Refresh\tF5")), &QAction::triggered, this, &CDirTreeCtrl::Refresh);
    connect(menu.addAction(QStringLiteral("Properties...")), &QAction::triggered, this, &CDirTreeCtrl::OnProperties);
    menu.exec(globalPos);
}

void CDirTreeCtrl::OnProperties()
{
    if (CQelApp* app = CQelApp::Get())
        RunFileExtensions(*app, this);
}
