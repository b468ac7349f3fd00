/* SPDX-License-Identifier: MIT */
/* The C boundary of the Korva library: five functions, frozen.
 *
 * On 32-bit Windows they are exported by KORVA32.DLL with plain names and
 * ordinals 1 to 5, in the stdcall convention (each removes its own
 * arguments); on 64-bit Windows by KORVA64.DLL, with the same names and
 * ordinals in the one calling convention there is. The native build exports the same names as plain C
 * functions. All text is single-byte and NUL-terminated; no buffer size
 * crosses the boundary, so Answer must be large enough for the whole answer
 * and Directory must hold at least 261 bytes.
 */
#ifndef KORVA_API_KORVA_H_
#define KORVA_API_KORVA_H_

#include <stdint.h>

#if defined(_WIN32)
#define KORVA_CALL __stdcall
#else
#define KORVA_CALL
#endif

#if defined(_WIN32)
#define KORVA_EXPORT
#else
#define KORVA_EXPORT __attribute__((visibility("default")))
#endif

/* The file name of the Windows library for the host's word size, as a host
 * that loads it with LoadLibraryA names it. */
#if defined(_WIN64)
#define KORVA_DLL_NAME "KORVA64.DLL"
#elif defined(_WIN32)
#define KORVA_DLL_NAME "KORVA32.DLL"
#endif

#define KvErrNoDatabase 301
#define KvErrBadOverlay 302
#define KvErrNoCallsign 303

#ifdef __cplusplus
extern "C" {
#endif

/* Full lookup: writes "FULL LOOKUP" and a NUL into Answer, then looks up. */
KORVA_EXPORT int32_t KORVA_CALL KvFindFull(const char* Callsign, char* Answer);
/* Lookup; brief unless Answer begins with "FULL LOOKUP" on entry. */
KORVA_EXPORT int32_t KORVA_CALL KvFindMgr(const char* Callsign, char* Answer);
/* Searches for the data directory; writes it into Directory on success. */
KORVA_EXPORT int32_t KORVA_CALL KvFindPath(char* Directory);
/* Sets the data directory; 1 when it holds a usable catalogue. */
KORVA_EXPORT int32_t KORVA_CALL KvSetPath(const char* Path);
/* Entry routine: 1 for process attach, 0 for any other reason. */
KORVA_EXPORT int32_t KORVA_CALL LIBMAIN(void* Instance, int32_t Reason,
                                        void* Reserved);

#ifdef __cplusplus
}
#endif

#endif /* KORVA_API_KORVA_H_ */
