/* The iconv interface for Windows, where there is no iconv: libxml2, FreeXL and the
 * archive-name decoding link against this adapter over the Win32 code-page API.
 * On other systems the C library's own iconv serves and this header is not used. */
#ifndef MORWICK_PLATFORM_ICONV_H
#define MORWICK_PLATFORM_ICONV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct morwick_iconv_state* iconv_t;

/* Opens a converter from `fromcode` to `tocode` (names as iconv knows them: "UTF-8",
 * "UTF-16LE", "CP1251", "windows-1251", "CP866", "ISO-8859-5", "KOI8-R", ...). Returns
 * (iconv_t)-1 with errno EINVAL for an encoding it does not know. */
iconv_t iconv_open(const char* tocode, const char* fromcode);

/* Converts as POSIX iconv does: stops with E2BIG when the output is full, EILSEQ at an
 * invalid or unrepresentable character (*inbuf points at it), EINVAL at an incomplete
 * character at the end of the input. A null *inbuf resets the converter. */
size_t iconv(iconv_t cd, char** inbuf, size_t* inbytesleft, char** outbuf, size_t* outbytesleft);

int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif

#endif
