#pragma once
// A graph window for the block tests: it keeps its block and writes down
// what the window's steps ask of it (block/BlockWindow.h).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "block/Block.h"
#include "block/BlockWindow.h"
#include "document/Par.h"
#include "document/QelDoc.h"

// A window that keeps its block and writes down what it is asked to do.
class FakeBlockWindow : public IBlockWindow {
public:
    FakeBlockWindow(CQelDoc* doc, std::vector<CPar*> vars) : m_Doc(doc), m_Vars(std::move(vars))
    {
        m_Block = std::make_unique<CBlock>(DRect(1.0, 1.0, 7.0, 7.0), 0, 96.0);
        m_Block->m_pDoc = doc;
        m_Block->SetView(this);
    }
    ~FakeBlockWindow() override { m_Block->SetView(nullptr); }

    // IAnalysisView, IBlockView
    int GetVarCount() const override { return static_cast<int>(m_Vars.size()); }
    CPar* GetVarAt(int index) const override
    {
        return index >= 0 && index < GetVarCount() ? m_Vars[static_cast<size_t>(index)] : nullptr;
    }
    bool IsValidView() const override { return true; }
    IDocView* GetDocView() override { return nullptr; }
    void SetDrawingSize(int, int) override {}
    void ApplyBlock(CBlock& block) override { ApplyBlockInWindow(*this, block); }
    void SetStatusText(const std::string& text) override { m_StatusTexts.push_back(text); }
    void SetPointReadout(double, double, const std::string&) override {}
    void SetVariables(const std::vector<CPar*>& vars) override { m_Vars = vars; }

    // IBlockWindow
    CBlock& WindowBlock() override { return *m_Block; }
    CQelDoc& WindowDocument() override { return *m_Doc; }
    double WindowScale() const override { return 96.0; }
    void ReleaseBlockElements() override { m_Steps.push_back("let go"); }
    void CopyIntoBlock(CBlock& source) override
    {
        m_Steps.push_back("copy");
        CopyBlockInto(*this, source, m_Stream);
    }
    void ShowNewBlock() override { m_Steps.push_back("show new block"); }
    void ShowParameters() override { m_Steps.push_back("show parameters"); }
    void ConfirmTemplateSideEffects(CBlock&, const std::string&) override { m_Steps.push_back("confirm"); }

    CQelDoc* m_Doc;
    std::vector<CPar*> m_Vars;
    std::unique_ptr<CBlock> m_Block;
    std::vector<unsigned char> m_Stream;
    std::vector<std::string> m_Steps;
    // What the window's status bar was told, in order.
    std::vector<std::string> m_StatusTexts;
};
