#pragma once
// What the benchmarks of drawn pages share: the process's offscreen
// application and a graph window that holds one variable.
#include <QGuiApplication>

#include <cstdlib>
#include <string>

#include "block/BlockView.h"

// Made on first use; offscreen unless the environment names a platform. A
// benchmark that made the program's own application first gets that one.
inline QGuiApplication& OffscreenGuiApp()
{
    if (auto* made = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return *made;
    static int argc = 1;
    static char name[] = "bench_gui";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(argc, argv);
    return app;
}

// A view of one variable, shown in `graphs` graphs (one unless set).
class OneVarBlockView : public IBlockView {
public:
    int GetVarCount() const override { return var ? graphs : 0; }
    CPar* GetVarAt(int i) const override { return i >= 0 && i < graphs ? var : nullptr; }
    bool IsValidView() const override { return true; }
    IDocView* GetDocView() override { return nullptr; }
    void SetDrawingSize(int, int) override {}
    void ApplyBlock(CBlock&) override {}
    void SetStatusText(const std::string&) override {}
    void SetPointReadout(double, double, const std::string&) override {}
    bool DrawsAllCells() const override { return true; }
    CPar* var = nullptr;
    int graphs = 1;
};
