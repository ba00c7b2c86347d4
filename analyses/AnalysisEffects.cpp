/*
 * Keeps nested collectors linked through g_Current: Add reaches the innermost, and each destructor
 * restores its outer one, so they must die in reverse order.
 */
#include "analyses/AnalysisEffects.h"

#include <utility>

namespace {

CAnalysisEffects* g_Current = nullptr;

} // namespace

CAnalysisEffects::CAnalysisEffects() : m_Outer(g_Current)
{
    g_Current = this;
}

CAnalysisEffects::~CAnalysisEffects()
{
    Discard();
    g_Current = m_Outer;
}

void CAnalysisEffects::Commit()
{
    std::vector<Effect> effects;
    // Emptied first, so the destructor's Discard cannot undo what was committed.
    effects.swap(m_Effects);
    // A commit that computes (a message box's loop) collects nothing here.
    CAnalysisEffects* self = g_Current;
    // Effects added by a commit go to the outer collector, or run at once without one.
    g_Current = m_Outer;
    for (Effect& e : effects)
        if (e.m_Commit)
            e.m_Commit();
    g_Current = self;
}

void CAnalysisEffects::Discard()
{
    std::vector<Effect> effects;
    effects.swap(m_Effects);
    for (auto e = effects.rbegin(); e != effects.rend(); ++e)
        if (e->m_Discard)
            e->m_Discard();
}

void CAnalysisEffects::Add(std::function<void()> commit, std::function<void()> discard)
{
    if (!g_Current) {
        if (commit)
            commit();
        return;
    }
    g_Current->m_Effects.push_back(Effect{std::move(commit), std::move(discard)});
}
