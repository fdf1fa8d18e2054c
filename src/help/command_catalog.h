#pragma once
// The command numbers as a client sees them: the function each one calls, its
// arguments in order with their kinds, and the older numbers that lead to it.
// Read from the driver's function list and the legacy tables, for the help
// pages and `kelunord-send --list`.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelunord::help {

// How a parameter of the request becomes an argument of the function.
enum class ArgKind {
  Text,     // the parameter's text; an empty parameter is a null pointer
  Integer,  // the parameter as a whole decimal integer
  Scratch,  // a result integer of the function's own; the parameter is ignored
};

struct CommandInfo {
  int32_t number;
  std::string_view function;  // the exported name
  std::vector<ArgKind> args;
};

// Every assigned command number, in ascending order.
std::span<const CommandInfo> Commands();

// The command of a number, or nullptr when the number is not assigned.
const CommandInfo* FindCommand(int32_t number);

// The highest command number (numbers up to it without a command are unassigned).
int32_t HighestCommand();

// A legacy request that leads to a command.
struct LegacyLink {
  int32_t legacy;
  int32_t subCode = -1;  // legacy 35 and 62: the sub-code in P1
  bool byParameters = false;  // the legacy number picks this command or another by its parameters
};

// The legacy requests that lead to the command `number`.
std::vector<LegacyLink> LegacyLinksOf(int32_t number);

struct LegacyTarget {
  int32_t command;
  int32_t subCode = -1;  // the sub-code in P1 that leads there
};

// The commands that a legacy number can lead to: empty when it has none.
// A number with sub-codes lists the commands of all its sub-codes.
std::vector<LegacyTarget> TargetsOfLegacy(int32_t legacy);

// "texto", "inteiro", "inteiro de resultado".
std::string_view KindName(ArgKind kind);

// "P1 texto, P2 inteiro" or "sem parâmetros".
std::string ArgumentSummary(const CommandInfo& command);

// "legado 6", "legado 35, subcódigo 3", "legado 0 (conforme os parâmetros)".
std::string LegacyLinkText(const LegacyLink& link);

}  // namespace kelunord::help
