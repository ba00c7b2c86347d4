#pragma once
#include <QObject>
#include <QPointer>

class QLabel;
class QProgressBar;
class QStatusBar;

// Progress control in a status bar: a text and a bar that exist between
// Start and Remove.
class CStatusProgress : public QObject {
  Q_OBJECT
public:
  explicit CStatusProgress(QStatusBar* bar);
  ~CStatusProgress() override;

  void Start(const QString& text, int min, int max);
  void SetPos(int pos);
  void Remove();
  bool IsActive() const { return m_Active; }
  int Pos() const;
  int Minimum() const;
  int Maximum() const;
  QString Text() const;

private:
  QPointer<QStatusBar> m_Bar;
  QLabel* m_Label = nullptr;
  QProgressBar* m_Progress = nullptr;
  bool m_Active = false;
};
