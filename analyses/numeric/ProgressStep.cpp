/*
 * Holds the replaceable clock behind the progress pacing and passes steps and stop queries on to
 * the application. A null clock selects the steady one, so g_Clock can always be called.
 */
#include "analyses/numeric/ProgressStep.h"

#include "platform/AppServices.h"
#include "platform/Reporting.h"

#include <atomic>
#include <chrono>

namespace {

std::int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::atomic<ProgressStepClock> g_Clock{&SteadyMs};

} // namespace

void SetProgressStepClock(ProgressStepClock clock) { g_Clock = clock ? clock : &SteadyMs; }

std::int64_t CProgressStep::NowMs() { return g_Clock.load(std::memory_order_relaxed)(); }

void CProgressStep::Report()
{
    // AfterStage has already checked m_Progress for null.
    m_Progress->Step(4);
}

bool CProgressStep::Stopped(std::uint64_t work)
{
    return CalculationStopped(work);
}
