#pragma once
#include <QObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

class QAbstractItemView;
class QTimer;

// The small window of a cell tip: lines of text inset by 2 pixels.
class CTipWindow : public QWidget {
  Q_OBJECT
public:
  CTipWindow();
  void SetText(const QString& text);
  const QString& Text() const { return m_Text; }

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  QString m_Text;
};

// Cell tips of several lines for a sheet: when the pointer has rested over a
// cell for the delay, the cell's tip text shows 18 pixels below the cursor.
class CMultiLineTooltipsPlugin : public QObject {
  Q_OBJECT
public:
  CMultiLineTooltipsPlugin(QAbstractItemView* view, int delayMs = 1500);
  ~CMultiLineTooltipsPlugin() override;

  // Watches one more view of the same sheet (the frozen rows).
  void Attach(QAbstractItemView* view);
  // Whether the cell under the pointer has a tip.
  bool HasTip() const;
  // Fills, sizes and places the tip for the cell at the viewport point.
  bool ShowTipAt(QAbstractItemView* view, const QPoint& viewportPos, const QPoint& globalCursor);
  void HideTip();
  bool IsTipVisible() const;
  CTipWindow* TipWindow() const { return m_Tip; }
  int Delay() const { return m_DelayMs; }

  // The tip's size for a text in a font.
  static QSize MeasureTipText(const QFont& font, const QString& text);
  static QFont TipFont();

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void OnTimer();

  QPointer<QAbstractItemView> m_View;
  QPointer<QAbstractItemView> m_HoverView;
  QPointer<CTipWindow> m_Tip;
  QTimer* m_Timer;
  int m_DelayMs;
  QPoint m_HoverPos;
  QPersistentModelIndex m_HoverIndex;
};
