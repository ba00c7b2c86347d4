/*
 * Describes the binary contract between the program and a library loaded at run time: the records
 * the library fills and the pointer types through which its functions are called. The caller opens
 * a file to get a handle, reads the file record for the entity count, then the entity record for a
 * type and an item count, and these choose the calls that follow. Handles, entities and items are
 * plain 32-bit numbers, and the records are passed together with their size in bytes.
 */
#pragma once

// The records and functions of the published Neuroshare API, as a library
// that implements it exports them: plain C functions returning 0 for
// success, records packed to single bytes.

#include <cstdint>

extern "C" {

#pragma pack(push, 1)

// Byte packing puts dTimeStampResolution at offset 36, right after the count; natural 8-byte
// alignment would move it to 40 and the record would grow from 404 to 408 bytes.
struct ns_FILEINFO {
    char szFileType[32];
    uint32_t dwEntityCount;
    double dTimeStampResolution;
    double dTimeSpan;
    char szAppName[64];
    uint32_t dwTime_Year;
    uint32_t dwTime_Month;
    uint32_t dwTime_DayofWeek;
    uint32_t dwTime_Day;
    uint32_t dwTime_Hour;
    uint32_t dwTime_Min;
    uint32_t dwTime_Sec;
    uint32_t dwTime_MilliSec;
    char szFileComment[256];
};

// The type picks the info and data calls that fit the entity, and the item count bounds the
// indexes passed to them.
struct ns_ENTITYINFO {
    char szEntityLabel[32];
    uint32_t dwEntityType;
    uint32_t dwItemCount;
};

// The importer sizes its event buffer by dwMaxDataLength, so this record has to be read before any
// event data.
struct ns_EVENTINFO {
    uint32_t dwEventType;
    uint32_t dwMinDataLength;
    uint32_t dwMaxDataLength;
    char szCSVDesc[128];
};

struct ns_ANALOGINFO {
    double dSampleRate;
    double dMinVal;
    double dMaxVal;
    char szUnits[16];
    double dResolution;
    double dLocationX;
    double dLocationY;
    double dLocationZ;
    double dLocationUser;
    double dHighFreqCorner;
    uint32_t dwHighFreqOrder;
    char szHighFilterType[16];
    double dLowFreqCorner;
    uint32_t dwLowFreqOrder;
    char szLowFilterType[16];
    char szProbeInfo[128];
};

// Equal minimum and maximum sample counts mean that the segments all have one length, which the
// importer stores as waveforms.
struct ns_SEGMENTINFO {
    uint32_t dwSourceCount;
    uint32_t dwMinSampleCount;
    uint32_t dwMaxSampleCount;
    double dSampleRate;
    char szUnits[32];
};

struct ns_SEGSOURCEINFO {
    double dMinVal;
    double dMaxVal;
    double dResolution;
    double dSubSampleShift;
    double dLocationX;
    double dLocationY;
    double dLocationZ;
    double dLocationUser;
    double dHighFreqCorner;
    uint32_t dwHighFreqOrder;
    char szHighFilterType[16];
    double dLowFreqCorner;
    uint32_t dwLowFreqOrder;
    char szLowFilterType[16];
    char szProbeInfo[128];
};

struct ns_NEURALINFO {
    uint32_t dwSourceEntityID;
    uint32_t dwSourceUnitID;
    char szProbeInfo[128];
};

#pragma pack(pop)

// The library information record is never read here; it is passed as bytes.
typedef int32_t (*ns_GetLibraryInfoFn)(void* info, uint32_t size);
typedef int32_t (*ns_OpenFileFn)(const char* path, uint32_t* file);
typedef int32_t (*ns_CloseFileFn)(uint32_t file);
typedef int32_t (*ns_GetFileInfoFn)(uint32_t file, ns_FILEINFO* info, uint32_t size);
typedef int32_t (*ns_GetLastErrorMsgFn)(char* text, uint32_t size);
typedef int32_t (*ns_GetEntityInfoFn)(uint32_t file, uint32_t entity, ns_ENTITYINFO* info, uint32_t size);
typedef int32_t (*ns_GetEventInfoFn)(uint32_t file, uint32_t entity, ns_EVENTINFO* info, uint32_t size);
typedef int32_t (*ns_GetEventDataFn)(uint32_t file, uint32_t entity, uint32_t index, double* time, void* data,
                                     uint32_t size, uint32_t* returned);
typedef int32_t (*ns_GetNeuralInfoFn)(uint32_t file, uint32_t entity, ns_NEURALINFO* info, uint32_t size);
typedef int32_t (*ns_GetNeuralDataFn)(uint32_t file, uint32_t entity, uint32_t start, uint32_t count, double* times);
typedef int32_t (*ns_GetAnalogInfoFn)(uint32_t file, uint32_t entity, ns_ANALOGINFO* info, uint32_t size);
// The function sets contiguous to the length of the run without a gap, which may be shorter than
// count; the caller then asks again from the end of that run.
typedef int32_t (*ns_GetAnalogDataFn)(uint32_t file, uint32_t entity, uint32_t start, uint32_t count,
                                      uint32_t* contiguous, double* values);
typedef int32_t (*ns_GetSegmentInfoFn)(uint32_t file, uint32_t entity, ns_SEGMENTINFO* info, uint32_t size);
typedef int32_t (*ns_GetSegmentSourceInfoFn)(uint32_t file, uint32_t entity, uint32_t source,
                                             ns_SEGSOURCEINFO* info, uint32_t size);
// The size is in bytes, not samples, while samples returns a number of values for one source.
typedef int32_t (*ns_GetSegmentDataFn)(uint32_t file, uint32_t entity, int32_t index, double* time, double* data,
                                       uint32_t size, uint32_t* samples, int32_t* unit);
typedef int32_t (*ns_GetTimeByIndexFn)(uint32_t file, uint32_t entity, uint32_t index, double* time);

} // extern "C"

static_assert(sizeof(ns_FILEINFO) == 404);
static_assert(sizeof(ns_ENTITYINFO) == 40);
static_assert(sizeof(ns_EVENTINFO) == 140);
static_assert(sizeof(ns_ANALOGINFO) == 264);
static_assert(sizeof(ns_SEGMENTINFO) == 52);
static_assert(sizeof(ns_SEGSOURCEINFO) == 248);
static_assert(sizeof(ns_NEURALINFO) == 136);

// Entity types.
enum : uint32_t { ns_ENTITY_EVENT = 1, ns_ENTITY_ANALOG = 2, ns_ENTITY_SEGMENT = 3, ns_ENTITY_NEURAL = 4 };
// Event data types.
enum : uint32_t { ns_EVENT_TEXT = 0, ns_EVENT_CSV = 1, ns_EVENT_BYTE = 2, ns_EVENT_WORD = 3, ns_EVENT_DWORD = 4 };
