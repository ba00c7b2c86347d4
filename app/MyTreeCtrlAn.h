#pragma once
// The "Analyses" pane: the analysis types under "All Analyses"; a double
// click or Enter starts a new analysis of that type for the active document.

#include <QStandardItemModel>
#include <QTreeView>

class CMyTreeCtrlAn : public QTreeView {
    Q_OBJECT

public:
    explicit CMyTreeCtrlAn(QWidget* parent = nullptr);

    // Mode 0 lists the analyses; any other mode leaves the tree empty.
    void Fill(int mode);
    QStandardItemModel* Model() const { return m_Model; }
    QStandardItem* RootItem() const { return m_Root; }
    // The item's analysis type, or -1 for the root and for nothing.
    int AnalysisTypeOf(const QStandardItem* item) const;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override {}
    bool viewportEvent(QEvent* e) override;

private:
    void StartAnalysis();

    QStandardItemModel* m_Model;
    QStandardItem* m_Root = nullptr;
    int m_Mode = 0;
};
