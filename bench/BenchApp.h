#pragma once

// The program's own application for a benchmark of its windows, over
// private folders made for the run and removed after it.

#include <QDir>
#include <QFile>
#include <QSettings>

#include <cstdlib>
#include <functional>
#include <string>

#include "app/QelApplication.h"
#include "bench/BenchMain.h"

// Runs the benchmarks with `folder` set to the run's folder (home, settings,
// data, cache and runtime below it); `atEnd` lets go of what the benchmarks
// kept of the program before the application goes.
inline int RunQelAppBenchmarks(int argc, char** argv, const char* name, std::string& folder,
                               const std::function<void()>& atEnd = {})
{
    char pattern[] = "/tmp/qel-bench-app-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir)
        return 1;
    folder = dir;
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QDir().mkpath(QString::fromStdString(folder + "/run"));
    QFile::setPermissions(QString::fromStdString(folder + "/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    std::string program = name;
    int appArgc = 1;
    char* appArgv[] = {program.data(), nullptr};
    bool ran = false;
    {
        CQelApplication qt(appArgc, appArgv);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder + "/config"));
        ran = RunQelBenchmarks(argc, argv);
        if (atEnd)
            atEnd();
    }
    QDir(QString::fromStdString(folder)).removeRecursively();
    return ran ? 0 : 1;
}
