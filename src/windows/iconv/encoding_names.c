/*
 * Turns an encoding name into the kind and code page number that the converter uses. The name is
 * cut at a double slash and put in capitals, then compared with the fixed spellings, then read as
 * an ISO-8859 part number, and last as a prefix followed by a code page number. The first match
 * wins, and a name that fits nowhere gives the unknown kind. Whether Windows has the numbered page
 * is not checked here; open_side does that.
 */
#include "encoding_names.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

/* Names without a number in them, and spellings of the Unicode forms. */
static const struct {
  /* Must be written in capitals, because it is compared with the capitalised input. */
  const char* name;
  struct morwick_encoding encoding;
} known_names[] = {
    {"UTF-8", {MORWICK_ENCODING_UTF8, 65001}},
    {"UTF8", {MORWICK_ENCODING_UTF8, 65001}},
    {"UTF-16LE", {MORWICK_ENCODING_UTF16LE, 1200}},
    {"UTF-16BE", {MORWICK_ENCODING_UTF16BE, 1201}},
    {"UTF-16", {MORWICK_ENCODING_UTF16, 1200}},
    {"UCS-2LE", {MORWICK_ENCODING_UTF16LE, 1200}},
    {"UCS-2BE", {MORWICK_ENCODING_UTF16BE, 1201}},
    {"US-ASCII", {MORWICK_ENCODING_CODE_PAGE, 20127}},
    {"ASCII", {MORWICK_ENCODING_CODE_PAGE, 20127}},
    {"LATIN1", {MORWICK_ENCODING_CODE_PAGE, 28591}},
    {"KOI8-R", {MORWICK_ENCODING_CODE_PAGE, 20866}},
    {"KOI8-U", {MORWICK_ENCODING_CODE_PAGE, 21866}},
    {"MACINTOSH", {MORWICK_ENCODING_CODE_PAGE, 10000}},
    {"MACROMAN", {MORWICK_ENCODING_CODE_PAGE, 10000}},
    {"MACCYRILLIC", {MORWICK_ENCODING_CODE_PAGE, 10007}},
    {"X-MAC-CYRILLIC", {MORWICK_ENCODING_CODE_PAGE, 10007}},
    {"SHIFT_JIS", {MORWICK_ENCODING_CODE_PAGE, 932}},
    {"SJIS", {MORWICK_ENCODING_CODE_PAGE, 932}},
    {"GBK", {MORWICK_ENCODING_CODE_PAGE, 936}},
    {"GB2312", {MORWICK_ENCODING_CODE_PAGE, 936}},
    {"EUC-KR", {MORWICK_ENCODING_CODE_PAGE, 949}},
    {"BIG5", {MORWICK_ENCODING_CODE_PAGE, 950}},
};

/* Names made of a prefix and a Windows code page number: CP1251, windows-1251, IBM866. */
static const char* const code_page_prefixes[] = {"CP", "WINDOWS-", "IBM", "MS-CP", "MS"};

/* ISO-8859-n is Windows code page 28590 + n. */
static const char* const iso_8859_prefixes[] = {"ISO-8859-", "ISO8859-", "ISO_8859-", "ISO8859"};

/* Accepts digits only, so an empty rest, a sign or a space fails and leaves *number unchanged. The
   limit is tested before multiplying, which keeps value at 1000009 or less and rules out overflow. */
static int parse_number(const char* text, unsigned* number) {
  if (*text == '\0') return 0;
  unsigned value = 0;
  for (; *text != '\0'; ++text) {
    if (!isdigit((unsigned char)*text) || value > 100000) return 0;
    value = value * 10 + (unsigned)(*text - '0');
  }
  *number = value;
  return 1;
}

static const char* after_prefix(const char* text, const char* prefix) {
  const size_t length = strlen(prefix);
  return strncmp(text, prefix, length) == 0 ? text + length : NULL;
}

struct morwick_encoding morwick_encoding_from_name(const char* name) {
  struct morwick_encoding unknown = {MORWICK_ENCODING_UNKNOWN, 0};
  char upper[64];
  size_t length = 0;
  for (; name[length] != '\0' && !(name[length] == '/' && name[length + 1] == '/'); ++length) {
    /* Keeps one place for the terminator, so names of up to 63 characters fit. */
    if (length + 1 >= sizeof upper) return unknown;
    upper[length] = (char)toupper((unsigned char)name[length]);
  }
  upper[length] = '\0';

  for (size_t i = 0; i < sizeof known_names / sizeof known_names[0]; ++i) {
    if (strcmp(upper, known_names[i].name) == 0) return known_names[i].encoding;
  }
  unsigned number = 0;
  for (size_t i = 0; i < sizeof iso_8859_prefixes / sizeof iso_8859_prefixes[0]; ++i) {
    const char* rest = after_prefix(upper, iso_8859_prefixes[i]);
    /* ISO-8859-5 gives 28590 + 5 = 28595. For "ISO8859-5" the prefix without a hyphen would leave
       "-5", which parse_number refuses. */
    if (rest != NULL && parse_number(rest, &number) && number >= 1 && number <= 16) {
      struct morwick_encoding iso = {MORWICK_ENCODING_CODE_PAGE, 28590 + number};
      return iso;
    }
  }
  for (size_t i = 0; i < sizeof code_page_prefixes / sizeof code_page_prefixes[0]; ++i) {
    const char* rest = after_prefix(upper, code_page_prefixes[i]);
    if (rest != NULL && parse_number(rest, &number)) {
      /* These three numbers need the Unicode kinds, as the code page path handles only pages of
         one or two bytes per character. The entries are taken by position, so the order at the top
         of known_names matters. */
      if (number == 65001) return known_names[0].encoding;
      if (number == 1200) return known_names[2].encoding;
      if (number == 1201) return known_names[3].encoding;
      struct morwick_encoding code_page = {MORWICK_ENCODING_CODE_PAGE, number};
      return code_page;
    }
  }
  return unknown;
}
