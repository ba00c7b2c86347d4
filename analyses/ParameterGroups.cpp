#include "analyses/ParameterGroups.h"

#include <string>

#include "document/DocData.h"
#include "document/Par.h"
#include "platform/AppServices.h"

void AddSelectDataParameters(ParList& list, IDocData& data)
{
    list.push_back(new CPar("Select Data", 0, kSelectDataChoices));
    list.push_back(new CPar("Select Data From (sec)", 0.0));
    list.push_back(new CPar("Select Data To (sec)", data.GetEndTime()));
}

void AddIntervalFilterParameter(ParList& list, IDocData& data)
{
    const std::string filters = data.GetIntervalFilterList();
    list.push_back(new CPar("Interval filter", 0, filters.c_str()));
}

void AddSmoothParameters(ParList& list)
{
    list.push_back(new CPar("Smooth", 0, kSmoothChoices));
    list.push_back(new CPar("Sm. width", 3.0));
}

void AddAddToResultsParameter(ParList& list)
{
    for (const char* caption : {"Bin left", "Bin middle", "Bin right"})
        list.push_back(new CPar(kAddToResults, short(0), caption));
}

void AddMatlabParameters(ParList& list)
{
    list.push_back(new CPar("Send to Matlab", short(0), nullptr));
    list.push_back(new CPar("Matrix Name", "qel"));
    list.push_back(new CPar("Matlab command", ""));
}

void AddExcelParameters(ParList& list)
{
    list.push_back(new CPar("Send to Excel", 0, kExcelChoices));
    list.push_back(new CPar("Sheet Name", "Qel"));
    list.push_back(new CPar("TopLeft", "A1"));
}

int SendResultsToMatlabIfAsked(const ParList& params, ParList& results, int mode, int first)
{
    if (GetParameterInt(params, "Send to Matlab", 0) != 1)
        return 0;
    IAppServices& app = GetAppServices();
    app.SendResultsToMatlab(results, mode, GetParameterString(params, "Matrix Name", "qel"), first);
    const std::string command = GetParameterString(params, "Matlab command", "");
    if (!command.empty())
        app.RunMatlabCommand(command);
    return 1;
}

int PostResultsToExcelIfAsked(const ParList& params, ParList& results, CBlock* block)
{
    const int mode = GetParameterInt(params, "Send to Excel", 0);
    if (mode <= 0)
        return 0;
    GetAppServices().PostExcelExport(mode, block, &results, GetParameterString(params, "Sheet Name", "Qel"),
                                     GetParameterString(params, "TopLeft", "A1"));
    return 1;
}
