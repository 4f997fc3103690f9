/* iconv over the Win32 code-page API. Each conversion decodes one character of the source
 * into a code point and encodes it into the target, so every pair of supported encodings
 * converts and the POSIX error contract (E2BIG, EILSEQ, EINVAL) holds per character.
 * Single-byte code pages are read through a table filled once from MultiByteToWideChar;
 * double-byte ones (Shift_JIS, GBK, ...) ask Windows per character. */
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "encoding_names.h"
#include "iconv.h"

/* Lies above the last code point, 0x10FFFF, so it cannot be mistaken for a real character. It
   marks an unmapped byte in the table, and a step of decode that took bytes but yielded nothing to
   write. */
#define NO_CHARACTER 0xFFFFFFFFu

struct byte_of_character {
  WCHAR character;
  unsigned char byte;
};

/* The source side is read through byte_to_character and the target side through character_to_byte.
   For Unicode forms and double-byte pages both tables stay zeroed and unused. */
struct side {
  struct morwick_encoding encoding;
  UINT max_char_size;
  uint32_t byte_to_character[256];           /* single-byte code pages */
  struct byte_of_character character_to_byte[256]; /* sorted by character */
  /* Counts the filled entries of character_to_byte. Entries past it are not part of the sorted
     range and must stay out of the search. */
  size_t mapped_bytes;
};

/* Both marks carry over from one iconv call to the next, so a text may arrive in pieces. */
struct morwick_iconv_state {
  struct side from;
  struct side to;
  int source_big_endian; /* UTF-16 source: -1 until the byte-order mark (or its absence) is seen */
  int mark_written;      /* UTF-16 target: the byte-order mark is out */
};

/* Used by both qsort and bsearch, which must agree on the order. The byte is ignored, so a search
   key needs only its character. */
static int compare_characters(const void* left, const void* right) {
  const WCHAR a = ((const struct byte_of_character*)left)->character;
  const WCHAR b = ((const struct byte_of_character*)right)->character;
  return (a > b) - (a < b);
}

/* Returns 1 when the encoding can be used, else 0. Expects a zeroed side, because the Unicode
   kinds return before the other fields are set. */
static int open_side(struct side* side, const char* name) {
  side->encoding = morwick_encoding_from_name(name);
  if (side->encoding.kind == MORWICK_ENCODING_UNKNOWN) return 0;
  if (side->encoding.kind != MORWICK_ENCODING_CODE_PAGE) return 1;

  const UINT code_page = side->encoding.code_page;
  CPINFO info;
  if (!IsValidCodePage(code_page) || !GetCPInfo(code_page, &info)) return 0;
  side->max_char_size = info.MaxCharSize;
  if (info.MaxCharSize == 2) return 1;
  if (info.MaxCharSize != 1) return 0; /* stateful or four-byte code pages are not needed */

  side->mapped_bytes = 0;
  for (unsigned byte = 0; byte < 256; ++byte) {
    const char source = (char)byte;
    WCHAR character = 0;
    /* The flag makes an undefined byte fail instead of becoming a replacement character, so it can
       be reported as EILSEQ later. */
    if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, &source, 1, &character, 1) == 1) {
      side->byte_to_character[byte] = character;
      side->character_to_byte[side->mapped_bytes].character = character;
      side->character_to_byte[side->mapped_bytes].byte = (unsigned char)byte;
      ++side->mapped_bytes;
    } else {
      side->byte_to_character[byte] = NO_CHARACTER;
    }
  }
  /* Byte order is not character order: in code page 1251 byte 0xB8 is U+0451, but the later byte
     0xC0 is U+0410. The binary search in encode needs them sorted. */
  qsort(side->character_to_byte, side->mapped_bytes, sizeof side->character_to_byte[0], compare_characters);
  return 1;
}

/* Reads one character; returns 0, EILSEQ or EINVAL and sets *used to the bytes taken. */
static int decode_utf8(const unsigned char* in, size_t left, uint32_t* code_point, size_t* used) {
  /* Needs at least one byte; the loop in iconv guarantees it. */
  const unsigned char lead = in[0];
  size_t length;
  uint32_t value;
  uint32_t smallest;
  if (lead < 0x80) {
    *code_point = lead;
    *used = 1;
    return 0;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    /* Leads 0xC0 and 0xC1 are refused, as they could only begin two-byte spellings of characters
       below 0x80. */
    length = 2, value = lead & 0x1Fu, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, smallest = 0x10000;
  } else {
    return EILSEQ;
  }
  for (size_t i = 1; i < length; ++i) {
    /* Reached only while the bytes so far are valid: E2 82 at the end of the input is EINVAL, to
       be continued by the caller, whereas E2 41 is EILSEQ at once. */
    if (i >= left) return EINVAL;
    if ((in[i] & 0xC0) != 0x80) return EILSEQ;
    value = (value << 6) | (in[i] & 0x3Fu);
  }
  /* Refuses overlong forms (E0 80 80 gives 0, below 0x800), values past the Unicode range and lone
     surrogates. */
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return EILSEQ;
  *code_point = value;
  *used = length;
  return 0;
}

