#pragma once
// The control panel: the "Properties" dock of the main frame with its six
// panes "Files", "Analyses", "Parameters", "Channels", "Templates" and
// "Scripts", one shown at a time. Each view remembers the pane that was
// selected while it was current; Ctrl+Tab, Ctrl+Page Up and Ctrl+Page Down
// inside the panel still switch the main frame's windows.

#include "widgets/PanelView.h"

#include <QDockWidget>
#include <QPointer>
#include <QToolBox>

class CControlGrid;
class CDirTreeCtrl;
class CElement;
class CMyTreeCtrlAn;
class CQelDoc;
class CScriptTreeCtrl;
class CTemplateTreeCtrl;

class CPanelBar : public QToolBox {
    Q_OBJECT

public:
    explicit CPanelBar(QWidget* parent = nullptr);
    void SetView(QWidget* view) { m_View = view; }
    QWidget* View() const { return m_View; }
    // Shows the pane and tells the attached view (every activation, also of
    // the pane already shown).
    void ActivatePane(int index);

private:
    void StorePaneIndex(int index);
    QPointer<QWidget> m_View;
    bool m_Activating = false;
};

class CShortcutListDockBar : public QDockWidget {
    Q_OBJECT

public:
    enum Pane { kFilesPane, kAnalysesPane, kParametersPane, kChannelsPane, kTemplatesPane, kScriptsPane, kPaneCount };

    explicit CShortcutListDockBar(QWidget* parent = nullptr);
    ~CShortcutListDockBar() override;

    // again: the view is shown again; a grid that shows the element for it
    // already keeps what the user changed and has not applied.
    void ShowParameters(CElement* element, QWidget* view, int reload, CQelDoc* doc, int pane, bool again = false);
    void OnViewClosed(QWidget* view);
    int GetActivePane() const;
    void SelectPane(int index);
    // The variable-selection bar takes the place of the "Channels" pane.
    void SetChannelsBar(QWidget* bar);

    CPanelBar* PanelBar() const { return m_PanelBar; }
    CDirTreeCtrl* DirTree() const { return m_DirTree; }
    CMyTreeCtrlAn* AnalysesTree() const { return m_AnalysesTree; }
    CControlGrid* ParGrid() const { return m_ParGrid; }
    CScriptTreeCtrl* ScriptTree() const { return m_ScriptTree; }
    CTemplateTreeCtrl* TemplateTree() const { return m_TemplateTree; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    CPanelBar* m_PanelBar;
    CScriptTreeCtrl* m_ScriptTree;
    CTemplateTreeCtrl* m_TemplateTree;
    CMyTreeCtrlAn* m_AnalysesTree;
    CDirTreeCtrl* m_DirTree;
    CControlGrid* m_ParGrid;
    QWidget* m_ChannelsBar;
};

// Ctrl+Tab, Ctrl+Page Up and Ctrl+Page Down with no other modifier: the keys
// that switch the main frame's windows from wherever the focus is.
bool IsWindowSwitchKey(const QKeyEvent* e);
// Posts the key unchanged to the main window; false without one.
bool PostKeyToMainWindow(const QKeyEvent* e);
