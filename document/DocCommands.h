#pragma once
// The commands of a data document's Edit, Analysis and Markers menus. The
// document's data window receives them (ICommandTarget) and passes them to
// CQelDoc::OnDocCommand; CQelDoc::IsDocCommandEnabled enables them.

enum DocCommand : int {
    ID_ADD_INTERVAL_VARIABLE = 33200, // "Edit > Add Interval Variable..."
    ID_ADD_POP_VECTOR,                // "Edit > Add Population Vector..."
    ID_SET_NEURON_POSITIONS,          // "Edit > Set Positions of the Neurons..."
    ID_DELETE_VARIABLES,              // "Edit > Delete Variables..."
    ID_COPY_VARS_TO_FILE,             // "Edit > Copy Selected Variables to Another File..."
    ID_OPERATIONS_ON_VARIABLES,       // "Edit > Operations on Data Variables..."
    ID_SELECT_VARIABLES,              // "Analysis > Select Variables ..."
    ID_MARKERS_SPLIT,                 // "Markers > Split Into Multiple Events..."
    ID_MARKERS_EXTRACT_EVENTS,        // "Markers > Extract Events..."
    ID_MARKERS_EXTRACT_POSITIONS,     // "Markers > Extract Position Variables"
    ID_DOC_COMMAND_LAST = ID_MARKERS_EXTRACT_POSITIONS,
};

inline bool IsDocCommand(int id) { return id >= ID_ADD_INTERVAL_VARIABLE && id <= ID_DOC_COMMAND_LAST; }
// The menu text of a command ("" for others).
const char* DocCommandText(int id);
