#pragma once
// The analyses that take timestamped variables only, as the rule of the type
// rows gives them (TakesTimestampsOnly, analyses/TimestampedVariables.h), in
// type order, each with its title: its button in the variables sheet without
// the dots that open its sheet, which is how their messages name it. A new
// type of timestamps alone joins the tests that walk this list by its row.

#include <string>
#include <vector>

#include "analyses/AnalysisTypes.h"
#include "analyses/TimestampedVariables.h"

struct SpikeTrainType {
    AnalysisType type;
    std::string title;
};

inline std::vector<SpikeTrainType> SpikeTrainTypes()
{
    std::vector<SpikeTrainType> types;
    for (int number = 0; number < kAnalysisTypeCount; ++number) {
        if (!TakesTimestampsOnly(number))
            continue;
        const AnalysisTypeInfo& info = *GetAnalysisTypeInfo(number);
        std::string title = info.m_Button.m_Text ? info.m_Button.m_Text : GetAnalysisName(info);
        while (!title.empty() && title.back() == '.')
            title.pop_back();
        types.push_back({*AnalysisTypeFromNumber(number), title});
    }
    return types;
}
