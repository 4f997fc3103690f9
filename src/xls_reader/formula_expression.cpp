#include "formula_expression.hpp"

#include <algorithm>
#include <array>

#include "little_endian.hpp"

namespace morwick::spreadsheet {
namespace {

constexpr unsigned char kPtgExp = 0x01;
constexpr unsigned char kPtgConcat = 0x08;
constexpr unsigned char kPtgStr = 0x17;
constexpr unsigned char kPtgAttr = 0x19;
constexpr unsigned char kAttrChoose = 0x04;

// Functions that give a text, by their number in Excel's function table: DOLLAR, FIXED, REPT,
// MID, TEXT, CHAR, LOWER, UPPER, PROPER, LEFT, RIGHT, TRIM, REPLACE, SUBSTITUTE, T, CLEAN,
// CONCATENATE.
constexpr std::array<std::uint16_t, 17> kTextFunctions{13,  14,  30,  31,  48,  111, 112, 113, 114,
                                                       115, 116, 118, 119, 120, 130, 162, 336};

bool gives_text(std::uint16_t function) {
  return std::find(kTextFunctions.begin(), kTextFunctions.end(), function & 0x7FFF) != kTextFunctions.end();
}

// The bytes after the token byte of an operand or operator of a fixed size; nothing for a
// token whose size depends on its bytes or that this reading does not know.
std::optional<std::size_t> fixed_operand_bytes(unsigned char token) {
  if (token >= 0x03 && token <= 0x16) return 0;  // operators, parentheses, a missing argument
  switch (token) {
    case 0x01:  // ptgExp
    case 0x02:  // ptgTbl
      return 4;
    case 0x1C:  // ptgErr
    case 0x1D:  // ptgBool
      return 1;
    case 0x1E:  // ptgInt
      return 2;
    case 0x1F:  // ptgNum
      return 8;
    default:
      break;
  }
  if (token < 0x20 || token >= 0x80) return std::nullopt;
  // Operand tokens come in three classes (reference, value, array) with the same layout.
  switch (token & 0x1F) {
    case 0x00:  // ptgArray (its values follow the expression)
      return 7;
    case 0x01:  // ptgFunc
    case 0x09:  // ptgMemFunc
      return 2;
    case 0x02:  // ptgFuncVar
      return 3;
    case 0x03:  // ptgName
    case 0x04:  // ptgRef
    case 0x0A:  // ptgRefErr
    case 0x0C:  // ptgRefN
      return 4;
    case 0x06:  // ptgMemArea, ptgMemErr, ptgMemNoMem: their subexpression follows as tokens
    case 0x07:
    case 0x08:
    case 0x19:  // ptgNameX
    case 0x1A:  // ptgRef3d
    case 0x1C:  // ptgRefErr3d
      return 6;
    case 0x05:  // ptgArea
    case 0x0B:  // ptgAreaErr
    case 0x0D:  // ptgAreaN
      return 8;
    case 0x1B:  // ptgArea3d
    case 0x1D:  // ptgAreaErr3d
      return 10;
    default:
      return std::nullopt;
  }
}

}  // namespace

ExpressionTexts inspect_expression(std::string_view tokens) {
  ExpressionTexts found;
  if (tokens.size() >= 5 && static_cast<unsigned char>(tokens[0]) == kPtgExp) {
    found.shared_formula_at = std::pair{u16_at(tokens, 1), u16_at(tokens, 3)};
    return found;
  }
  std::size_t at = 0;
  while (at < tokens.size()) {
    const auto token = static_cast<unsigned char>(tokens[at]);
    const std::size_t left = tokens.size() - at - 1;
    std::optional<std::size_t> operand = fixed_operand_bytes(token);
    if (token == kPtgConcat || token == kPtgStr) {
      found.may_give_text = true;
      return found;
    }
    if (token == kPtgAttr && left >= 3) {
      const auto kind = static_cast<unsigned char>(tokens[at + 1]);
      operand = 3 + ((kind & kAttrChoose) != 0 ? 2 * (std::size_t{u16_at(tokens, at + 2)} + 1) : 0);
    }
    if (!operand || *operand > left) {
      found.may_give_text = true;  // an unknown token, or one cut short
      return found;
    }
    const unsigned char base = token & 0x1F;
    if (token >= 0x20 && base == 0x01 && gives_text(u16_at(tokens, at + 1))) found.may_give_text = true;
    if (token >= 0x20 && base == 0x02 && gives_text(u16_at(tokens, at + 2))) found.may_give_text = true;
    if (found.may_give_text) return found;
    at += 1 + *operand;
  }
  return found;
}

}  // namespace morwick::spreadsheet
