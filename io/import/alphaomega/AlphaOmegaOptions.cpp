#include "io/import/alphaomega/AlphaOmegaOptions.h"

#include "platform/Options.h"

CAlphaOmegaOptions AlphaOmegaOptionsFromProfile()
{
    const IProfileStore& p = GetProfileStore();
    CAlphaOmegaOptions o;
    o.m_ZeroBeg = p.GetProfileInt("MAP", "ZeroBeg", 0);
    o.m_ImpWaves = p.GetProfileInt("MAP", "AO_ImpWaves", 1);
    o.m_CreateZeroFlagEvent = p.GetProfileInt("MAP", "AO_CreateZeroFlagEvent", 0);
    o.m_AddChanNumber = p.GetProfileInt("MAP", "AO_AddChanNumber", 0);
    o.m_ImpWavesFromMAP = p.GetProfileInt("MAP", "AO_ImpWavesFromMAP", 1);
    o.m_CreateFlagOneEvent = p.GetProfileInt("MAP", "AOCreateFlagOneEvent", 1);
    return o;
}
