#pragma once
// The numbering of the older driver generation (0 to 114) against the current
// command table: one row per legacy number, the sub-code tables of legacy 35
// and 62, and the parameter rewrites as data.
#include <cstdint>
#include <span>
#include <string_view>

namespace kelunord::bridge::legacy {

inline constexpr int32_t kHighestLegacyNumber = 114;
inline constexpr int32_t kNoCounterpart = -1;  // no current command: the unassigned-command reply

// Where the final text of a parameter comes from. Fields are the texts the
// parser left in P1..P15 before any rewrite (L1..L15).
struct Operand {
  enum Kind : uint8_t {
    Text,   // the literal `text`
    Field,  // L<field>
    Tail,   // L<field> without its first character
    Date,   // L<field> "/" L<field+1> "/" L<field+2>
  };
  Kind kind;
  int8_t field;
  std::string_view text;
};

// A whole-text, case-sensitive test on one field; lengths count characters.
struct FieldTest {
  enum Kind : uint8_t { Always, LengthIs, Equals };
  Kind kind;
  int8_t field;
  uint8_t length;
  std::string_view text;
};

// P<param> = test ? whenTrue : otherwise.
struct ParamRewrite {
  int8_t param;
  FieldTest test;
  Operand whenTrue;
  Operand otherwise;
};

enum class Rule : uint8_t {
  Plain,          // the target, with the row's rewrites (none: parameters unchanged)
  OpenCoupon,     // 0: AbreCupomMFD or AbreCupom
  MemoryReadout,  // 8: one of the four memory readouts
  NonFiscal,      // 25: receipt, withdrawal or supply, in steps
  SubCode35,      // 35: target by the sub-code in P1
  Rounding,       // 39: rounding or truncation
  SubCode62,      // 62: target and rewrites by the sub-code in P1, else 62 itself
  MultiForm,      // 73: one payment form per field
};

struct LegacyRow {
  int32_t legacy;
  int32_t target;  // for the choice rules: the number they start from
  Rule rule;
  std::span<const ParamRewrite> rewrites;
};

struct SubCodeRow {
  int32_t subCode;
  int32_t target;
  std::span<const ParamRewrite> rewrites;
};

// The row of a legacy number from 0 to kHighestLegacyNumber.
const LegacyRow& LegacyRowOf(int32_t legacy);

// The sub-code rows; nullptr when the sub-code is not listed.
const SubCodeRow* FindSubCode35(int32_t subCode);
const SubCodeRow* FindSubCode62(int32_t subCode);

std::span<const LegacyRow> AllLegacyRows();
std::span<const SubCodeRow> AllSubCodes35();
std::span<const SubCodeRow> AllSubCodes62();

}  // namespace kelunord::bridge::legacy
