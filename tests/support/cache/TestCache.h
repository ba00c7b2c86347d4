#pragma once
// Every test program keeps its cache in a folder of its own: from the
// program's start $XDG_CACHE_HOME names a held folder in the build's
// test-artifacts folder (on a disk, as a user's cache is), so a test that
// reaches for the user's cache folder (the default folder of undo
// snapshots, a Qel it starts) never writes there. The folder goes at the
// program's end; one a killed program left goes at the next start.
#include <filesystem>
#include <string>

// The program's cache folder ($XDG_CACHE_HOME as the program started).
const std::string& TestCacheHome();

// A folder of the program's own for pages and undo snapshots, chosen as
// the application chooses its own (a disk folder where the temporary
// folder is kept in memory) but with TestCacheHome() for the user's cache;
// ends with '/'.
const std::string& TestPagesFolder();

// A folder of a test's own, `name` in TestPagesFolder() (a disk folder
// where the temporary folder is kept in memory, where a page file will not
// write), made empty; it goes with the program's folder where the test
// leaves it.
std::filesystem::path TestDiskFolder(const std::string& name);
