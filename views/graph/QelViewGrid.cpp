// CQelView: what the control panel and its parameter grid ask of the window.
#include "views/graph/QelView.h"

#include "widgets/AppShell.h"
#include "block/Block.h"
#include "document/QelDoc.h"
#include "graphics/Parent.h"

#include <QKeyEvent>
#include <QPointer>

#include <algorithm>

IDocData* CQelView::GetGridDocument() {
  IAppShell* shell = m_Shell;
  return shell && shell->IsValidDocument(m_Doc) ? m_Doc : nullptr;
}

void CQelView::InvalidateView() {
  // An apply changes the set-up; the next paint recalculates when the block
  // asked for it and draws the new layout in any case.
  UpdateScrollSizes();
  InvalidateAll();
}

void CQelView::CutSelectedElement() {
  // The block does not change while a computation pumps events.
  if (IAppShell* shell = m_Shell; shell && shell->HoldWhileBusy([self = QPointer<CQelView>(this)] {
        if (self)
          self->CutSelectedElement();
      }))
    return;
  CElement* element = m_Selected;
  auto* container = dynamic_cast<CParent*>(m_Container);
  // A graph draws through its axes: they stay with it.
  if (!element || !container || element->GetKind() == KIND_XAXIS || element->GetKind() == KIND_YAXIS)
    return;
  const auto& children = container->m_Children;
  // Only a child leaves; the container itself (or anything else) stays.
  if (std::find(children.begin(), children.end(), element) == children.end()) {
    m_Selected = nullptr;
    InvalidateAll();
    return;
  }
  if (m_Container == m_Block)
    m_Block->SaveUndoSnapshot(0);
  container->RemoveChild(element);
  m_CutElements.emplace_back(element);
  m_Selected = nullptr;
  if (IAppShell* shell = m_Shell)
    shell->ShowParameters(m_Container, this, nullptr, ParameterPane());
  InvalidateAll();
}