static unsigned read_unit(const unsigned char* in, int big_endian) {
  return big_endian ? (unsigned)(in[0] << 8 | in[1]) : (unsigned)(in[1] << 8 | in[0]);
}

static int decode_utf16(const unsigned char* in, size_t left, int big_endian, uint32_t* code_point, size_t* used) {
  if (left < 2) return EINVAL;
  const unsigned first = read_unit(in, big_endian);
  if (first >= 0xDC00 && first <= 0xDFFF) return EILSEQ;
  if (first < 0xD800 || first > 0xDBFF) {
    *code_point = first;
    *used = 2;
    return 0;
  }
  /* Half a surrogate pair is incomplete rather than wrong, so the caller can supply the rest. */
  if (left < 4) return EINVAL;
  /* For D83D DE00 the sum is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. */
  const unsigned second = read_unit(in + 2, big_endian);
  if (second < 0xDC00 || second > 0xDFFF) return EILSEQ;
  *code_point = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
  *used = 4;
  return 0;
}

static int decode_code_page(const struct side* side, const unsigned char* in, size_t left, uint32_t* code_point,
                            size_t* used) {
  if (side->max_char_size == 1) {
    if (side->byte_to_character[in[0]] == NO_CHARACTER) return EILSEQ;
    *code_point = side->byte_to_character[in[0]];
    *used = 1;
    return 0;
  }
  const UINT code_page = side->encoding.code_page;
  const size_t length = IsDBCSLeadByteEx(code_page, in[0]) ? 2 : 1;
  if (length > left) return EINVAL;
  WCHAR units[2];
  /* A character comes back as one unit or as a surrogate pair; any other result is refused. */
  const int count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, (const char*)in, (int)length, units, 2);
  if (count == 1) {
    *code_point = units[0];
  } else if (count == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF) {
    *code_point = 0x10000 + ((uint32_t)(units[0] - 0xD800) << 10) + (uint32_t)(units[1] - 0xDC00);
  } else {
    return EILSEQ;
  }
  *used = length;
  return 0;
}

static int decode(struct morwick_iconv_state* state, const unsigned char* in, size_t left, uint32_t* code_point,
                  size_t* used) {
  switch (state->from.encoding.kind) {
    case MORWICK_ENCODING_UTF8:
      return decode_utf8(in, left, code_point, used);
    case MORWICK_ENCODING_UTF16LE:
      return decode_utf16(in, left, 0, code_point, used);
    case MORWICK_ENCODING_UTF16BE:
      return decode_utf16(in, left, 1, code_point, used);
    case MORWICK_ENCODING_UTF16:
      if (state->source_big_endian < 0) {
        if (left < 2) return EINVAL;
        const unsigned mark = (unsigned)(in[0] << 8 | in[1]);
        /* The bytes are read as big-endian: FE FF gives 0xFEFF and sets 1, FF FE gives 0xFFFE and
           sets 0. Without a mark the order is 1 and the same two bytes are then decoded as text. */
        state->source_big_endian = mark != 0xFFFE;
        if (mark == 0xFEFF || mark == 0xFFFE) {
          *code_point = NO_CHARACTER; /* the mark itself is not passed on */
          *used = 2;
          return 0;
        }
      }
      return decode_utf16(in, left, state->source_big_endian, code_point, used);
    default:
      return decode_code_page(&state->from, in, left, code_point, used);
  }
}

