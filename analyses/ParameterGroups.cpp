/*
 * Appends the parameter groups that analyses share and, after a computation, turns its Matlab and
 * Excel settings into queued effects. The entries are created with new and handed to the list, in
 * the order they are to appear. The delivery functions read the settings at once but leave the
 * sending to the effect. Their defaults for the names and the cell equal those the groups start
 * with, so a missing entry acts like an untouched one.
 */
#include "analyses/ParameterGroups.h"

#include <string>

#include "analyses/AnalysisEffects.h"
#include "analyses/ParameterNames.h"
#include "document/DocData.h"
#include "document/Par.h"
#include "platform/AppServices.h"

using namespace ParamName;

void AddSelectDataParameters(ParList& list, IDocData& data)
{
    list.push_back(new CPar(kSelectData, 0, kSelectDataChoices));
    list.push_back(new CPar(kSelectDataFromSec, 0.0));
    // The end time is read when the list is built; the entry does not follow a later change of the
    // document.
    list.push_back(new CPar(kSelectDataToSec, data.GetEndTime()));
}

void AddIntervalFilterParameter(ParList& list, IDocData& data)
{
    const std::string filters = data.GetIntervalFilterList();
    list.push_back(new CPar(kIntervalFilter, 0, filters.c_str()));
}

void AddSmoothParameters(ParList& list)
{
    list.push_back(new CPar(kSmooth, 0, kSmoothChoices));
    list.push_back(new CPar(kSmWidth, 3.0));
}

void AddAddToResultsParameter(ParList& list)
{
    // The three entries have the same name, so the caption is the only thing that finds the right
    // one.
    for (const char* caption : {"Bin left", "Bin middle", "Bin right"})
        list.push_back(new CPar(kAddToResults, short(0), caption));
}

void AddMatlabParameters(ParList& list)
{
    list.push_back(new CPar(kSendToMatlab, short(0), nullptr));
    list.push_back(new CPar(kMatrixName, "qel"));
    list.push_back(new CPar(kMatlabCommand, ""));
}

void AddExcelParameters(ParList& list)
{
    list.push_back(new CPar(kSendToExcel, 0, kExcelChoices));
    list.push_back(new CPar(kSheetName, "Qel"));
    list.push_back(new CPar(kTopLeft, "A1"));
}

int SendResultsToMatlabIfAsked(const ParList& params, ParList& results, int mode, int first)
{
    if (GetParameterInt(params, kSendToMatlab, 0) != 1)
        return 0;
    // Sent when the computation is whole (the list is the computation's own).
    const std::string name = GetParameterString(params, kMatrixName, "qel");
    const std::string command = GetParameterString(params, kMatlabCommand, "");
    // The name and command are copied, but results is held by reference and must still exist when
    // the effect runs.
    CAnalysisEffects::Add([&results, mode, name, first, command] {
        IAppServices& app = GetAppServices();
        app.SendResultsToMatlab(results, mode, name, first);
        if (!command.empty())
            app.RunMatlabCommand(command);
    });
    return 1;
}

int PostResultsToExcelIfAsked(const ParList& params, ParList& results, CBlock* block)
{
    const int mode = GetParameterInt(params, kSendToExcel, 0);
    // Zero, the default, and negative values send nothing; any other value is passed on as the
    // mode.
    if (mode <= 0)
        return 0;
    const std::string sheet = GetParameterString(params, kSheetName, "Qel");
    const std::string cell = GetParameterString(params, kTopLeft, "A1");
    // Here too results is held by reference, and block as a plain pointer, so both must outlive
    // the effect.
    CAnalysisEffects::Add(
        [&results, mode, block, sheet, cell] { GetAppServices().PostExcelExport(mode, block, &results, sheet, cell); });
    return 1;
}
