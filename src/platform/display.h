#pragma once
// Whether windows can be shown in this session.

namespace kelunord::platform {

// POSIX: an X11 or Wayland display is named (DISPLAY, WAYLAND_DISPLAY).
// Windows: the process's window station is the visible, interactive one
// (not so for a service).
bool DisplayAvailable();

}  // namespace kelunord::platform
