/*
 * Lists the runtime classes of eight element types in one static table, so this function refers to
 * their object files without creating an element.
 */
#include "graphics/ElementClasses.h"

#include "graphics/Graph.h"
#include "graphics/Line.h"
#include "graphics/Page.h"
#include "graphics/Text.h"
#include "graphics/XAxis.h"
#include "graphics/YAxis.h"

void EnsureElementClassesLinked()
{
    static const CRuntimeClass* const classes[] = {
        CElement::GetThisClass(), CParent::GetThisClass(), CPage::GetThisClass(),
        CText::GetThisClass(),    CLine::GetThisClass(),  CGraph::GetThisClass(),
        CXAxis::GetThisClass(),   CYAxis::GetThisClass(),
    };
    (void)classes;
}
