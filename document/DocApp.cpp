/*
 * Forwards each call to the application services or reads one field of the core options, and keeps
 * no state of its own. Both objects are fetched again on every call, so a changed option takes
 * effect the next time it is asked for. Nothing is checked or converted on the way: texts, lists
 * and pointers go on as the document gave them.
 */
#include "document/DocApp.h"

#include "platform/AppServices.h"
#include "platform/Options.h"

void DocShowMessage(const std::string& text)
{
    GetAppServices().DisplayMessage(kIconExclamation, text);
}

void DocShowDataReport(const std::string& text)
{
    GetAppServices().DisplayDataReport(text);
}

void DocShowNote(const std::string& text)
{
    GetAppServices().DisplayNote(text);
}

bool DocUnattended()
{
    return GetAppServices().IsUnattended();
}

double DocDefaultFrequency()
{
    return GetCoreOptions().m_DeafultTSFrequency;
}

int DocOnlineDelay()
{
    return GetCoreOptions().m_OnlineDelay;
}

// Only the value 1 switches this on; any other stored number counts as off.
bool DocSortUsingChannelNumbers()
{
    return GetCoreOptions().m_SortUsingChannelNumbers == 1;
}

void DocSendResultsToMatlab(std::vector<CPar*>& results, int layout, const std::string& matrixName,
                            int first)
{
    GetAppServices().SendResultsToMatlab(results, layout, matrixName, first);
}

void DocRunMatlabCommand(const std::string& command)
{
    GetAppServices().RunMatlabCommand(command);
}

bool DocHasFilesToMerge()
{
    return !GetAppServices().MergeFileList().empty();
}

void DocRefreshVarSelBar()
{
    GetAppServices().RefreshVarSelBar();
}

void DocDocumentClosed(CQelDoc* doc)
{
    GetAppServices().OnDocumentClosed(doc);
}

void DocSleep(int milliseconds)
{
    GetAppServices().SleepMs(milliseconds);
}
