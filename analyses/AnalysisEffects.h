#pragma once
// What a computation changes outside its page (document variables, files,
// results sent to Matlab or Excel) waits until the computation is whole:
// CalculateAnalysis commits it then, and a computation that is stopped,
// that fails or that only puts a page back changes none of it.
#include <functional>
#include <vector>

class CAnalysisEffects {
public:
    // Collects the effects of the computations that run while it lives.
    CAnalysisEffects();
    // Effects neither committed nor discarded are discarded.
    ~CAnalysisEffects();
    CAnalysisEffects(const CAnalysisEffects&) = delete;
    CAnalysisEffects& operator=(const CAnalysisEffects&) = delete;

    // Runs the commits in the order they were added.
    void Commit();
    // Runs the discards, the last added first.
    void Discard();

    // commit: the change, made when the computation is whole. discard:
    // what takes back a change the computation made at once (it may be
    // empty). Without a collector the change is made now.
    static void Add(std::function<void()> commit, std::function<void()> discard = {});

private:
    struct Effect {
        std::function<void()> m_Commit;
        std::function<void()> m_Discard;
    };
    std::vector<Effect> m_Effects;
    CAnalysisEffects* m_Outer = nullptr;
};
