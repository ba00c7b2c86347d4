#include "app/ScriptTreeCtrl.h"

#include "app/AppDialogs.h"
#include "app/QelApp.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMenu>
#include <QTimer>

namespace {
// Folders below the scripts folder that are watched, at most.
constexpr int kMaxWatchedFolders = 256;
constexpr int kSettleMs = 200;
} // namespace

CScriptTreeCtrl::CScriptTreeCtrl(QWidget* parent)
    : CRootFolderTreeCtrl(QStringLiteral("Scripts"), parent), m_Watcher(new QFileSystemWatcher(this)),
      m_Settle(new QTimer(this))
{
    setObjectName(QStringLiteral("ScriptsTree"));
    m_Settle->setSingleShot(true);
    m_Settle->setInterval(kSettleMs);
    connect(m_Watcher, &QFileSystemWatcher::directoryChanged, m_Settle, qOverload<>(&QTimer::start));
    connect(m_Settle, &QTimer::timeout, this, &CScriptTreeCtrl::OnFolderChanged);
}

void CScriptTreeCtrl::OnRefresh()
{
    CRootFolderTreeCtrl::OnRefresh();
}

void CScriptTreeCtrl::OnFolderDisplayed()
{
    m_Stale = false;
    WatchFolders();
}

void CScriptTreeCtrl::WatchFolders()
{
    if (const QStringList watched = m_Watcher->directories(); !watched.isEmpty())
        m_Watcher->removePaths(watched);
    if (RootFolder().empty())
        return;
    const QString root = QDir::cleanPath(QString::fromStdString(RootFolder()));
    if (!QFileInfo(root).isDir()) {
        // Not made yet: the nearest folder above it that is there says when it is.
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
    QStringList folders{root};
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext() && folders.size() < kMaxWatchedFolders)
        folders << it.next();
    m_Watcher->addPaths(folders);
}

void CScriptTreeCtrl::OnFolderChanged()
{
    if (isVisible())
        OnRefresh();
    else
        m_Stale = true;
}

void CScriptTreeCtrl::showEvent(QShowEvent* e)
{
    CRootFolderTreeCtrl::showEvent(e);
    // A change seen while the pane was hidden is read now.
    if (m_Stale)
        OnRefresh();
}

void CScriptTreeCtrl::StartCurrentScript(int mode)
{
    const std::string path = CurrentFilePath();
    CQelApp* app = CQelApp::Get();
    if (!path.empty() && app)
        app->StartScriptEditor(path, mode);
}

void CScriptTreeCtrl::OnOpenItem(QStandardItem* item)
{
    CQelApp* app = CQelApp::Get();
    if (item && item == CurrentItem() && app)
        StartCurrentScript(app->m_Options.m_RunImmed);
}

void CScriptTreeCtrl::DeleteScript() { DeleteCurrentFile("Are you sure you want to delete the script '%s'?"); }

void CScriptTreeCtrl::OnOptions()
{
    if (CQelApp* app = CQelApp::Get())
        RunScriptOptions(*app, "Script View Options", this);
}

void CScriptTreeCtrl::ShowContextMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("Run Script in Velmora Script Editor")), &QAction::triggered, this,
            [this] { StartCurrentScript(2); });
    connect(menu.addAction(QStringLiteral("Open Script in Velmora Script Editor")), &QAction::triggered, this,
            [this] { StartCurrentScript(0); });
    connect(menu.addAction(QStringLiteral("Run Script without Opening Velmora Script Editor")), &QAction::triggered,
            this, [this] { StartCurrentScript(1); });
    connect(menu.addAction(QStringLiteral("Delete Script")), &QAction::triggered, this, &CScriptTreeCtrl::DeleteScript);
    connect(menu.addAction(QStringLiteral("Refresh\tF5")), &QAction::triggered, this, [this] { OnRefresh(); });
    connect(menu.addAction(QStringLiteral("Options...")), &QAction::triggered, this, &CScriptTreeCtrl::OnOptions);
    menu.exec(globalPos);
}
