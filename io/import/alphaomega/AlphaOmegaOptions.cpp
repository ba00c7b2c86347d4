/*
 * Starts from the member defaults; ReadOptions works through bindings to that struct.
 */
#include "io/import/alphaomega/AlphaOmegaOptions.h"

#include "platform/Options.h"

CAlphaOmegaOptions AlphaOmegaOptionsFromProfile()
{
    CAlphaOmegaOptions o;
    ReadOptions(GetProfileStore(), o.Bindings());
    return o;
}
