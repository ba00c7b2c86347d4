#pragma once
// A small popup in the tooltip colours that shows lines of text near the
// mouse after it has rested, and hides itself after a while, on any key, a
// mouse button or when the mouse moves over it.
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class TFXDataTip : public QWidget {
  Q_OBJECT
public:
  static constexpr int kShowDelay = 600;
  static constexpr int kHideDelay = 6000;

  explicit TFXDataTip(QWidget* owner);
  ~TFXDataTip() override;

  void Hide();
  void ClearLines();
  void AddLine(const QString& text);
  const QStringList& Lines() const { return m_Lines; }
  // Requests the tip at a point of the owner (client coordinates).
  void ShowAt(const QPoint& ownerPoint);
  void SetEnabled(bool enabled) { m_Enabled = enabled; }
  bool IsEnabled() const { return m_Enabled; }
  void SetTolerance(int x, int y) { m_Tolerance = QPoint(x, y); }
  bool IsShowPending() const { return m_ShowTimer.isActive(); }
  // The delay ended: shows the tip when the cursor stayed put.
  void OnShowTimer();
  static TFXDataTip* Current() { return s_Current; }
  // Where the cursor is taken from; tests replace it.
  static QPoint (*s_CursorPos)();

protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  QPointer<QWidget> m_Owner;
  QStringList m_Lines;
  QPoint m_TipPos;
  QPoint m_CursorPos;
  QPoint m_Tolerance{2, 2};
  bool m_Enabled = false;
  QTimer m_ShowTimer;
  QTimer m_HideTimer;
  static TFXDataTip* s_Current;
  static int s_Count;
};
