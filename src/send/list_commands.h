#pragma once
// kelunord-send --list [--legacy] [TEXT]: the command numbers with their
// functions and argument kinds, filtered by a number or a word.
#include <iosfwd>
#include <string>

namespace kelunord::send {

// True when the command line asks for the list (its first argument is --list).
bool IsListRequest(int argc, char** argv);

// Prints the list; 0 when something matched, 1 when nothing did, 2 on a bad command line.
int RunList(int argc, char** argv, std::ostream& out, std::ostream& err);

std::string ListUsageText();

}  // namespace kelunord::send
