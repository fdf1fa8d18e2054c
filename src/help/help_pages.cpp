/*
 * Names each command's help page, zero-padding the number to three digits.
 */
#include "help/help_pages.h"

#include <cstdio>

namespace kelunord::help {

std::string CommandPageName(int32_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "comando-%03d.html", static_cast<int>(number));
  return name;
}

}  // namespace kelunord::help
