/*
 * Checks how errors, progress and application services reach the user, using a fake that records
 * messages and calls instead of showing them. The fake becomes the current application services
 * while it lives, so a test creates it before the object it exercises and then reads its lists.
 * Time is a field of the fake that tests advance by hand, which makes the 200 ms display limits
 * exact. Several tests clear the call list midway so that later checks see only new calls.
 */
#include "platform/Reporting.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/AppServices.h"
#include "tests/support/FakeAppServices.h"

TEST(Reporting, ExceptionTexts)
{
    FakeAppServices app;
    CErrorReporting errors;
    errors.ReportException("Unable to load file a.qel", std::runtime_error("Disk read error"));
    errors.ReportException("Unable to save", std::runtime_error(""));
    // The exception text is cut to 1023 characters, and the closing full stop is added after the
    // cut.
    errors.ReportException("Context", std::runtime_error(std::string(3000, 'x')));
    // An allocation failure is reported in fixed words, not with the text of what(), which differs
    // between standard libraries.
    errors.ReportException("Unable to compute", std::bad_alloc());
    ASSERT_EQ(app.m_Messages.size(), 4u);
    EXPECT_EQ(app.m_Messages[0].text, "Unable to load file a.qel:\n\nDisk read error.");
    EXPECT_EQ(app.m_Messages[0].icon, kIconExclamation);
    EXPECT_EQ(app.m_Messages[1].text, "Unable to save.");
    EXPECT_EQ(app.m_Messages[2].text, "Context:\n\n" + std::string(1023, 'x') + ".");
    EXPECT_EQ(app.m_Messages[3].text, "Unable to compute:\n\nNot enough memory.");
}

TEST(Reporting, VerboseOnlyInScriptsAndAutomation)
{
    FakeAppServices app;
    CErrorReporting errors;
    // Dropped, since neither a script nor an automation call is active; that is why five reports
    // leave four messages.
    errors.ReportVerbose("Parameter '%s': bad", "Bin");
    EXPECT_TRUE(app.m_Messages.empty());
    errors.ReportError("Error %d", 1);
    errors.ReportWarning("Warning %d", 2);
    app.m_RunningScripts = 1;
    errors.ReportVerbose("Parameter '%s': bad", "Bin");
    // The script count goes back to 0 so that the next report shows the automation flag is enough
    // on its own.
    app.m_RunningScripts = 0;
    app.m_AutomationCallActive = true;
    errors.ReportVerbose("auto");
    ASSERT_EQ(app.m_Messages.size(), 4u);
    EXPECT_EQ(app.m_Messages[0].text, "Error 1");
    EXPECT_EQ(app.m_Messages[1].text, "Warning 2");
    EXPECT_EQ(app.m_Messages[2].text, "Parameter 'Bin': bad");
    EXPECT_EQ(app.m_Messages[3].text, "auto");
}

TEST(Reporting, FakeRecordsEachReport)
{
    FakeErrorReporting fake;
    IErrorReporting& r = fake;
    r.ReportVerbose("v%d", 1);
    r.ReportException("ctx", std::runtime_error("boom"));
    // Exceptions go to a list of their own, so only the verbose report is counted here.
    ASSERT_EQ(fake.m_Reports.size(), 1u);
    EXPECT_EQ(fake.m_Reports[0].level, IErrorReporting::Level::Verbose);
    EXPECT_EQ(fake.m_Reports[0].text, "v1");
    EXPECT_EQ(fake.m_Exceptions, std::vector<std::string>{"ctx|boom"});
}

TEST(Progress, RangeAndThrottledDisplay)
{
    FakeAppServices app;
    // An empty range or a negative start falls back to 0 to 100; a valid one such as 2 to 10 is
    // kept.
    app.BeginProgress(5, 5, "A");
    app.BeginProgress(-1, 10, "B");
    app.BeginProgress(2, 10, "C");
    EXPECT_EQ(app.m_Calls, (std::vector<std::string>{"begin 0 100 A", "begin 0 100 B", "begin 2 10 C"}));
    app.m_Calls.clear();
    app.SetProgress(3); // within 200 ms: nothing
    app.m_Now += 200;
    app.SetProgress(4); // exactly 200 ms: still nothing
    // The display needs more than 200 ms since the bar began, so 201 is the first value that
    // passes. The move comes after a pump.
    app.m_Now += 1;
    app.SetProgress(5);
    EXPECT_EQ(app.m_Calls, (std::vector<std::string>{"pump", "move 5"}));
    app.EndProgress();
    // A second end without a begin between them records nothing.
    app.EndProgress();
    EXPECT_EQ(app.CountCalls("end"), 1);
}

