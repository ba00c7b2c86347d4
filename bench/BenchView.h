#pragma once
// A graph window holding one variable, for the benchmarks of the analyses.
#include "analyses/AnalysisView.h"

class BenchView : public IAnalysisView {
public:
    explicit BenchView(CPar* var) : m_Var(var) {}
    int GetVarCount() const override { return 1; }
    CPar* GetVarAt(int index) const override { return index == 0 ? m_Var : nullptr; }

private:
    CPar* m_Var;
};
