#pragma once

// The C interface of the Plexon client library (libPlexClient.so) as the
// online client calls it. The library is the vendor's side: it talks to the
// acquisition server and hands over the records buffered since the last call.
// Functions must not let a C++ exception out.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One server record, 16 bytes, little-endian.
typedef struct PL_Event {
    int8_t Type;            // 1 spike, 4 external event; other types are skipped
    uint8_t Reserved1[3];
    uint32_t TimeStamp;     // server ticks
    int16_t Channel;
    int16_t Unit;           // for an event on channel 257: the strobed word
    uint8_t Reserved2[4];
} PL_Event;

#define PL_SINGLE_WF_TYPE 1
#define PL_EXT_EVENT_TYPE 4
#define PL_STROBED_CHANNEL 257
#define PL_MAX_RECORDS 10000

// Registers the client; type 2, window is an opaque handle of the caller.
// Nonzero on success.
typedef int (*PL_InitClientEx2Fn)(int type, void* window);
// Length of one server tick in microseconds (25, 40 or 50).
typedef int (*PL_GetTimeStampTickFn)(void);
// *count holds the capacity on entry and the number of records written on return.
typedef int (*PL_GetTimeStampStructuresFn)(int* count, PL_Event* records);
typedef void (*PL_CloseClientFn)(void);

#ifdef __cplusplus
}
static_assert(sizeof(PL_Event) == 16, "server record layout");
#endif
