#pragma once

// The script host of the program: scripts reach the application, its
// documents and their graph windows through it. One lives with CQelApp.

#include <cstdint>
#include <string>
#include <vector>

#include "scripting/DocScriptHost.h"

class CQelApp;

class CQelScriptHost : public CDocScriptHost {
public:
    // Scripts count themselves in the application's running-script counter.
    CQelScriptHost(CQelApp& app, int& runningScripts) : m_App(app), m_Globals(runningScripts) {}

    CScriptGlobals& GetScriptGlobals() override { return m_Globals; }
    void ShowMessage(const std::string& text) override;
    void SetScriptErrorLine(int line) override;
    bool PumpMessages() override;
    void SetWaitCursor(bool on) override;
    void SendScriptOutput(const std::string& text) override;
    void BringToFront() override;
    int RunScriptFile(const std::string& name) override;
    std::vector<std::string>& GetFoundFiles() override;
    int ShowScriptDialog(CScriptDialogRequest& request) override;

    uint32_t OpenDocument(const std::string& path) override;
    uint32_t NewDocument(double frequency) override;
    void CloseDocument(uint32_t doc) override;
    uint32_t GetActiveDocument() override;
    double ApplyTemplate(uint32_t doc, const std::string& name, int windowNumber) override;
    int ModifyTemplate(uint32_t doc, const std::string& name, const std::string& parameter,
                       const std::string& value) override;
    int PrintGraphics(uint32_t doc) override;
    int SaveNumResults(uint32_t doc, const std::string& path, bool summary) override;
    bool GetFirstGraphBlock(uint32_t doc, CBlock** block) override;
    void RecalculateWindow(uint32_t doc, int windowNumber) override;
    void SetRecalcOnSelectionChange(bool on) override;

protected:
    bool IsDocumentAlive(const CQelDoc* doc) override;
    void SetMergeGap(double gap) override;
    void RunFileNew() override;

private:
    CQelApp& m_App;
    CScriptGlobals m_Globals;
    // Window handles: numbers the template built-ins give back.
    double m_NextWindowHandle = 1.0;
};
