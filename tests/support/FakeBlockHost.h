/*
 * Plays the user in front of the block dialogs: accept decides the answer, and the values written
 * into the data stand for edits. The object is the current block host from construction to
 * destruction.
 */
#pragma once
// Block sheets that answer as told and record what they were given. The
// analysis sheet runs onSheet (when set) as the user's edits, then answers.
#include <functional>
#include <string>

#include "block/AnalysisSheet.h"
#include "block/BlockHost.h"

class FakeBlockHost : public IBlockHost {
public:
    FakeBlockHost() { SetBlockHost(this); }
    // Leaves no host at all instead of restoring an earlier one, so two of these must not overlap.
    ~FakeBlockHost() override { SetBlockHost(nullptr); }
    FakeBlockHost(const FakeBlockHost&) = delete;
    FakeBlockHost& operator=(const FakeBlockHost&) = delete;

    bool EditBlockProperties(CBlockPropData& d) override
    {
        // Copied before the edits, so given shows what the caller passed in.
        given = d;
        if (accept) {
            d.multiPage = 1;
            d.numColumns = 5;
            d.labelFontSize = 10.0;
            d.location.width = 3.0;
        }
        return accept;
    }
    bool EditColorScale(CColorScaleData& d) override
    {
        // Written even when accept is false, unlike the block properties above, so the caller must
        // go by the return value.
        d.minType = 2;
        d.fixedMin = -3.0;
        return accept;
    }
    int RunAnalysisSheet(CAnalysisSheet& sheet) override
    {
        ++sheets;
        if (onSheet)
            onSheet(sheet);
        return accept ? 1 : 0;
    }
    bool IsNewWindowAllowed() const override { return newWindowAllowed; }
    std::string GetPageFooterRight() const override { return footer; }
    void SetPageFooterRight(const std::string& text) override { footer = text; }

    bool accept = true;
    bool newWindowAllowed = true;
    int sheets = 0;
    std::function<void(CAnalysisSheet&)> onSheet;
    CBlockPropData given;
    std::string footer = "Page 1/1";
};
