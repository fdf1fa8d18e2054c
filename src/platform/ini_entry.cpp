/*
 * Refuses a line break in a section, key or value by throwing; empty strings pass, and the file
 * name only goes into the error text.
 */
#include "platform/ini_file.h"

namespace kelunord::platform {

void CheckProfileEntry(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value) {
  for (const std::string* s : {&section, &key, &value})
    if (s->find_first_of("\r\n") != std::string::npos)
      throw IniWriteError("line break refused in INI section, key or value for " + file);
}

}  // namespace kelunord::platform
