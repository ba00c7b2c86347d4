#pragma once
// The options of the Neuralynx online client, one descriptor each: the
// store's key, the default, and the text and range of the options dialog.
#include "platform/OptionDesc.h"

inline constexpr TextOption kNlxServerName{"NeuralynxOnline", "NeuralynxServerName", "",
                                           "Neuralynx Server Name or IP Address:", OptionControl::Edit};
inline constexpr IntOption kNlxUpdatePeriod{"NeuralynxOnline", "NeuralynxAnalysisUpdatePeriodMilliseconds", 10000,
                                            "Update Data and Recalculate Analyses Every", OptionControl::Edit, "",
                                            100, 1000000000};
inline constexpr IntOption kNlxReset{"NeuralynxOnline", "NeuralynxDocReset", 1, "Reset Online Data File Every"};
// Edited beside the reset box, which labels it.
inline constexpr DoubleOption kNlxResetPeriodMinutes{"NeuralynxOnline", "NeuralynxDocResetPeriodMinutes", 30.0, "",
                                                     OptionControl::Edit, "", 0, 1e9};
// Empty: the program's library folder. On no page.
inline constexpr TextOption kNlxLibraryFolder{"NeuralynxOnline", "LibraryFolder", "", "", OptionControl::None};
