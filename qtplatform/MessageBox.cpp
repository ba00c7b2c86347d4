#include "qtplatform/MessageBox.h"
#include "qtplatform/WhatHolds.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace {
// Marks the boxes that nobody waits for.
constexpr char kShownWithoutLoop[] = "qelShownWithoutLoop";

int LoopLevel() { return QThread::currentThread()->loopLevel(); }

bool RunsNoLoop(const QWidget* window) { return window->property(kShownWithoutLoop).toBool(); }

// The modal windows and pop-ups shown, with the event-loop level of the
// code that showed them. An exec() runs its loop one level deeper: when the
// window closes, that loop still handles whatever else is due in its pass
// before it returns to the caller, which then goes on with the answer. The
// window counts until an event comes at the caller's level again.
class CShownWindows : public QObject {
public:
  explicit CShownWindows(QObject* parent) : QObject(parent) {}

  // Whether a pop-up shown from a lower level is still up: its own loop
  // runs (a menu's exec). A pop-up shown at the level it is asked from (a
  // combo box's list, a menu of the menu bar) runs no loop of its own, and
  // nobody waits for its answer.
  bool PopupLoopRuns() const {
    const int level = LoopLevel();
    return std::any_of(m_Shown.begin(), m_Shown.end(), [level](const CShown& shown) {
      return shown.m_Window && shown.m_Window->isVisible() && shown.m_Window->windowType() == Qt::Popup &&
             level > shown.m_CallerLevel;
    });
  }

  // Whether a window shown from a lower level has closed and its loop has
  // not returned yet.
  bool LoopAfterCloseRuns() {
    Forget(LoopLevel());
    const int level = LoopLevel();
    return std::any_of(m_Shown.begin(), m_Shown.end(), [level](const CShown& shown) {
      return (!shown.m_Window || !shown.m_Window->isVisible()) && level > shown.m_CallerLevel;
    });
  }

protected:
  bool eventFilter(QObject* obj, QEvent* e) override {
    if (!m_Shown.empty())
      Forget(LoopLevel());
    if (e->type() == QEvent::Show && obj->isWidgetType()) {
      auto* window = static_cast<QWidget*>(obj);
      if (window->isWindow() && (window->isModal() || window->windowType() == Qt::Popup) && !RunsNoLoop(window))
        m_Shown.push_back({window, LoopLevel()});
    }
    return QObject::eventFilter(obj, e);
  }

private:
  struct CShown {
    QPointer<QWidget> m_Window;
    int m_CallerLevel = 0;
  };
  // Closed windows whose caller's level has come back.
  void Forget(int level) {
    std::erase_if(m_Shown, [level](const CShown& shown) {
      return (!shown.m_Window || !shown.m_Window->isVisible()) && level <= shown.m_CallerLevel;
    });
  }

  std::vector<CShown> m_Shown;
};

QPointer<CShownWindows>& ShownWindows() {
  static QPointer<CShownWindows> watch;
  return watch;
}

MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}

UnattendedBoxSink& Sink() {
  static UnattendedBoxSink sink;
  return sink;
}

BoxWaitWatcher& Watcher() {
  static BoxWaitWatcher watcher;
  return watcher;
}

// Tells the watcher for as long as a box waits.
class CBoxWaits {
public:
  CBoxWaits() {
    if (Watcher())
      Watcher()(true);
  }
  ~CBoxWaits() {
    if (Watcher())
      Watcher()(false);
  }
  CBoxWaits(const CBoxWaits&) = delete;
  CBoxWaits& operator=(const CBoxWaits&) = delete;
};

// Where a line may end after `c` inside a run that must be broken.
bool EndsAPiece(QChar c) {
  return c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('-') ||
         c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char(':');
}

// The box wraps its text where the rules of line breaking let a line end
// (blanks, after a '/' of a path); a run without such a place (a long word,
// numbers run together) wider than `width` pixels would make the box wider
// than the screen, or be cut at its edge. Such a run alone is broken into
// lines of at most `width`, after a '_', ';' or the like where one is in
// the second half of the line, else after the last character that fits.
QString BreakLongRuns(const QString& text, const QFontMetrics& metrics, int width) {
  QString out;
  out.reserve(text.size() + text.size() / 16);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
  qsizetype at = 0;
  while (at < text.size()) {
    finder.setPosition(at);
    qsizetype end = finder.toNextBoundary();
    if (end <= at)
      end = text.size();
    qsizetype start = at;
    while (start < end && metrics.horizontalAdvance(text.mid(start, end - start)) > width) {
      qsizetype fit = start;
      int advance = 0;
      while (fit < end) {
        const qsizetype next = fit + (text[fit].isHighSurrogate() && fit + 1 < end ? 2 : 1);
        const int step = metrics.horizontalAdvance(text.mid(fit, next - fit));
        if (fit > start && advance + step > width)
          break;
        advance += step;
        fit = next;
      }
      if (fit >= end)
        break;
      qsizetype cut = fit;
      for (qsizetype k = fit; k > start + (fit - start) / 2; --k)
        if (EndsAPiece(text[k - 1])) {
          cut = k;
          break;
        }
      out += text.mid(start, cut - start);
      out += QLatin1Char('\n');
      start = cut;
    }
    out += text.mid(start, end - start);
    at = end;
  }
  return out;
}

