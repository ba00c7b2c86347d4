#pragma once
// One Qt application for the whole test program, with HOME, the XDG folders
// (the cache in HOME's ".cache") and the settings file inside a temporary folder, so nothing touches the
// real user's files.
#include <string>

class QWidget;

// Creates the Qt application on first use; returns the temporary root folder.
const std::string& GuiTestRoot();
// The application of the test program will run on the screens that the
// file describes (the offscreen platform's "configfile" option: names,
// geometry, dpi). Takes effect only before the first GuiTestRoot(), so a
// test file calls it from a static initializer; false when too late.
bool UseOffscreenScreens(const std::string& configFile);
// Removes the settings, data files and documents of earlier tests.
void ResetGuiTestFolders();
std::string GuiTestSettingsFile();
// The folder for pictures and files the tests leave behind: the environment's
// QEL_TEST_OUTPUT_DIR, else the build's artifacts folder.
std::string GuiTestOutputDir();
// Saves a picture of `window` with `floating` (a tool window of its own)
// drawn where it stands over it, into GuiTestOutputDir()/name.
void SaveWindowWithFloating(QWidget& window, QWidget& floating, const std::string& name);
