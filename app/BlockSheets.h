#pragma once
// The analysis block's sheets in the application: "Analysis Properties",
// "Block Properties" and "Color Scale Properties", and the table dialogs the
// parameter grid opens for reference, filter, range, background and epoch
// lists.
class CQelApp;

void InstallBlockSheets(CQelApp& app);
