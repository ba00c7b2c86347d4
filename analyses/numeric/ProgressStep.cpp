#include "analyses/numeric/ProgressStep.h"

#include "platform/Reporting.h"

void CProgressStep::Report()
{
    m_Progress->Step(4);
}
