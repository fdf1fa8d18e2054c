/*
 * Reports a display when the process's window station is visible, and none when the station cannot
 * be queried.
 */
#include "platform/display.h"

#include <windows.h>

namespace kelunord::platform {

bool DisplayAvailable() {
  USEROBJECTFLAGS flags{};
  HWINSTA station = GetProcessWindowStation();
  if (!station || !GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) return false;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace kelunord::platform
