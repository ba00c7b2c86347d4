#include "analyses/numeric/ProgressStep.h"

void CProgressStep::Report()
{
    // Wired to IProgressReporting::Step once the reporting interface is in.
}
