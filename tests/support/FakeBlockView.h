/*
 * Answers an analysis block's questions from public fields that a test sets, and stores what the
 * block sends back. The variables are plain pointers: SetVariables swaps the list, and nothing
 * here deletes the objects. Counters and text lists only grow, while the size and the point
 * readout keep just the last call.
 */
#pragma once
// A graph view for analysis-block tests: its variables (not owned) and what
// the block reports back to it.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "block/BlockView.h"

class FakeBlockView : public IBlockView {
public:
    FakeBlockView() = default;
    explicit FakeBlockView(std::vector<CPar*> vars) : m_Vars(std::move(vars)) {}

    int GetVarCount() const override { return static_cast<int>(m_Vars.size()); }
    CPar* GetVarAt(int index) const override
    {
        // With two variables, index 0 and 1 give a variable, while -1 and 2 give null. The sign
        // test comes before the cast, which would turn -1 into a huge index.
        return index >= 0 && index < GetVarCount() ? m_Vars[static_cast<size_t>(index)] : nullptr;
    }
    bool IsValidView() const override { return m_Valid; }
    IDocView* GetDocView() override { return m_DocView; }
    void SetDrawingSize(int width, int height) override { m_DrawingSize = {width, height}; }
    void ApplyBlock(CBlock& block) override
    {
        // Counted before the callback, so m_OnApply already sees this call included.
        ++m_Applied;
        if (m_OnApply)
            m_OnApply(block);
    }
    void SetStatusText(const std::string& text) override { m_StatusTexts.push_back(text); }
    void TakeBackStatusText(const std::string& text) override { m_TakenBack.push_back(text); }
    void SetPointReadout(double x, double y, const std::string& label) override
    {
        m_ReadoutX = x;
        m_ReadoutY = y;
        m_ReadoutLabel = label;
    }
    bool DrawsAllCells() const override { return m_AllCells; }
    void SetVariables(const std::vector<CPar*>& vars) override { m_Vars = vars; }
    void ReleaseBlockElements() override { ++m_Released; }

    std::vector<CPar*> m_Vars;
    bool m_Valid = true;
    bool m_AllCells = true;
    IDocView* m_DocView = nullptr;
    // Stays at -1, -1 until the block sets a size, so a size of 0, 0 still shows as a call.
    std::pair<int, int> m_DrawingSize{-1, -1};
    int m_Applied = 0;
    int m_Released = 0;
    std::function<void(CBlock&)> m_OnApply;
    std::vector<std::string> m_StatusTexts;
    std::vector<std::string> m_TakenBack;
    double m_ReadoutX = 0.0;
    double m_ReadoutY = 0.0;
    std::string m_ReadoutLabel = "untouched";
};
