/*
 * Builds a two-level tree, a root with one child per named analysis type, and starts the chosen
 * analysis through the application services. Fill stores each type number in its item; a double
 * click or a released Enter key leads to StartAnalysis, which reads the number back from the
 * current item.
 */
#include "app/MyTreeCtrlAn.h"

#include "analyses/AnalysisTypes.h"
#include "widgets/Icons.h"
#include "platform/AppServices.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

namespace {

constexpr int kTypeRole = Qt::UserRole + 1;

} // namespace

CMyTreeCtrlAn::CMyTreeCtrlAn(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("AnalysesTree"));
    m_Model = new QStandardItemModel(this);
    setModel(m_Model);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& i) { m_Model->itemFromIndex(i)->setIcon(QelIcon(QStringLiteral("folder-open"))); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& i) { m_Model->itemFromIndex(i)->setIcon(QelIcon(QStringLiteral("folder"))); });
}

void CMyTreeCtrlAn::Fill(int mode)
{
    m_Mode = mode;
    // clear() deletes the items, the root among them, so m_Root is reset before the early return
    // for other modes.
    m_Model->clear();
    m_Root = nullptr;
    if (mode != 0)
        return;
    m_Root = new QStandardItem(QelIcon(QStringLiteral("folder")), QStringLiteral("All Analyses"));
    m_Root->setData(-1, kTypeRole);
    const QIcon item = QelIcon(QStringLiteral("analysis"));
    for (int type = 0; type < kAnalysisTypeCount; ++type) {
        // Types without a tree name are left out, so a row number need not equal the type number;
        // the type is kept in the item's data.
        const char* name = GetAnalysisTypeInfo(type)->m_TreeName;
        if (!name)
            continue;
        auto* analysis = new QStandardItem(item, QString::fromLatin1(name));
        analysis->setData(type, kTypeRole);
        m_Root->appendRow(analysis);
    }
    m_Model->appendRow(m_Root);
    // An item has a valid index once it is in the model, so this follows appendRow. Expanding also
    // switches the icon to the open folder.
    expand(m_Root->index());
}

int CMyTreeCtrlAn::AnalysisTypeOf(const QStandardItem* item) const
{
    // The root's parent() is null. With m_Root null too, the comparison alone would accept a
    // top-level item, hence the last test.
    if (!item || item->parent() != m_Root || !m_Root)
        return -1;
    return item->data(kTypeRole).toInt();
}

void CMyTreeCtrlAn::StartAnalysis()
{
    const int type = AnalysisTypeOf(m_Model->itemFromIndex(currentIndex()));
    if (m_Mode == 0 && type >= 0)
        GetAppServices().SelectAnalysis(nullptr, type);
}

void CMyTreeCtrlAn::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QModelIndex at = indexAt(e->position().toPoint());
    if (at.isValid())
        setCurrentIndex(at);
    StartAnalysis();
    QTreeView::mouseDoubleClickEvent(e);
}

void CMyTreeCtrlAn::keyReleaseEvent(QKeyEvent* e)
{
    QTreeView::keyReleaseEvent(e);
    // Holding the key down produces auto-repeat releases; skipping them gives one analysis per key
    // press.
    if (!e->isAutoRepeat() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter))
        StartAnalysis();
}

bool CMyTreeCtrlAn::viewportEvent(QEvent* e)
{
    // No tool tips over the names.
    if (e->type() == QEvent::ToolTip)
        return true;
    return QTreeView::viewportEvent(e);
}
