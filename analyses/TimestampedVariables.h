#pragma once
// The one rule for the analyses that take timestamped variables only (their
// "Supported Data Types:" say "Timestamps"): a continuous signal of the
// window gets nothing. Given only signals such an analysis is refused with
// the reason; beside spike trains it computes the spike trains alone and
// names the signals. The dispatcher and the matrix of graphs read the
// window's variables through this rule, so both see the same variables.

#include <string>
#include <vector>

#include "analyses/AnalysisView.h"

class CPar;

// True for a type whose row lists timestamped variables as its only data.
bool TakesTimestampsOnly(int type);

// A sampled signal: a continuous variable that holds no spike times.
bool IsSampledSignal(const CPar& var);

// The variables of a window that an analysis of a type computes: for a type
// that takes timestamps only, the window's variables without its sampled
// signals (kept in their order); for any other type all of them.
class CAnalysisVariables : public IAnalysisView {
public:
    CAnalysisVariables(int type, IAnalysisView* window);
    int GetVarCount() const override;
    CPar* GetVarAt(int index) const override;
    IAnalysisView* Window() override { return m_Window ? m_Window->Window() : nullptr; }
    // The view the computation reads: the window itself when nothing is left
    // out, else this list; null without a window.
    IAnalysisView* Computed();
    // The signals left out, in the window's order.
    const std::vector<const CPar*>& LeftOut() const { return m_LeftOut; }
    // "<Analysis>: the analysis takes timestamped variables only.\n" and
    // "'FP01' is a continuous variable." (all left out) or "Nothing is
    // calculated for the continuous variable 'FP01'." (beside spike trains);
    // "" when nothing is left out.
    std::string Refusal() const;
    std::string LeftOutNote() const;
    // "<Analysis>: no variables are selected.\n" and the kinds of variable
    // the analysis takes, when the window has no variable at all; "" when
    // it has one.
    std::string NothingSelected() const;

private:
    int m_Type;
    IAnalysisView* m_Window;
    std::vector<CPar*> m_Kept;
    std::vector<const CPar*> m_LeftOut;
};
