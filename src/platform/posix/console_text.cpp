/*
 * Leaves the standard streams as they are: the function does nothing.
 */
#include "platform/console_text.h"

namespace kelunord::platform {

void UseUtf8StandardStreams() {}

}  // namespace kelunord::platform
