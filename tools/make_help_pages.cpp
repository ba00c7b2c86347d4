// Writes the help beside the program from its sources (models/HelpFolder.h).
// A page that cannot be put together stops the build with what to add.
//
// usage: make_help_pages SOURCE_FOLDER OUTPUT_FOLDER
#include "models/HelpFolder.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_help_pages SOURCE_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    const HelpFolderRun run = WriteHelpFolder(argv[1], argv[2]);
    for (const std::string& error : run.m_Errors)
        std::fprintf(stderr, "make_help_pages: %s\n", error.c_str());
    return run.m_Errors.empty() ? 0 : 1;
}
