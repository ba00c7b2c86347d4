#pragma once
#include "document/DocViews.h"

#include <QLabel>
#include <QPointer>

class CQelDoc;
class QMdiSubWindow;

// The data window of an open document until the variable summary arrives:
// the file's title and a short note. It is the document's first view, and
// closing it closes the document.
class CDataPlaceholderView : public QLabel, public IDocView, public IDocFrame {
public:
  explicit CDataPlaceholderView(CQelDoc* doc, QWidget* parent = nullptr);
  ~CDataPlaceholderView() override;

  CQelDoc* Document() const { return m_Doc; }

  DocViewKind GetViewKind() const override { return DocViewKind::FileSummary; }
  IDocFrame* GetFrame() override { return this; }
  void OnDocumentUpdate(int hint) override;
  void Activate() override;
  void Close() override;

private:
  QMdiSubWindow* Frame() const;
  CQelDoc* m_Doc;
};
