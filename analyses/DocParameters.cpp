// The document's side of analysis parameters: default lists and the guarded
// reading of a time.
#include "analyses/DefaultParameters.h"
#include "analyses/DocAnalyses.h"
#include "analyses/ParameterNames.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "platform/Helpers.h"

namespace {

// The limits of a signed 32-bit tick count; a double holds both exactly.
constexpr double kMinTick = -2147483648.0;
constexpr double kMaxTick = 2147483647.0;

} // namespace

void CreateDefaultParameters(CQelDoc& doc, int type, ParList& params)
{
    DeleteParameters(params);
    AddDefaultParameters(type, params, doc, doc.m_ContinuousVarList);
    // Comes after the type's entries; for a type outside 0..25 it is the only entry.
    params.push_back(new CPar(ParamName::kBlockParameters, ParamName::kBlockParameters));
}

int CheckParameterRange(CQelDoc& doc, const ParList& params, double* value, ParameterName name)
{
    const CPar* par = FindParameter(params, name);
    if (!par) {
        ShowMessage("Parameter '%s' not found.", name.Text() ? name.Text() : "");
        return 0;
    }
    const double seconds = par->m_Value;
    // Stored before the range check, so a caller that gets 0 for a value out of range still finds
    // it here; only a missing parameter leaves it untouched.
    if (value)
        *value = seconds;
    // At 40000 ticks per second, for example, the upper limit is 2147483647 / 40000, about 53687
    // s.
    const double ticks = seconds * doc.m_TimestampFrequency;
    // Written so that a NaN fails as well.
    if (!(ticks >= kMinTick && ticks <= kMaxTick)) {
        ShowMessage("Invalid '%s' value. The value should be within range (%.3fs, %.3fs)", name.Text(),
                    kMinTick / doc.m_TimestampFrequency, kMaxTick / doc.m_TimestampFrequency);
        return 0;
    }
    return 1;
}
