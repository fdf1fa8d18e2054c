#pragma once
// The settings store and the driver INI file as the flows' tests and the
// windows' tests fake them: the settings load gives `stored`, a confirmed save
// and every INI write go into `journal` ("SAVE ...", "INI key=value"), and
// either can be refused. The fakes keep pointers to the world's fields.
#include <set>
#include <string>
#include <vector>

#include "operator/operator_deps.h"
#include "settings/TStatus.h"

namespace kelunord::testing {

struct RecordedSettings {
  const settings::TStatus* stored;
  const std::set<std::string>* refusedIni;  // keys, or "key=value"
  const bool* refuseSave;
  std::vector<std::string>* journal;
};

void UseRecordedSettings(op::OperatorDeps& deps, RecordedSettings world);

}  // namespace kelunord::testing
