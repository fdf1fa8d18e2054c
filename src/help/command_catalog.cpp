/*
 * Builds the list of driver commands from the macro list and ties it to the legacy numbers in both
 * directions. Commands holds the sorted list, and FindCommand searches it. LegacyLinksOf and
 * TargetsOfLegacy walk the same legacy rows from opposite ends, sharing ChoicesOf for the rules
 * that choose by parameters. The remaining functions put the results into Portuguese words.
 */
#include "help/command_catalog.h"

#include <algorithm>

#include "bridge/command_table.h"
#include "bridge/legacy_tables.h"

namespace kelunord::help {
namespace {

struct RawFunction {
  int32_t number;
  std::string_view name;
  std::string_view params;  // "(KT a1, KI a2)"
};

constexpr RawFunction kRaw[] = {
#define KELUNORD_DRIVER_FN(number, name, params, args) {number, #name, #params},
#include "driver/driver_functions.def"
#undef KELUNORD_DRIVER_FN
};

// Reads the kinds out of the stringized parameter list: each 'K' is taken with the character after
// it, so "(KT a1, KI a2)" gives Text, Integer. Other pairs are skipped, and an argument name
// containing KT, KI or KS would be counted as a parameter.
std::vector<ArgKind> KindsOf(std::string_view params) {
  std::vector<ArgKind> kinds;
  for (size_t at = params.find('K'); at != std::string_view::npos; at = params.find('K', at + 1)) {
    const std::string_view token = params.substr(at, 2);
    if (token == "KT") kinds.push_back(ArgKind::Text);
    else if (token == "KI") kinds.push_back(ArgKind::Integer);
    else if (token == "KS") kinds.push_back(ArgKind::Scratch);
  }
  return kinds;
}

std::vector<CommandInfo> Build() {
  std::vector<CommandInfo> out;
  // A negative number marks a function that the command table does not call.
  for (const RawFunction& f : kRaw)
    if (f.number >= 0) out.push_back({f.number, f.name, KindsOf(f.params)});
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  return out;
}

// The commands among which a legacy rule chooses by the request's parameters.
std::vector<int32_t> ChoicesOf(bridge::legacy::Rule rule) {
  using bridge::legacy::Rule;
  switch (rule) {
    case Rule::OpenCoupon: return {3, 110};
    case Rule::MemoryReadout: return {41, 42, 43, 44};
    case Rule::NonFiscal: return {70, 78, 81};
    case Rule::Rounding: return {64, 69};
    case Rule::MultiForm: return {148};
    case Rule::SubCode62: return {62};  // a sub-code that is not listed
    // These rows need no choices: a Plain row carries its own target, and the targets of SubCode35
    // stand in the sub-code table.
    case Rule::Plain:
    case Rule::SubCode35: return {};
  }
  return {};
}

}  // namespace

std::span<const CommandInfo> Commands() {
  // Built on the first call and never changed afterwards, so the pointers FindCommand returns stay
  // valid.
  static const std::vector<CommandInfo> commands = Build();
  return commands;
}

const CommandInfo* FindCommand(int32_t number) {
  for (const CommandInfo& c : Commands())
    if (c.number == number) return &c;
  return nullptr;
}

int32_t HighestCommand() { return bridge::kHighestCommand; }

std::vector<LegacyLink> LegacyLinksOf(int32_t number) {
  using namespace bridge::legacy;
  std::vector<LegacyLink> links;
  for (const LegacyRow& row : AllLegacyRows()) {
    if (row.rule == Rule::Plain) {
      if (row.target == number) links.push_back({row.legacy});
      continue;
    }
    const std::vector<int32_t> choices = ChoicesOf(row.rule);
    // OpenCoupon marks both 3 and 110 as chosen by parameters; MultiForm, with 148 alone, does
    // not.
    if (std::find(choices.begin(), choices.end(), number) != choices.end())
      links.push_back({row.legacy, -1, choices.size() > 1 || row.rule == Rule::SubCode62});
    const std::span<const SubCodeRow> subs = row.rule == Rule::SubCode35   ? AllSubCodes35()
                                             : row.rule == Rule::SubCode62 ? AllSubCodes62()
                                                                           : std::span<const SubCodeRow>();
    // One legacy number can add several links, one for each sub-code that leads here.
    for (const SubCodeRow& sub : subs)
      if (sub.target == number) links.push_back({row.legacy, sub.subCode, false});
  }
  return links;
}

std::vector<LegacyTarget> TargetsOfLegacy(int32_t legacy) {
  using namespace bridge::legacy;
  // Checked first, so that LegacyRowOf is asked only for numbers within the table.
  if (legacy < 0 || legacy > kHighestLegacyNumber) return {};
  const LegacyRow& row = LegacyRowOf(legacy);
  std::vector<LegacyTarget> targets;
  if (row.rule == Rule::Plain) {
    if (row.target != kNoCounterpart) targets.push_back({row.target});
    return targets;
  }
  // These keep subCode at -1, which tells them from the sub-code targets added below.
  for (int32_t choice : ChoicesOf(row.rule)) targets.push_back({choice});
  const std::span<const SubCodeRow> subs = row.rule == Rule::SubCode35   ? AllSubCodes35()
                                           : row.rule == Rule::SubCode62 ? AllSubCodes62()
                                                                         : std::span<const SubCodeRow>();
  for (const SubCodeRow& sub : subs) targets.push_back({sub.target, sub.subCode});
  return targets;
}

std::string_view KindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::Text: return "texto";
    case ArgKind::Integer: return "inteiro";
    case ArgKind::Scratch: return "inteiro de resultado";
  }
  return "";
}

std::string ArgumentSummary(const CommandInfo& command) {
  if (command.args.empty()) return "sem parâmetros";
  std::string out;
  for (size_t i = 0; i < command.args.size(); ++i) {
    if (i) out += ", ";
    out += "P" + std::to_string(i + 1) + " " + std::string(KindName(command.args[i]));
  }
  return out;
}

std::string LegacyLinkText(const LegacyLink& link) {
  std::string out = "legado " + std::to_string(link.legacy);
  // Zero is a real sub-code here; only a negative one means none.
  if (link.subCode >= 0) out += ", subcódigo " + std::to_string(link.subCode);
  if (link.byParameters) out += " (conforme os parâmetros)";
  return out;
}

}  // namespace kelunord::help
