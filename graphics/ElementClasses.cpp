#include "graphics/ElementClasses.h"

#include "graphics/Line.h"
#include "graphics/Page.h"
#include "graphics/Text.h"

void EnsureElementClassesLinked()
{
    static const CRuntimeClass* const classes[] = {
        CElement::GetThisClass(), CParent::GetThisClass(), CPage::GetThisClass(),
        CText::GetThisClass(),    CLine::GetThisClass(),
    };
    (void)classes;
}
