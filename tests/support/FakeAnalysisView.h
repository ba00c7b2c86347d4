#pragma once
// A graph window's variable list for analysis tests; the variables are not owned.
#include <utility>
#include <vector>

#include "analyses/AnalysisView.h"

class FakeAnalysisView : public IAnalysisView {
public:
    FakeAnalysisView() = default;
    explicit FakeAnalysisView(std::vector<CPar*> vars) : m_Vars(std::move(vars)) {}
    int GetVarCount() const override { return static_cast<int>(m_Vars.size()); }
    CPar* GetVarAt(int index) const override
    {
        if (index < 0 || index >= GetVarCount())
            return nullptr;
        return m_Vars[static_cast<size_t>(index)];
    }

    std::vector<CPar*> m_Vars;
};
