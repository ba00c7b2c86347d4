#include "platform/Version.h"

namespace qel {
const char* VersionText() { return "0.1"; }
} // namespace qel
