#pragma once

// The program's own application for a benchmark of its windows, over
// private folders made for the run and removed after it.

#include <QDir>
#include <QFile>
#include <QSettings>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/QelApp.h"
#include "app/QelApplication.h"
#include "bench/BenchMain.h"
#include "dialogs/AnalysisSheetDlg.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Format.h"
#include "qtplatform/MessageBox.h"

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

// Delivers what the program posted and what that posted in turn.
inline void SettleBenchEvents()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// The program started with nothing that waits for a person: a message is
// printed and answered OK, an analysis sheet answers OK without a change.
// Null where it does not start.
inline std::unique_ptr<CQelApp> StartBenchProgram()
{
    SetMessageBoxHook([](int, const std::string& text) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return kAnswerOk;
    });
    CAnalysisSheetDlg::SetRunHook([](CAnalysisSheetDlg& sheet) {
        sheet.accept();
        return 1;
    });
    auto app = std::make_unique<CQelApp>();
    if (!app->InitInstance({"-nologo"}))
        return nullptr;
    return app;
}

// A document of `count` neurons (sig001 ...) over 10 s, saved at `path`.
inline bool SaveNeuronsDocument(const std::string& path, int count)
{
    CQelDoc doc;
    doc.m_TimestampFrequency = 1000.0;
    for (int n = 1; n <= count; ++n) {
        auto* neuron = new CPar(FormatString("sig%03d", n).c_str(), 1000.0, 0);
        for (int32_t t = 7 + n % 50; t < 10000; t += 900 + n % 100)
            neuron->m_Timestamps.push_back(t);
        doc.m_Neurons.push_back(neuron);
    }
    doc.m_EndTick = 10001;
    doc.UpdateVariableLists(SELECT_NEURONS);
    return doc.SaveToPath(path) == 1;
}
