/*
 * Builds the dock with its six panes and keeps each view informed of the pane shown while it is
 * attached. The constructor creates the panes and adds them in the order of the Pane enum, so an
 * enum value is also the toolbox index. ShowParameters fills the grid, attaches the view and then
 * activates the pane; StorePaneIndex passes the result to that view. A filter on the whole
 * application, in place from the end of the constructor until the destructor, hands the
 * window-switching keys to the main window.
 */
#include "app/ControlPanel.h"

#include "app/ControlGrid.h"
#include "app/DirTreeCtrl.h"
#include "app/MainFrame.h"
#include "app/MyTreeCtrlAn.h"
#include "app/QelApp.h"
#include "app/ScriptTreeCtrl.h"
#include "app/TemplateTreeCtrl.h"
#include "platform/Options.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

bool IsWindowSwitchKey(const QKeyEvent* e)
{
    // Bits such as the keypad flag are masked out first, so they do not spoil the comparison.
    // Ctrl+Shift+Tab keeps two bits, compares unequal to Ctrl alone and is not taken.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    return mods == Qt::ControlModifier &&
           (e->key() == Qt::Key_Tab || e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown);
}

bool PostKeyToMainWindow(const QKeyEvent* e)
{
    CQelApp* app = CQelApp::Get();
    QWidget* main = app ? app->MainFrame() : nullptr;
    if (!main)
        return false;
    // The event queue deletes what is posted to it, so it gets a copy on the heap; the received
    // event still belongs to its sender.
    QCoreApplication::postEvent(main, new QKeyEvent(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(),
                                                    static_cast<ushort>(e->count())));
    return true;
}

// ---- CPanelBar

CPanelBar::CPanelBar(QWidget* parent) : QToolBox(parent)
{
    setObjectName(QStringLiteral("PanelBar"));
    setFrameShape(QFrame::StyledPanel);
    // Catches the user's own clicks on a pane title. ActivatePane raises m_Activating to silence
    // this handler, because it stores the index itself.
    connect(this, &QToolBox::currentChanged, this, [this](int index) {
        if (!m_Activating)
            StorePaneIndex(index);
    });
}

void CPanelBar::ActivatePane(int index)
{
    m_Activating = true;
    setCurrentIndex(index);
    m_Activating = false;
    // The toolbox emits nothing when the pane is already shown, so the store cannot be left to the
    // signal. Reading the index back stores the pane really shown, even if the toolbox ignored the
    // request.
    StorePaneIndex(currentIndex());
}

void CPanelBar::StorePaneIndex(int index)
{
    CQelApp* app = CQelApp::Get();
    // A view whose document was closed is forgotten, not told.
    if (m_View && (!app || !app->IsValidView(m_View)))
        m_View = nullptr;
    // The cast gives null both for no view and for a view without IPanelView; neither is told
    // anything.
    if (auto* view = dynamic_cast<IPanelView*>(m_View.data()))
        view->SetPanelIndex(index);
}

// ---- CShortcutListDockBar