void SetUpBox(QMessageBox& box, int flags, const std::string& text) {
  box.setWindowTitle(QStringLiteral("Velmora"));
  const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
  const int room = screen ? screen->availableGeometry().width() : 1024;
  box.setText(BreakLongRuns(QString::fromStdString(BoxText(text)), QFontMetrics(box.font()),
                            std::clamp(room / 2, 200, kBoxRunPixels)));
  switch (flags & 0xF0) {
  case kIconStop: box.setIcon(QMessageBox::Critical); break;
  case kIconQuestion: box.setIcon(QMessageBox::Question); break;
  case kIconExclamation: box.setIcon(QMessageBox::Warning); break;
  case kIconInformation: box.setIcon(QMessageBox::Information); break;
  default: break;
  }
  switch (flags & 0x0F) {
  case kButtonsOkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
  case kButtonsYesNoCancel:
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    break;
  case kButtonsYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
  default: box.setStandardButtons(QMessageBox::Ok); break;
  }
}
} // namespace

std::string BoxText(const std::string& text) {
  // Counted in characters, never cutting one of several bytes.
  const auto isFirstByte = [&text](size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80; };
  size_t end = 0;
  int chars = 0;
  int lines = 1;
  for (; end < text.size(); ++end) {
    if (!isFirstByte(end))
      continue;
    if (chars == kBoxChars || (text[end] == '\n' && lines == kBoxLines))
      break;
    ++chars;
    lines += text[end] == '\n' ? 1 : 0;
  }
  if (end == text.size())
    return text;
  size_t more = 0;
  for (size_t at = end; at < text.size(); ++at)
    more += isFirstByte(at) ? 1 : 0;
  return text.substr(0, end) + "\n[... " + std::to_string(more) + " more characters not shown]";
}

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

bool HasMessageBoxHook() { return static_cast<bool>(Hook()); }

void SetUnattendedBoxSink(UnattendedBoxSink sink) { Sink() = std::move(sink); }

int UnaskedAnswer(int flags) {
  switch (flags & 0xF) {
  case kButtonsOkCancel:
  case kButtonsYesNoCancel: return kAnswerCancel;
  case kButtonsYesNo: return kAnswerNo;
  default: return kAnswerOk;
  }
}

void SetBoxWaitWatcher(BoxWaitWatcher watcher) { Watcher() = std::move(watcher); }

int QelMessageBox(QWidget* owner, int flags, const std::string& text) {
  if (Sink())
    if (const std::optional<int> answer = Sink()(flags, text))
      return *answer;
  const CBoxWaits waits;
  if (Hook())
    return Hook()(flags, text);

  QMessageBox box(owner);
  SetUpBox(box, flags, text);
  switch (box.exec()) {
  case QMessageBox::Yes: return kAnswerYes;
  case QMessageBox::No: return kAnswerNo;
  case QMessageBox::Cancel: return kAnswerCancel;
  default: return kAnswerOk;
  }
}

QWidget* ShowQelMessageBox(QWidget* owner, int flags, const std::string& text) {
  if (Hook()) {
    Hook()(flags, text);
    return nullptr;
  }
  auto* box = new QMessageBox(owner);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setProperty(kShownWithoutLoop, true);
  SetUpBox(*box, flags, text);
  box->show();
  return box;
}

void WatchModalLoops() {
  QPointer<CShownWindows>& watch = ShownWindows();
  if (watch || !qApp)
    return;
  watch = new CShownWindows(qApp);
  qApp->installEventFilter(watch);
}

CWhatHolds WhatHolds() {
  WatchModalLoops();
  CWhatHolds holds;
  if (QApplication::activePopupWidget()) {
    // A pop-up menu's exec is a loop too, and its caller acts on its answer.
    if (ShownWindows() && ShownWindows()->PopupLoopRuns())
      holds.m_PopupLoop = true;
    else {
      holds.m_PopupWithoutLoop = true;
      holds.m_MenuWithoutLoop = qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
    }
  }
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (const QWidget* window : windows) {
    if (!window->isVisible() || !window->isModal())
      continue;
    if (RunsNoLoop(window))
      holds.m_BoxWithoutLoop = true;
    else
      holds.m_DialogLoop = true;
  }
  if (ShownWindows() && ShownWindows()->LoopAfterCloseRuns())
    holds.m_DialogLoop = true;
  return holds;
}

bool IsModalLoopOpen() { return WhatHolds().Loop(); }
