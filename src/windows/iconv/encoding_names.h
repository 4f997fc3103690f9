/* Encoding names as iconv users spell them, resolved to what the adapter converts with. */
#ifndef MORWICK_ENCODING_NAMES_H
#define MORWICK_ENCODING_NAMES_H

enum morwick_encoding_kind {
  MORWICK_ENCODING_UNKNOWN,
  MORWICK_ENCODING_UTF8,
  MORWICK_ENCODING_UTF16LE,
  MORWICK_ENCODING_UTF16BE,
  /* UTF-16 with a byte-order mark: read in the order the mark gives (big-endian without
   * one), written little-endian after a mark, as glibc does. */
  MORWICK_ENCODING_UTF16,
  MORWICK_ENCODING_CODE_PAGE
};

struct morwick_encoding {
  enum morwick_encoding_kind kind;
  unsigned code_page; /* for MORWICK_ENCODING_CODE_PAGE */
};

/* Resolves a name, letter case ignored; suffixes such as "//TRANSLIT" are dropped. */
struct morwick_encoding morwick_encoding_from_name(const char* name);

#endif
