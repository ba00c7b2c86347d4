#pragma once

// The C interface of the Neuralynx client library (libQelNeuralynx.so). The
// library reaches the acquisition server; the program only asks it for the
// records gathered since the last call. Functions must not let a C++
// exception out.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)
// One server record, 52 bytes, packed, little-endian.
typedef struct NlxRecord {
    int32_t Type;           // 1 spike, 2 event; other types are skipped
    char Name[32];          // source name, zero-terminated when shorter; may be empty
    int32_t Electrode;      // spike: electrode number from 0
    int32_t Cell;           // spike: cell number; event: TTL value
    int64_t TimeStamp;      // microseconds
} NlxRecord;
#pragma pack(pop)

#define NLX_SPIKE_TYPE 1
#define NLX_EVENT_TYPE 2
#define NLX_MAX_RECORDS 10000
#define NLX_LIBRARY_VERSION 101
#define NLX_ERROR_BUFFER 1024

typedef int (*GetLibraryVersionFn)(void);
// Nonzero when connected; on 0 a zero-terminated error text in error (1024 bytes).
typedef int (*ConnectToNLServerFn)(const char* server, char* error);
typedef int (*DisconnectFromNLServerFn)(void);
// Nonzero when records were delivered, *count (capacity on entry) set to their number.
typedef int (*GetTimestampsFn)(int* count, NlxRecord* records);

#ifdef __cplusplus
}
static_assert(sizeof(NlxRecord) == 52, "server record layout");
#endif
