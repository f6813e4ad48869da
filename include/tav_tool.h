/*
 * TAV_Tool: small file and text routines shared by the reader library and the program.
 * Paths are UTF-8 texts. The routines keep no state and may run on any thread.
 */
#ifndef TAV_TOOL_H
#define TAV_TOOL_H

#include <stdint.h>
#include <stdio.h>

#if defined(TAV_TOOL_BUILDING)
#define TAV_TOOL_EXPORT __attribute__((visibility("default")))
#else
#define TAV_TOOL_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the file at a UTF-8 path with a C mode text; null when it cannot be opened. */
TAV_TOOL_EXPORT FILE* TAVfopen(const char* path, const char* mode);
/* Non-zero when a regular file (or a link to one) exists at the path. */
TAV_TOOL_EXPORT int TAVIsFileExists(const char* path);
/* The size of the file in bytes; 0 for a missing or empty file. */
TAV_TOOL_EXPORT uint64_t TAVGetFileSize(const char* path);
/* Non-zero on a little-endian host. */
TAV_TOOL_EXPORT int TAVIsLittleEndian(void);
/* Writes the UTF-8 form of one UTF-16 unit (at most 3 bytes) into a cleared 4-byte buffer. */
TAV_TOOL_EXPORT int TAVOneUnicode2UTF8(const void* unit, int unitSize, char* out);

#ifdef __cplusplus
}
#endif

#endif