static size_t encode_utf8(uint32_t code_point, unsigned char* out) {
  if (code_point < 0x80) {
    out[0] = (unsigned char)code_point;
    return 1;
  }
  if (code_point < 0x800) {
    /* U+0416 becomes 0xC0 | 0x10 = D0 and 0x80 | 0x16 = 96. */
    out[0] = (unsigned char)(0xC0 | code_point >> 6);
    out[1] = (unsigned char)(0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point < 0x10000) {
    out[0] = (unsigned char)(0xE0 | code_point >> 12);
    out[1] = (unsigned char)(0x80 | (code_point >> 6 & 0x3F));
    out[2] = (unsigned char)(0x80 | (code_point & 0x3F));
    return 3;
  }
  out[0] = (unsigned char)(0xF0 | code_point >> 18);
  out[1] = (unsigned char)(0x80 | (code_point >> 12 & 0x3F));
  out[2] = (unsigned char)(0x80 | (code_point >> 6 & 0x3F));
  out[3] = (unsigned char)(0x80 | (code_point & 0x3F));
  return 4;
}

static void write_unit(unsigned unit, int big_endian, unsigned char* out) {
  out[big_endian ? 0 : 1] = (unsigned char)(unit >> 8);
  out[big_endian ? 1 : 0] = (unsigned char)(unit & 0xFF);
}

static size_t encode_utf16(uint32_t code_point, int big_endian, unsigned char* out) {
  if (code_point < 0x10000) {
    write_unit(code_point, big_endian, out);
    return 2;
  }
  const uint32_t offset = code_point - 0x10000;
  write_unit(0xD800 + (offset >> 10), big_endian, out);
  write_unit(0xDC00 + (offset & 0x3FF), big_endian, out + 2);
  return 4;
}

/* Writes one character into `out` (room for 8 bytes); returns its length, or 0 when the
 * target cannot represent it. */
static size_t encode(struct morwick_iconv_state* state, uint32_t code_point, unsigned char* out) {
  const struct side* side = &state->to;
  switch (side->encoding.kind) {
    case MORWICK_ENCODING_UTF8:
      return encode_utf8(code_point, out);
    case MORWICK_ENCODING_UTF16LE:
      return encode_utf16(code_point, 0, out);
    case MORWICK_ENCODING_UTF16BE:
      return encode_utf16(code_point, 1, out);
    case MORWICK_ENCODING_UTF16:
      /* Only reads the flag. If the output is too small, iconv leaves it unset and the retry
         produces the mark again. */
      if (!state->mark_written) {
        write_unit(0xFEFF, 0, out);
        return 2 + encode_utf16(code_point, 0, out + 2);
      }
      return encode_utf16(code_point, 0, out);
    default:
      break;
  }
  if (side->max_char_size == 1) {
    /* The cast below would cut a larger value to 16 bits, so 0x10041 would be found as the letter
       A. */
    if (code_point > 0xFFFF) return 0;
    const struct byte_of_character key = {(WCHAR)code_point, 0};
    const struct byte_of_character* found =
        bsearch(&key, side->character_to_byte, side->mapped_bytes, sizeof key, compare_characters);
    if (found == NULL) return 0;
    out[0] = found->byte;
    return 1;
  }
  /* Going through UTF-16 bytes splits characters above 0xFFFF into a pair; for the others the
     second unit stays zero and is not passed on. */
  unsigned char units[4] = {0, 0, 0, 0};
  const int unit_count = (int)encode_utf16(code_point, 0, units) / 2;
  WCHAR wide[2] = {(WCHAR)(units[0] | units[1] << 8), (WCHAR)(units[2] | units[3] << 8)};
  BOOL used_default = FALSE;
  /* Without the flag Windows may substitute a similar-looking character. A default character is
     caught through used_default, so both cases count as not representable. */
  const int length = WideCharToMultiByte(side->encoding.code_page, WC_NO_BEST_FIT_CHARS, wide, unit_count,
                                         (char*)out, 8, NULL, &used_default);
  return length > 0 && !used_default ? (size_t)length : 0;
}

iconv_t iconv_open(const char* tocode, const char* fromcode) {
  struct morwick_iconv_state* state = calloc(1, sizeof *state);
  if (state == NULL) {
    errno = ENOMEM;
    return (iconv_t)-1;
  }
  if (!open_side(&state->from, fromcode) || !open_side(&state->to, tocode)) {
    free(state);
    errno = EINVAL;
    return (iconv_t)-1;
  }
  /* The zero left by calloc would mean that little-endian was already chosen. */
  state->source_big_endian = -1;
  return state;
}

/* The pointers and counts advance only after a whole character is handled, so after an error they
   stand at the character that failed and a later call resumes there. Success returns 0, since no
   character is replaced by an approximate one. */
size_t iconv(iconv_t cd, char** inbuf, size_t* inbytesleft, char** outbuf, size_t* outbytesleft) {
  if (cd == NULL || cd == (iconv_t)-1) {
    errno = EBADF;
    return (size_t)-1;
  }
  /* A null input starts a new text: the source mark is looked for again and the target mark is due
     again. Nothing is written to the output. */
  if (inbuf == NULL || *inbuf == NULL) {
    cd->source_big_endian = -1;
    cd->mark_written = 0;
    return 0;
  }
  while (*inbytesleft > 0) {
    uint32_t code_point = 0;
    size_t used = 0;
    const int failure = decode(cd, (const unsigned char*)*inbuf, *inbytesleft, &code_point, &used);
    if (failure != 0) {
      errno = failure;
      return (size_t)-1;
    }
    if (code_point != NO_CHARACTER) {
      unsigned char encoded[8];
      const size_t length = encode(cd, code_point, encoded);
      if (length == 0) {
        errno = EILSEQ;
        return (size_t)-1;
      }
      /* The character was encoded into a local buffer first, so the output never receives part of
         one. */
      if (outbuf == NULL || *outbuf == NULL || length > *outbytesleft) {
        errno = E2BIG;
        return (size_t)-1;
      }
      memcpy(*outbuf, encoded, length);
      *outbuf += length;
      *outbytesleft -= length;
      /* Set only once the bytes are copied, as the mark went out with this character. */
      if (cd->to.encoding.kind == MORWICK_ENCODING_UTF16) cd->mark_written = 1;
    }
    *inbuf += used;
    *inbytesleft -= used;
  }
  return 0;
}

int iconv_close(iconv_t cd) {
  if (cd == NULL || cd == (iconv_t)-1) {
    errno = EBADF;
    return -1;
  }
  free(cd);
  return 0;
}
