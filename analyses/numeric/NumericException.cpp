/*
 * Turns a failure message into a thrown CNumericException.
 */
#include "analyses/numeric/NumericException.h"

void NumericFatalError(const std::string& message)
{
    throw CNumericException(message);
}
