#pragma once
// Fakes of the windows and GUI services a document talks to.
#include <memory>
#include <string>
#include <vector>

#include "document/DocHost.h"
#include "document/DocViews.h"

class CQelDoc;
class FakeDocView;

// A frame that holds views of one document; closing it detaches them.
class FakeDocFrame : public IDocFrame {
public:
    FakeDocFrame(CQelDoc& doc, std::string name, std::vector<std::string>* log = nullptr);
    void Activate() override;
    void Close() override;

    CQelDoc& m_Doc;
    std::string m_Name;
    std::vector<std::string>* m_Log;
    std::vector<FakeDocView*> m_Views;
    int m_Activations = 0;
    int m_Closes = 0;
};

class FakeDocView : public IDocView {
public:
    // Adds itself to the frame and to the frame's document.
    FakeDocView(FakeDocFrame& frame, DocViewKind kind);
    DocViewKind GetViewKind() const override { return m_Kind; }
    IDocFrame* GetFrame() override { return &m_Frame; }
    void OnDocumentUpdate(int hint) override { m_Hints.push_back(hint); }
    IDocView* GetResultSource() override { return m_ResultSource; }
    void RefreshFromBlock(int value) override { m_Refreshes.push_back(value); }

    FakeDocFrame& m_Frame;
    DocViewKind m_Kind;
    std::vector<int> m_Hints;
    IDocView* m_ResultSource = nullptr;
    std::vector<int> m_Refreshes;
};

// A view with its own variable list (graph view, 1D viewer).
class FakeVarListView : public FakeDocView, public IVarListView {
public:
    using FakeDocView::FakeDocView;
    const std::vector<CPar*>& GetVariableList() const override { return m_Vars; }
    void SetVariableList(const std::vector<CPar*>& vars) override
    {
        m_Vars = vars;
        ++m_ListChanges;
    }
    void OnVariableRenamed() override { ++m_Renames; }
    bool ShowsVariable(const CPar* var) override
    {
        for (const CPar* shown : m_Vars)
            if (shown == var)
                return true;
        return false;
    }
    std::string GetWindowCaption() const override { return m_Frame.m_Name; }

    std::vector<CPar*> m_Vars;
    int m_ListChanges = 0;
    int m_Renames = 0;
};

// Owns a set of frames and views for one test.
class FakeDocWindows {
public:
    explicit FakeDocWindows(CQelDoc& doc) : m_Doc(doc) {}
    // A new frame with one view of that kind.
    FakeDocView& Open(DocViewKind kind, const std::string& name);
    FakeVarListView& OpenVarList(DocViewKind kind, const std::string& name);

    CQelDoc& m_Doc;
    std::vector<std::string> m_Log; // "activate <name>", "close <name>"
    std::vector<std::unique_ptr<FakeDocFrame>> m_Frames;
    std::vector<std::unique_ptr<FakeDocView>> m_Views;
};

class FakeDocAuto : public IDocAutoObject {
public:
    explicit FakeDocAuto(std::vector<std::string>* log) : m_Log(log) {}
    void OnDocumentClosed() override;
    std::vector<std::string>* m_Log;
};

// Installs itself for its lifetime.
class FakeDocHost : public IDocHost {
public:
    FakeDocHost();
    ~FakeDocHost() override;
    void ShowDataErrors(const std::string& report) override { m_DataErrors.push_back(report); }
    void AddToRecentFileList(const std::string& path) override { m_RecentFiles.push_back(path); }
    IDocAutoObject* CreateDocAutoObject(CQelDoc* doc) override;

    std::vector<std::string> m_DataErrors;
    std::vector<std::string> m_RecentFiles;
    bool m_CreateAutoObjects = false;
    // "released" once per automation object that its document let go.
    std::vector<std::string> m_AutoLog;
};