CShortcutListDockBar::CShortcutListDockBar(QWidget* parent) : QDockWidget(QStringLiteral("Properties"), parent)
{
    setObjectName(QStringLiteral("Properties"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    m_PanelBar = new CPanelBar(this);
    CQelApp* app = CQelApp::Get();
    if (app)
        app->m_pControlPanel = this;

    m_DirTree = new CDirTreeCtrl(m_PanelBar);
    if (app) {
        m_DirTree->SetFilterActive(app->m_Options.m_ShowOnlyRegisteredExtensions != 0);
        m_DirTree->SetExtensions(app->RegisteredExtensions());
        app->m_pDirTree = m_DirTree;
    }
    m_DirTree->Initialize();

    m_AnalysesTree = new CMyTreeCtrlAn(m_PanelBar);
    m_AnalysesTree->Fill(0);

    m_ParGrid = new CControlGrid(m_PanelBar);
    m_ParGrid->Initialize();
    m_ParGrid->m_pControlPanel = this;
    if (app)
        app->m_pParGrid = m_ParGrid;

    // The variable-selection bar comes in its place when it is built.
    auto* channels = new QLabel(m_PanelBar);
    channels->setObjectName(QStringLiteral("Channels"));
    channels->setAlignment(Qt::AlignCenter);
    channels->setEnabled(false);
    m_ChannelsBar = channels;

    m_ScriptTree = new CScriptTreeCtrl(m_PanelBar);
    m_ScriptTree->SetExtensions({".qsc"});
    m_ScriptTree->DisplayFolder(GetCoreOptions().m_ScriptDir, true);
    if (app)
        app->m_pScriptTree = m_ScriptTree;

    m_TemplateTree = new CTemplateTreeCtrl(m_PanelBar);
    m_TemplateTree->SetExtensions({".qtp", ".3dt", ".3da"});
    m_TemplateTree->DisplayFolder(GetCoreOptions().m_TemplateDir, true);
    if (app)
        app->m_pTemplateTree = m_TemplateTree;

    m_PanelBar->addItem(m_DirTree, QStringLiteral("Files"));
    m_PanelBar->addItem(m_AnalysesTree, QStringLiteral("Analyses"));
    m_PanelBar->addItem(m_ParGrid, QStringLiteral("Parameters"));
    m_PanelBar->addItem(m_ChannelsBar, QStringLiteral("Channels"));
    m_PanelBar->addItem(m_TemplateTree, QStringLiteral("Templates"));
    m_PanelBar->addItem(m_ScriptTree, QStringLiteral("Scripts"));
    // No view is attached yet, so this first activation selects the pane without storing it
    // anywhere.
    m_PanelBar->ActivatePane(kFilesPane);
    setWidget(m_PanelBar);

    // Keys are delivered to the focused child, not to the dock, so the filter has to sit on the
    // application.
    qApp->installEventFilter(this);
}

CShortcutListDockBar::~CShortcutListDockBar() { qApp->removeEventFilter(this); }

void CShortcutListDockBar::SetChannelsBar(QWidget* bar)
{
    if (!bar || bar == m_ChannelsBar)
        return;
    // Read before the removal, which moves the selection when the removed pane is the current one.
    const bool shown = m_PanelBar->currentIndex() == kChannelsPane;
    QWidget* old = m_ChannelsBar;
    m_PanelBar->removeItem(kChannelsPane);
    m_PanelBar->insertItem(kChannelsPane, bar, QStringLiteral("Channels"));
    m_ChannelsBar = bar;
    // removeItem takes the widget out of the toolbox but does not delete it.
    old->deleteLater();
    if (shown)
        m_PanelBar->setCurrentIndex(kChannelsPane);
}

void CShortcutListDockBar::ShowParameters(CElement* element, QWidget* view, int reload, CQelDoc* doc, int pane,
                                          bool again)
{
    if (again && m_ParGrid->Shows(element, view))
        m_ParGrid->RefreshValues(element, view);
    else
        m_ParGrid->LoadParameters(element, view, reload, doc);
    // The view must be attached before the pane is activated, or the index would be stored in the
    // previous view. A pane of -1 leaves the selection as it is.
    m_PanelBar->SetView(view);
    if (pane >= 0 && pane < m_PanelBar->count())
        m_PanelBar->ActivatePane(pane);
}

void CShortcutListDockBar::OnViewClosed(QWidget* view)
{
    if (view && view == m_PanelBar->View())
        m_PanelBar->SetView(nullptr);
}

int CShortcutListDockBar::GetActivePane() const { return m_PanelBar->currentIndex(); }

void CShortcutListDockBar::SelectPane(int index)
{
    if (index >= 0 && index < m_PanelBar->count())
        m_PanelBar->ActivatePane(index);
}

bool CShortcutListDockBar::eventFilter(QObject* watched, QEvent* e)
{
    // The posted copy goes to the main window, which is not inside the dock, so it is not caught
    // here a second time. Without a main window the key takes its normal way.
    if (e->type() == QEvent::KeyPress && watched->isWidgetType() && isAncestorOf(static_cast<QWidget*>(watched))) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (IsWindowSwitchKey(key) && PostKeyToMainWindow(key))
            return true;
    }
    return QDockWidget::eventFilter(watched, e);
}
