#pragma once
// The options of the Plexon online client, one descriptor each: the store's
// section and key and the default. The client's options dialog lays its rows
// out by hand; the strobed-name and position options are the readers'
// (io/import/ImportOptions.h), which the client takes from the Plexon
// import options (CPlexonImportOptions).
#include "platform/OptionDesc.h"

#include <string>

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

// The options of the "Plexon Client" and "Online" sections the client reads
// at every fetch.
struct CPlexonOnlineOptions {
    int m_UpdateInt = kPlxClientUpdateInt.def;      // ms between fetches
    int m_ResetType = kPlxClientResetType.def;      // 0 by update count, 1 on an event channel, 2 on a strobed value
    double m_ResetIntDouble = kPlxClientResetIntDouble.def; // minutes
    int m_ResetEvent = kPlxClientResetEvent.def;
    int m_ResetStrobe = kPlxClientResetStrobe.def;
    int m_CreateStrobed = kOnlineCreateStrobed.def;
    int m_OnlineSelAll = kOnlineSelAll.def;
    int m_OnlinePosData = kOnlinePosData.def;
    std::string m_LibraryFolder = kPlxClientLibraryFolder.def; // empty: the program's library folder
    OptionBindings Bindings()
    {
        return {BindOption(kPlxClientUpdateInt, m_UpdateInt),
                BindOption(kPlxClientResetType, m_ResetType),
                BindOption(kPlxClientResetIntDouble, m_ResetIntDouble),
                BindOption(kPlxClientResetEvent, m_ResetEvent),
                BindOption(kPlxClientResetStrobe, m_ResetStrobe),
                BindOption(kOnlineCreateStrobed, m_CreateStrobed),
                BindOption(kOnlineSelAll, m_OnlineSelAll),
                BindOption(kOnlinePosData, m_OnlinePosData),
                BindOption(kPlxClientLibraryFolder, m_LibraryFolder)};
    }
};
