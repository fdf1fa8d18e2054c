#pragma once
// The two-column entries of a command line program's --help: a name, and its
// text beside it, wrapped at word boundaries.
#include <cstddef>
#include <string>
#include <string_view>

namespace kelunord::platform {

// "  NAME", then `text` from `column` on (on a line of its own where the name
// reaches the column), wrapped so that no line passes `width` columns unless a
// single word does. Ends with a newline.
std::string ColumnEntry(std::string_view name, std::string_view text, size_t column, size_t width = 79);

}  // namespace kelunord::platform
