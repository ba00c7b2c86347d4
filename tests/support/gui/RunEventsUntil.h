#pragma once
// Runs the program's events until `done` holds; false when it still does
// not after `limitMs`, which is far above any machine's need.
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

#include "tests/support/EventWait.h"

inline bool RunEventsUntil(const std::function<bool()>& done, int limitMs = kEventWaitMs) {
  const QDeadlineTimer deadline(limitMs);
  while (!done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}
