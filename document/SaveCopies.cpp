/*
 * Walks the copies that unfinished saves left behind, oldest first, and settles each file once.
 * For each copy it gathers the later copies of the same file, then looks for a reason not to ask.
 * With a reason it only shows a message; without one it asks, and the answer decides what happens
 * to the whole group. The flags in `handled` carry that grouping through the loop, so the order of
 * the list matters.
 */
#include "document/SaveCopies.h"

#include <vector>

#include "document/DataFile.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/RegularFile.h"

namespace {

std::string WhatHappened(const LeftSaveCopy& copy)
{
    return FormatString("A save of the file\n\n%s\n\ndid not finish, and the file may be incomplete. A copy of the "
                        "file as it was before that save is in\n\n%s",
                        copy.m_TargetPath.c_str(), copy.m_CopyPath.c_str());
}

// Why nobody may be asked now; empty when the user may be.
std::string NotAsking(const IAppServices& app, bool mayAsk)
{
    // The first reason that holds is the one shown, so the order of these tests decides the
    // wording when several apply.
    if (app.IsAutomationCallActive())
        return "another program is using Velmora through automation";
    if (app.GetRunningScriptCount() > 0)
        return "a script is running";
    if (!mayAsk)
        return "Velmora was started by another program";
    return {};
}

} // namespace

int OfferLeftSaveCopies(IAppServices& app, bool mayAsk, const std::string& target)
{
    int putBack = 0;
    const std::vector<LeftSaveCopy> copies = FindLeftSaveCopies(target); // oldest first
    // Runs parallel to `copies`; a set flag means an earlier copy of the same file already speaks
    // for this one.
    std::vector<bool> handled(copies.size(), false);
    for (size_t i = 0; i < copies.size(); ++i) {
        if (handled[i])
            continue;
        const LeftSaveCopy& copy = copies[i];
        // Without a target there is nothing to put back or to group by, so the copy is only
        // reported, even when the user may be asked.
        if (copy.m_TargetPath.empty()) {
            app.DisplayMessage(kIconInformation,
                               FormatString("A copy of a file's old contents, kept by a save that did not finish, "
                                            "is in\n\n%s\n\nThe file it belongs to is not recorded; the copy stays "
                                            "there for you to use or delete.",
                                            copy.m_CopyPath.c_str()));
            continue;
        }
        // Later saves of the file that did not finish either began over what
        // this one left: their copies hold nothing of the file as it was, and
        // putting them back after this one would damage it again. Only this
        // copy is offered; they go with the answer.
        std::vector<const LeftSaveCopy*> later;
        std::string laterPaths;
        for (size_t k = i + 1; k < copies.size(); ++k) {
            // With copies of A, B and A again, the pass for the first A takes index 2 into
            // `later`; the outer loop then handles B and skips index 2.
            if (handled[k] || copies[k].m_TargetPath.empty() || !SameFilePath(copies[k].m_TargetPath, copy.m_TargetPath))
                continue;
            // Set before any answer is known, so a Cancel or a message without a question also
            // covers the later copies for this call.
            handled[k] = true;
            later.push_back(&copies[k]);
            laterPaths += "\n" + copies[k].m_CopyPath;
        }
        // Worked out again for each copy, so it reflects the state when that copy's turn comes.
        std::string reason = NotAsking(app, mayAsk);
        // A FIFO, device or folder now stands where the file was: the copy
        // cannot go back over it.
        if (reason.empty() && IsSpecialFile(copy.m_TargetPath))
            reason = "the file is no longer a regular file";
        if (!reason.empty()) {
            std::string text = WhatHappened(copy);
            if (!later.empty())
                text += "\n\nLater saves of the file did not finish either; their copies hold only what that save "
                        "left of the file:\n" + laterPaths;
            app.DisplayMessage(kIconInformation,
                               text + FormatString("\n\nThe copy stays there: it was not offered back "
                                                   "because %s. Velmora offers it again when it "
                                                   "starts or opens the file.",
                                                   reason.c_str()));
            continue;
        }
        std::string question = WhatHappened(copy);
        if (!later.empty())
            question += "\n\nLater saves of the file did not finish either. Their copies hold only what that save "
                        "left of the file, and Yes and No delete them too:\n" + laterPaths;
        const int answer = app.AskYesNoCancel(
            question + "\n\nPut the copy back in place of the file?\n\nYes: the copy replaces the file. "
                       "No: the copy is deleted and the file stays as it is. Cancel: both stay, and "
                       "Velmora asks again next time.");
        if (answer == kAnswerYes) {
            std::string error;
            // The later copies are removed only once this one is back in place; after a failure
            // the whole group stays on disk.
            if (PutSaveCopyBack(copy, error)) {
                ++putBack;
                for (const LeftSaveCopy* other : later)
                    RemoveSaveCopy(*other);
            } else {
                app.DisplayMessage(kIconExclamation,
                                   FormatString("The copy could not be put back in place of\n\n%s\n\n(%s). It "
                                                "stays in\n\n%s",
                                                copy.m_TargetPath.c_str(), error.c_str(), copy.m_CopyPath.c_str()));
            }
        } else if (answer == kAnswerNo) {
            RemoveSaveCopy(copy);
            for (const LeftSaveCopy* other : later)
                RemoveSaveCopy(*other);
        }
    }
    // Counts successful restores only: one Yes that worked, one that failed and one No give 1.
    return putBack;
}