TEST(Progress, ReportingStepsAlwaysCount)
{
    FakeAppServices app;
    // A cancel left over from earlier work must not stop the new one, so Begin clears it.
    app.m_CancelRequested = 1;
    {
        CProgressReporting progress;
        progress.Begin("Computing");
        EXPECT_EQ(app.m_CancelRequested, 0);
        progress.SetPercent(10);
        progress.SetPercent(20);
        for (int i = 0; i < 5; ++i)
            progress.Step(4); // within 200 ms: counted, not shown
        // Five steps of 4 make 20, and the sixth below makes 24. The two SetPercent calls inside
        // the same 200 ms add nothing; had 20 been taken as the base, the steps would have reached
        // 40.
        EXPECT_EQ(app.m_ProgressPos, 20);
        app.m_Now += 201;
        progress.Step(4);
        EXPECT_EQ(app.m_ProgressPos, 24);
        EXPECT_TRUE(app.HasCall("move 24"));
        app.m_Now += 201;
        progress.SetPercent(50);
        EXPECT_TRUE(app.HasCall("move 50"));
        EXPECT_EQ(app.CountCalls("move"), 2);
        EXPECT_EQ(progress.IsCancelled(), 0);
        // The cancel now arrives during a pump, and IsCancelled picks it up although the clock has
        // not moved.
        app.m_CancelOnPump = 1;
        EXPECT_EQ(progress.IsCancelled(), 1);
    }
    // Left without End (an exception): the bar goes anyway.
    EXPECT_EQ(app.CountCalls("end"), 1);
}

TEST(Progress, Throttle)
{
    FakeAppServices app;
    {
        ProgressThrottle throttle("Reading", 100);
        EXPECT_EQ(app.m_Calls, (std::vector<std::string>{"pump", "begin 0 100 Reading"}));
        app.m_Calls.clear();
        app.m_Now += 300;
        throttle.Update(130); // clamps to 100
        // One pump comes from the throttle itself; the second pump and the move are the pair that
        // SetProgress records in the range test.
        EXPECT_EQ(app.m_Calls, (std::vector<std::string>{"pump", "pump", "move 100"}));
        app.m_Calls.clear();
        app.m_Now += 50;
        throttle.Update(40); // within the interval
        EXPECT_TRUE(app.m_Calls.empty());
        app.m_Now += 300;
        // 350 ms have passed since the last shown update, but the bar already stands at 100, so
        // there is no move.
        throttle.Update(100); // same percent: pumps only
        EXPECT_EQ(app.m_Calls, std::vector<std::string>{"pump"});
    }
    // The throttle ends the bar when it goes out of scope; no explicit call is made.
    EXPECT_EQ(app.CountCalls("end"), 1);
}

TEST(AppServices, SilentDefaultAndState)
{
    // Taken before a fake exists, so this is the default object; the reference is kept to compare
    // with at the end.
    IAppServices& silent = GetAppServices();
    EXPECT_EQ(silent.DisplayMessage(kIconStop, "nobody sees this"), kAnswerOk);
    EXPECT_EQ(silent.FileAssociations().front(), (FileAssoc{"QEL", 0}));
    EXPECT_EQ(silent.FileAssociations(), DefaultFileAssociations());
    {
        FakeAppServices app;
        EXPECT_EQ(&GetAppServices(), &app);
        GetAppServices().ShowErrorMessage("Stop %s", "here");
        EXPECT_EQ(app.m_Messages.at(0).icon, kIconStop);
        app.SetPendingImportType(12);
        EXPECT_EQ(GetAppServices().GetPendingImportType(), 12);
        // Empty and null results are both recorded as a count of 0.
        GetAppServices().SendResultsToMatlab({}, 3, "psth", 0);
        GetAppServices().PostExcelExport(kExcelSummary, nullptr, nullptr, "Summary", "A1");
        EXPECT_TRUE(app.HasCall("matlab psth mode 3 first 0 results 0"));
        EXPECT_TRUE(app.HasCall("excel 2 Summary A1 results 0"));
    }
    // The fake has been destroyed, and the very same default object is current again.
    EXPECT_EQ(&GetAppServices(), &silent);
}
