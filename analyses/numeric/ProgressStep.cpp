#include "analyses/numeric/ProgressStep.h"

#include "platform/AppServices.h"
#include "platform/Reporting.h"

void CProgressStep::Report()
{
    m_Progress->Step(4);
}

bool CProgressStep::Stopped(std::uint64_t work)
{
    return CalculationStopped(work);
}
