/*
 * A display counts as available when DISPLAY or WAYLAND_DISPLAY is set and not empty; no
 * connection is tried.
 */
#include "platform/display.h"

#include <cstdlib>

namespace kelunord::platform {

bool DisplayAvailable() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display && *display) || (wayland && *wayland);
}

}  // namespace kelunord::platform
