/* libcharset's one function, which FreeXL includes on Windows. */
#ifndef MORWICK_PLATFORM_LOCALCHARSET_H
#define MORWICK_PLATFORM_LOCALCHARSET_H

#ifdef __cplusplus
extern "C" {
#endif

/* The ANSI code page's name as iconv_open accepts it ("CP1251", or "UTF-8" under a UTF-8
 * application manifest). */
const char* locale_charset(void);

#ifdef __cplusplus
}
#endif

#endif
