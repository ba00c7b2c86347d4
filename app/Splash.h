#pragma once
#include <QImage>
#include <QStringList>
#include <QWidget>

class CCommandLineInfoEx;

// Splash window shown while the program starts: a picture and a few text
// lines that the start-up updates. Qt widgets live on the GUI thread, so the
// start-up lets it paint by processing events after each change.
class CSplashWnd : public QWidget {
  Q_OBJECT
public:
  enum { CloseOnInput = 1, IgnoreCommandLine = 2 };

  CSplashWnd(const QImage& picture, int flags, const QStringList& lines);
  void SetLine(int index, const QString& text);
  QStringList Lines() const { return m_Lines; }
  bool Changed() const { return m_Changed; }

  static QImage DefaultPicture();

protected:
  void paintEvent(QPaintEvent*) override;
  void timerEvent(QTimerEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

private:
  QImage m_Picture;
  QFont m_Font;
  QStringList m_Lines;
  int m_Flags;
  bool m_Changed = false;
  int m_TimerId = 0;
};

// Decides whether a splash is shown and owns its window.
class CSplash {
public:
  // Null when the command line or the start mode asks for no splash.
  static CSplashWnd* Create(const CCommandLineInfoEx& cmdInfo, int flags, const QStringList& lines);
  static bool ShouldShow(const CCommandLineInfoEx& cmdInfo, int flags);
};
