#pragma once
// The graph window: one analysis block on a printed page, drawn at the zoom
// scale, recalculated when it is painted after a change.
#include "app/CommandTarget.h"
#include "block/BlockView.h"
#include "document/DocViews.h"
#include "graphics/GraphicsHost.h"

#include <QAbstractScrollArea>

#include <memory>
#include <string>

class CBlock;
class CPage;
class CPar;
class CQelDoc;
class QMdiSubWindow;
class QPainter;

class CQelView : public QAbstractScrollArea,
                 public IBlockView,
                 public IDocView,
                 public IDocFrame,
                 public IPageView,
                 public ICommandTarget {
public:
  // A window of the analysis type for doc, its block made from the type's
  // default template or defaults.
  CQelView(CQelDoc* doc, int analysisType, QWidget* parent = nullptr);
  ~CQelView() override;

  CQelDoc* Document() const { return m_Doc; }
  CPage* Page() const { return m_Page.get(); }
  CBlock* Block() const { return m_Block; }

  // Zoom: pixels per inch of the page on screen.
  double GetScale() const { return m_Scale; }
  void SetScale(double pixelsPerInch);
  bool CanZoomIn() const { return m_Scale < kMaxScale; }
  bool CanZoomOut() const { return m_Scale > kMinScale; }
  void ZoomIn();
  void ZoomOut();
  // Page size in pixels at the current scale (the scroll range).
  QSize PagePixelSize() const;

  // The whole page at the painter's device resolution; screen scale and
  // scroll are what they were afterwards.
  void RenderPage(QPainter& painter, double dpi, bool printing);
  // PDF of the page at 600 dpi; false when the file cannot be written.
  bool PrintToPdf(const std::string& path);

  // IAnalysisView, IBlockView
  int GetVarCount() const override;
  CPar* GetVarAt(int index) const override;
  bool IsValidView() const override;
  IDocView* GetDocView() override { return this; }
  void SetDrawingSize(int width, int height) override;
  void ApplyBlock(CBlock& block) override;
  void SetStatusText(const std::string& text) override;
  void SetPointReadout(double x, double y, const std::string& label) override;
  bool DrawsAllCells() const override { return m_DrawAll; }

  // IDocView, IDocFrame
  DocViewKind GetViewKind() const override { return DocViewKind::Graph; }
  IDocFrame* GetFrame() override { return this; }
  void OnDocumentUpdate(int hint) override;
  void Activate() override;
  void Close() override;

  // Tool-bar commands: zooms, and printing to a PDF file.
  static constexpr int kZoomInCommand = 32771;
  static constexpr int kZoomOutCommand = 32773;
  bool IsCommandEnabled(int id) const override;
  void OnCommand(int id) override;

  // IPageView
  std::string ExpandFileToken(const std::string& token) override;

  static constexpr double kZoomStep = 1.25;
  static constexpr double kMaxScale = 1500.0;
  static constexpr double kMinScale = 20.0;

protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  void UpdateScrollSizes();
  void UpdateTitle();
  QMdiSubWindow* SubWindow() const;

  CQelDoc* m_Doc;
  std::unique_ptr<CPage> m_Page;
  CBlock* m_Block = nullptr; // owned by the page
  double m_Scale = 96.0;
  bool m_DrawAll = false;
  bool m_Drawing = false;
  std::pair<int, int> m_CellSize{0, 0};
};
