#include "settings/settings_store.h"

namespace kelunord::settings {

void LoadSettings(TStatus& status, bool& logEnabled) {
  status = TStatus{};
  logEnabled = status.ArqLog;
}

}  // namespace kelunord::settings
