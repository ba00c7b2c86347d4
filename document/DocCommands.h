#pragma once
#include "platform/CommandIds.h"

// The commands of a data document's Edit, Analysis and Markers menus. The
// document's data window receives them (ICommandTarget) and passes them to
// CQelDoc::OnDocCommand; CQelDoc::IsDocCommandEnabled enables them.

enum DocCommand : int {
    ID_ADD_INTERVAL_VARIABLE = CommandId::kAddIntervalVariable,         // "Edit > Add Interval Variable..."
    ID_ADD_POP_VECTOR = CommandId::kAddPopulationVector,                // "Edit > Add Population Vector..."
    ID_SET_NEURON_POSITIONS = CommandId::kSetNeuronPositions,           // "Edit > Set Positions of the Neurons..."
    ID_DELETE_VARIABLES = CommandId::kDeleteVariables,                  // "Edit > Delete Variables..."
    ID_COPY_VARS_TO_FILE = CommandId::kCopyVariablesToFile,             // "Edit > Copy Selected Variables to Another File..."
    ID_OPERATIONS_ON_VARIABLES = CommandId::kOperationsOnVariables,     // "Edit > Operations on Data Variables..."
    ID_SELECT_VARIABLES = CommandId::kSelectVariables,                  // "Analysis > Select Variables ..."
    ID_MARKERS_SPLIT = CommandId::kMarkersSplit,                        // "Markers > Split Into Multiple Events..."
    ID_MARKERS_EXTRACT_EVENTS = CommandId::kMarkersExtractEvents,       // "Markers > Extract Events..."
    ID_MARKERS_EXTRACT_POSITIONS = CommandId::kMarkersExtractPositions, // "Markers > Extract Position Variables"
    // The range is the document group of platform/CommandIds.h, not a copy
    // kept by hand: a line added there is inside it.
    ID_DOC_COMMAND_FIRST = CommandId::kFirstDocumentCommand,
    ID_DOC_COMMAND_LAST = CommandId::kLastDocumentCommand,
};

static_assert(ID_ADD_INTERVAL_VARIABLE == ID_DOC_COMMAND_FIRST && ID_MARKERS_EXTRACT_POSITIONS == ID_DOC_COMMAND_LAST,
              "the document group of platform/CommandIds.h has a command that DocCommand does not name: add its ID_ "
              "line above (and move this check to it), its menu text to DocCommandText and its work to "
              "CQelDoc::OnDocCommand");

inline constexpr bool IsDocCommand(int id) { return id >= ID_DOC_COMMAND_FIRST && id <= ID_DOC_COMMAND_LAST; }
// The menu text of a command ("" for others).
const char* DocCommandText(int id);
