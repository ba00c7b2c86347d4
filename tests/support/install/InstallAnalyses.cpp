// Linked into every test program: the documents of the tests compute with
// the analyses installed, as the application's do after start-up.
#include "analyses/DocAnalyses.h"

namespace {

[[maybe_unused]] const bool g_AnalysesInstalled = (InstallDocAnalyses(), true);

} // namespace
