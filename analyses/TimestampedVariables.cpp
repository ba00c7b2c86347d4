#include "analyses/TimestampedVariables.h"

#include <cstring>

#include "analyses/AnalysisTypes.h"
#include "analyses/SpikeTrainSteps.h"
#include "document/Par.h"

namespace {

// The type's name as its button in the variables sheet says it, without
// the dots that open its sheet.
std::string AnalysisTitle(int type)
{
    const AnalysisTypeInfo* info = GetAnalysisTypeInfo(type);
    if (!info)
        return {};
    std::string title = info->m_Button.m_Text ? info->m_Button.m_Text : GetAnalysisName(*info);
    while (!title.empty() && title.back() == '.')
        title.pop_back();
    return title;
}

// 'FP01', 'FP02'
std::string QuotedNames(const std::vector<const CPar*>& vars)
{
    std::string names;
    for (const CPar* var : vars)
        names += (names.empty() ? "'" : ", '") + var->m_Name + "'";
    return names;
}

} // namespace

bool TakesTimestampsOnly(int type)
{
    // Two types whose button says "Timestamps" have their own answer for a
    // signal: perievent histograms versus time average a signal around the
    // reference events, and principal components leave signals out and
    // refuse a window without spike trains with their own message.
    if (type == static_cast<int>(AnalysisType::PsthVsTime) ||
        type == static_cast<int>(AnalysisType::PrincipalComponents))
        return false;
    const AnalysisTypeInfo* info = GetAnalysisTypeInfo(type);
    return info && info->m_Button.m_DataTypes && std::strcmp(info->m_Button.m_DataTypes, "Timestamps") == 0;
}

bool IsSampledSignal(const CPar& var)
{
    return var.m_Type == PAR_CONTINUOUS && !UsableTimestamps(&var, true);
}

CAnalysisVariables::CAnalysisVariables(int type, IAnalysisView* window) : m_Type(type), m_Window(window)
{
    if (!window)
        return;
    const bool timestampsOnly = TakesTimestampsOnly(type);
    for (int i = 0; i < window->GetVarCount(); ++i) {
        CPar* var = window->GetVarAt(i);
        if (timestampsOnly && var && IsSampledSignal(*var))
            m_LeftOut.push_back(var);
        else
            m_Kept.push_back(var);
    }
}

int CAnalysisVariables::GetVarCount() const
{
    return m_LeftOut.empty() && m_Window ? m_Window->GetVarCount() : static_cast<int>(m_Kept.size());
}

CPar* CAnalysisVariables::GetVarAt(int index) const
{
    if (m_LeftOut.empty() && m_Window)
        return m_Window->GetVarAt(index);
    return index >= 0 && index < static_cast<int>(m_Kept.size()) ? m_Kept[static_cast<size_t>(index)] : nullptr;
}

IAnalysisView* CAnalysisVariables::Computed()
{
    if (!m_Window)
        return nullptr;
    return m_LeftOut.empty() ? m_Window : this;
}

std::string CAnalysisVariables::Refusal() const
{
    if (m_LeftOut.empty() || !m_Kept.empty())
        return {};
    return AnalysisTitle(m_Type) + ": the analysis takes timestamped variables only.\n" + QuotedNames(m_LeftOut) +
           (m_LeftOut.size() == 1 ? " is a continuous variable." : " are continuous variables.");
}

std::string CAnalysisVariables::LeftOutNote() const
{
    if (m_LeftOut.empty() || m_Kept.empty())
        return {};
    return AnalysisTitle(m_Type) + ": the analysis takes timestamped variables only.\nNothing is calculated for the " +
           (m_LeftOut.size() == 1 ? "continuous variable " : "continuous variables ") + QuotedNames(m_LeftOut) + ".";
}

std::string CAnalysisVariables::NothingSelected() const
{
    if (!m_Window || m_Window->GetVarCount() > 0)
        return {};
    // The kinds as the type's "Supported Data Types:" list them.
    const AnalysisTypeInfo* info = GetAnalysisTypeInfo(m_Type);
    const std::string types = info && info->m_Button.m_DataTypes ? info->m_Button.m_DataTypes : "";
    std::string kinds = "variables";
    if (types == "Timestamps")
        kinds = "timestamped variables";
    else if (types.starts_with("Timestamps, Contin"))
        kinds = "timestamped or continuous variables";
    return AnalysisTitle(m_Type) + ": no variables are selected.\nSelect the " + kinds +
           " to analyze in the Variables sheet of the data window.";
}
