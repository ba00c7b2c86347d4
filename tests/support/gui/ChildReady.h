#pragma once
// Waiting for a program that a test started: for its sign of being ready
// (its bus name, its socket, a line it prints) or its end. The wait lasts as
// long as the program needs, up to a limit that no healthy run reaches even
// on a machine busy with other work, and well inside the test command's
// limit of ten minutes per test. What a test gives up on, its failure names.
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>

// Five minutes: a healthy start takes a few seconds, a minute or two at a
// load of 50 on eight cores.
inline constexpr int kChildLimitMs = 300000;

// Runs the event loop until ready() holds, the process is no longer running
// or the limit has passed, and returns ready(). ready() is asked at once, on
// each output of the process and every 20 ms; a caller that learns of its
// event by a signal may also quit `loop` (when given) from that signal.
inline bool WaitForChild(QProcess& process, const std::function<bool()>& ready, int limitMs = kChildLimitMs,
                         QEventLoop* loop = nullptr) {
  if (ready())
    return true;
  QEventLoop own;
  QEventLoop& l = loop ? *loop : own;
  QTimer poll;
  QTimer limit;
  const auto check = [&] {
    if (ready() || process.state() == QProcess::NotRunning || !limit.isActive())
      l.quit();
  };
  QObject::connect(&poll, &QTimer::timeout, &l, check);
  QObject::connect(&limit, &QTimer::timeout, &l, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::readyReadStandardOutput, &l, check);
  QObject::connect(&process, &QProcess::readyReadStandardError, &l, check);
  QObject::connect(&process, &QProcess::finished, &l, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &l, &QEventLoop::quit);
  limit.setSingleShot(true);
  limit.start(limitMs);
  poll.start(20);
  if (process.state() != QProcess::NotRunning)
    l.exec();
  return ready();
}

// How the process stands, for a failure message: "still runs" or how it ended.
inline std::string ChildState(const QProcess& process) {
  if (process.state() != QProcess::NotRunning)
    return "it still runs";
  if (process.exitStatus() == QProcess::CrashExit)
    return "it ended by a signal";
  return "it ended with exit code " + std::to_string(process.exitCode());
}

// The limit in seconds, for failure messages.
inline std::string ChildLimitText(int limitMs = kChildLimitMs) {
  return std::to_string(limitMs / 1000) + " s";
}
