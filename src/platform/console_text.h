#pragma once
// The program's standard output and error carry UTF-8 text: its own texts as
// they are in the sources, and values from the machine converted once as they
// join them (platform/machine_text.h).
namespace kelunord::platform {

// Windows: from now on std::cout and std::cerr write to a console with the
// wide console API, whatever the console's code page, and UTF-8 as it is to a
// pipe or a file. Elsewhere nothing changes: terminals take UTF-8.
void UseUtf8StandardStreams();

}  // namespace kelunord::platform
