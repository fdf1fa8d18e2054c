#pragma once
// The windows speak the ANSI code page (the "A" functions): settings, paths
// and control texts are bytes in that code page end to end. Only the
// program's own fixed texts are UTF-8 in the sources; they are converted here
// on their way to the screen.
#include <windows.h>

#include <string>
#include <string_view>

namespace kelunord::winui {

// A UTF-8 text in the ANSI code page. A text that is not valid UTF-8 is taken
// to be in the ANSI code page already (a failure's text that quotes a path
// read from the registry, say) and comes back unchanged.
std::string Ansi(std::string_view text);

// The whole text of a window or control, as the bytes it holds.
std::string WindowText(HWND window);

}  // namespace kelunord::winui
