/*
 * Turns a request in the older numbering into dispatches of the current command table.
 * TranslateLegacy copies the parsed parameters into a snapshot, finds the row of the legacy number
 * and lets its rule change the number and parameters in the bridge's own command record, which is
 * then dispatched. Table rewrites read the snapshot, so one never sees another's result, while the
 * non-fiscal steps work on the live record and depend on their order. The multi-form rule makes
 * its own dispatches and returns before the shared one at the end.
 */
#include "bridge/legacy_translation.h"

#include <algorithm>
#include <array>

#include "bridge/UnitComandos.h"
#include "bridge/legacy_tables.h"
#include "bridge/request_parser.h"
#include "driver/UnitDeclaracoes.h"

namespace kelunord::bridge {
namespace {

using legacy::FieldTest;
using legacy::Operand;
using legacy::ParamRewrite;
using legacy::Rule;

// L1..L15: the parameters as parsed, before any rewrite.
using Fields = std::array<std::string, kParsedParams>;

// Field numbers count from 1, so L1 sits at index 0; a number outside 1 to 15 makes at() throw.
const std::string& FieldText(const Fields& l, int field) { return l.at(static_cast<size_t>(field - 1)); }

std::string Evaluate(const Operand& o, const Fields& l) {
  switch (o.kind) {
    case Operand::Text:
      return std::string(o.text);
    case Operand::Field:
      return FieldText(l, o.field);
    case Operand::Tail: {
      const std::string& s = FieldText(l, o.field);
      // substr(1) throws on an empty string, so an empty field stays empty; "0123" gives "123".
      return s.empty() ? s : s.substr(1);
    }
    case Operand::Date:
      return FieldText(l, o.field) + "/" + FieldText(l, o.field + 1) + "/" + FieldText(l, o.field + 2);
  }
  return {};
}

bool Holds(const FieldTest& t, const Fields& l) {
  switch (t.kind) {
    case FieldTest::Always:
      return true;
    case FieldTest::LengthIs:
      return FieldText(l, t.field).size() == t.length;
    case FieldTest::Equals:
      return FieldText(l, t.field) == t.text;  // whole text, case-sensitive
  }
  return false;
}

void Apply(std::span<const ParamRewrite> rewrites, const Fields& l, TComando& cmd) {
  // With values taken from l, a row that swaps P1 and P2 gets both old texts although P1 is
  // overwritten first.
  for (const auto& r : rewrites) cmd.Param(r.param) = Evaluate(Holds(r.test, l) ? r.whenTrue : r.otherwise, l);
}

int32_t OpenCoupon(const TComando& cmd) {
  return cmd.Param(2).empty() && cmd.Param(3).empty() ? 3 /* AbreCupom */ : 110 /* AbreCupomMFD */;
}

// L1 "010124" with L3 "R" gives 43; L1 "0001" with an empty L3 gives 42.
int32_t MemoryReadout(const Fields& l) {
  const bool byDate = FieldText(l, 1).size() == 6;  // ddmmyy, else a range of reductions
  const bool serial = FieldText(l, 3) == "R";
  if (byDate) return serial ? 43 : 41;
  return serial ? 44 : 42;
}

// Receipt (70), withdrawal (78) or supply (81); each step sees what the one before left.
void NonFiscal(TComando& cmd) {
  cmd.Numero = 70;
  if (cmd.Param(3).empty()) cmd.Param(3) = "Dinheiro";
  // P1 "SA", P2 "10,00" and an empty P3 end as 78 with P1 "10,00" and P2 "Dinheiro"; P3 keeps its
  // text.
  if (cmd.Param(1) == "SA") {
    cmd.Numero = 78;
    cmd.Param(1) = cmd.Param(2);
    cmd.Param(2) = cmd.Param(3);
  }
  if (cmd.Param(1) == "SU") {
    cmd.Numero = 81;
    cmd.Param(1) = cmd.Param(2);
    cmd.Param(2) = cmd.Param(3);
  }
}

// One ProgramaFormaPagamentoMFD per field, every name checked before the first call.
void MultiForm(CommandBridge& bridge, ReplySink& sink, const Fields& l, int fieldCount) {
  if (fieldCount < 1 || fieldCount > kParsedParams)
    throw LegacyRequestError("multi-form programming without payment forms");
  TComando& cmd = bridge.Comando();
  cmd.Numero = 148;
  for (int k = 1; k <= fieldCount; ++k) {
    // A name of 17 in the last field refuses the whole request with no form programmed; 16 still
    // passes.
    if (FieldText(l, k).size() > kLegacyFormNameLimit) {
      sink.Status(kLegacyFormNameTooLong, nullptr);
      return;
    }
  }
  // P2 still holds the second form's name from the parse and would otherwise go along with each
  // call.
  cmd.Param(2).clear();
  for (int k = 1; k <= fieldCount; ++k) {
    cmd.Param(1) = FieldText(l, k);
    // A form that the printer refused ends the request with its failure reply:
    // a later success must not hide it.
    if (bridge.Dispatch(sink) != driver::kSuccess) return;
  }
}

}  // namespace

void TranslateLegacy(CommandBridge& bridge, ReplySink& sink, int fieldCount) {
  TComando& cmd = bridge.Comando();
  if (cmd.Numero < 0 || cmd.Numero > legacy::kHighestLegacyNumber) {
    bridge.Dispatch(sink);  // the current command of that number, if any
    return;
  }
  Fields l;
  std::copy_n(cmd.P.begin(), kParsedParams, l.begin());
  const legacy::LegacyRow& row = legacy::LegacyRowOf(cmd.Numero);
  switch (row.rule) {
    case Rule::Plain:
      cmd.Numero = row.target;
      Apply(row.rewrites, l, cmd);
      break;
    case Rule::OpenCoupon:
      cmd.Numero = OpenCoupon(cmd);
      break;
    case Rule::MemoryReadout:
      cmd.Numero = MemoryReadout(l);
      break;
    case Rule::NonFiscal:
      NonFiscal(cmd);
      break;
    case Rule::SubCode35: {
      // An empty or non-numeric P1 throws here, before the number changes or anything is
      // dispatched.
      const legacy::SubCodeRow* sub = legacy::FindSubCode35(StrToIntStrict(cmd.Param(1)));
      cmd.Numero = sub ? sub->target : legacy::kNoCounterpart;
      break;
    }
    case Rule::Rounding:
      cmd.Numero = FieldText(l, 1) == "1" ? 64 /* arredondamento */ : 69 /* truncamento */;
      break;
    case Rule::SubCode62:
      if (const legacy::SubCodeRow* sub = legacy::FindSubCode62(StrToIntStrict(cmd.Param(1)))) {
        cmd.Numero = sub->target;
        Apply(sub->rewrites, l, cmd);
      } else {
        // An unlisted sub-code keeps its parameters as they came.
        cmd.Numero = row.target;
      }
      break;
    case Rule::MultiForm:
      MultiForm(bridge, sink, l, fieldCount);
      return;
  }
  bridge.Dispatch(sink);
}

}  // namespace kelunord::bridge
