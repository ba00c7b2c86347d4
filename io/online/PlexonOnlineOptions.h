#pragma once
// The options of the Plexon online client, one descriptor each: the store's
// section and key and the default. The client's options dialog lays its rows
// out by hand; the strobed-name and position options are the readers'
// (io/import/ImportOptions.h).
#include "platform/OptionDesc.h"

inline constexpr IntOption kPlxClientUpdateInt{"Plexon Client", "UpdateInt", 10000, "", OptionControl::None};
inline constexpr DoubleOption kPlxClientResetIntDouble{"Plexon Client", "ResetIntDouble", 5.0, "",
                                                       OptionControl::None};
inline constexpr IntOption kPlxClientResetType{"Plexon Client", "ResetType", 0, "", OptionControl::None};
inline constexpr IntOption kPlxClientResetEvent{"Plexon Client", "ResetEvent", 1, "", OptionControl::None};
inline constexpr IntOption kPlxClientResetStrobe{"Plexon Client", "ResetStrobe", 1, "", OptionControl::None};
// Folder of libPlexClient.so; empty: the program's folder.
inline constexpr TextOption kPlxClientLibraryFolder{"Plexon Client", "LibraryFolder", "", "", OptionControl::None};
inline constexpr IntOption kOnlineCreateStrobed{"Online", "CreateStrobed", 1, "", OptionControl::None};
inline constexpr IntOption kOnlineSelAll{"Online", "OnlineSelAll", 0, "", OptionControl::None};
inline constexpr IntOption kOnlinePosData{"Online", "Online_Pos_Data", 0, "", OptionControl::None};
