#include "app/service_notify.h"

#ifdef KELUNORD_WITH_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

namespace kelunord::app {

// Without NOTIFY_SOCKET (not started by systemd) sd_notify does nothing.
#ifdef KELUNORD_WITH_SYSTEMD
void NotifyReady() { sd_notify(0, "READY=1"); }
void NotifyStopping() { sd_notify(0, "STOPPING=1"); }
#else
void NotifyReady() {}
void NotifyStopping() {}
#endif

}  // namespace kelunord::app
