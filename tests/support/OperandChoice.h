#pragma once
// Picks an operand of the operations model by name, as the user picks it
// from the operand list.
#include "document/Par.h"
#include "models/OpModel.h"

#include <gtest/gtest.h>

inline void ChooseOperand(const ParList& list, int& selection, const char* name)
{
    selection = -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->m_Name == name)
            selection = static_cast<int>(i);
    ASSERT_GE(selection, 0) << name;
}
