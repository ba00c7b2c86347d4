/*
 * Gathers the bindings of the readers' options into one list and lays the pending m_Changes over
 * the stored options: the getters prefer a pending value, and KeepChanges stores the pending
 * values and then clears them.
 */
#include "io/ReaderOptions.h"

#include "platform/Options.h"

OptionBindings ImportOptions::Bindings()
{
    OptionBindings all;
    for (OptionBindings part : {m_Plexon.Bindings(), m_Neuralynx.Bindings(), m_Text.Bindings(), m_Merge.Bindings(),
                                m_PlexonOnline.Bindings(), m_Spike2.Bindings(), m_Nev.Bindings(),
                                m_DataWave.Bindings(), m_Mcs.Bindings(), m_AlphaOmega.Bindings()})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

int ImportOptions::LynxUseTT() const
{
    // Any value from 0 up is a pending choice, so 0 overrides the stored value too; negative means
    // none.
    return m_Changes.m_LynxUseTT >= 0 ? m_Changes.m_LynxUseTT : m_Neuralynx.m_LynxUseTT;
}

double ImportOptions::DefaultFrequency() const
{
    return m_Changes.m_DefaultFrequency > 0.0 ? m_Changes.m_DefaultFrequency : GetCoreOptions().m_DeafultTSFrequency;
}

void ImportOptions::KeepChanges()
{
    if (m_Changes.m_DefaultFrequency > 0.0)
        GetCoreOptions().m_DeafultTSFrequency = m_Changes.m_DefaultFrequency;
    if (m_Changes.m_LynxUseTT >= 0)
        m_Neuralynx.m_LynxUseTT = m_Changes.m_LynxUseTT;
    if (m_Changes.m_DialogFrequencyTaken)
        m_Text.m_FrequencyGiven = 0;
    m_Changes = ImportOptionChanges();
}
