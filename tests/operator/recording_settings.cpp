/*
 * Fills the settings and INI slots of an OperatorDeps with fakes that share one RecordedSettings.
 * Each lambda copies only its pointers, so a refusal set after installation still counts at the
 * next call.
 */
#include "recording_settings.h"

#include <stdexcept>

namespace kelunord::testing {

void UseRecordedSettings(op::OperatorDeps& deps, RecordedSettings w) {
  auto writeIni = [w](const std::string& key, const std::string& value) {
    // An entry may name a key or one pair: "retorno=0" refuses the closing write yet lets the
    // startup's "retorno=1" pass. Throwing first keeps refused writes out of the journal.
    if (w.refusedIni->count(key) || w.refusedIni->count(key + "=" + value))
      throw std::runtime_error("Acesso negado ao gravar " + key);
    w.journal->push_back("INI " + key + "=" + value);
  };
  deps.settings.load = [w](settings::TStatus& s, bool& logEnabled) {
    s = *w.stored;
    logEnabled = s.ArqLog;
  };
  deps.settings.applyConfirmed = [w, writeIni](const settings::TStatus& s, bool& logEnabled,
                                               const driver::DriverApi& api) {
    // Comes before the journal line and logEnabled, so a refused save changes neither.
    if (*w.refuseSave) throw std::runtime_error("Registro protegido contra gravação");
    w.journal->push_back("SAVE COM=" + s.COM + " Path=" + s.Path + " ExeMode=" + std::to_string(s.ExeMode) +
                         " AutoStart=" + std::to_string(s.AutoStart) + " ArqLog=" + std::to_string(s.ArqLog) +
                         " Run=" + std::to_string(s.RunAtStartup));
    logEnabled = s.ArqLog;
    // Path goes before Porta: refusing "Porta" leaves the Path line journaled and skips the
    // reload.
    writeIni("Path", s.Path);
    writeIni("Porta", s.COM);
    api.Kelunord_FI_ReloadINIFile();
  };
  deps.ini.write = [writeIni](const std::string& section, const std::string& key, const std::string& value) {
    if (section != "sistema") throw std::logic_error("unexpected INI section " + section);
    writeIni(key, value);
  };
  deps.ini.writeStartupKeys = [writeIni](const driver::DriverApi& api) {
    writeIni("retorno", "1");
    writeIni("ConfigRede", "2");
    api.Kelunord_FI_ReloadINIFile();
  };
  deps.ini.writeClosingKeys = [writeIni] {
    writeIni("retorno", "0");
    writeIni("ConfigRede", "0");
  };
}

}  // namespace kelunord::testing
