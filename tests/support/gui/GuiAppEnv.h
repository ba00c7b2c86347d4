#pragma once
// One Qt application for the whole test program, with HOME, the XDG folders
// and the settings file inside a temporary folder, so nothing touches the
// real user's files.
#include <string>

// Creates the Qt application on first use; returns the temporary root folder.
const std::string& GuiTestRoot();
// Removes the settings and data files of earlier tests.
void ResetGuiTestFolders();
std::string GuiTestSettingsFile();
// The folder for pictures and files the tests leave behind: the environment's
// QEL_TEST_OUTPUT_DIR, else the build's artifacts folder.
std::string GuiTestOutputDir();
