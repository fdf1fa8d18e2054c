/*
 * Turns settings the monitor must not serve on into a SettingsRefused whose text tells the user
 * what to correct. CheckServingValues gathers the bad values of a loaded record and throws the
 * refusal itself; UnreadableSettings only builds one from a caught exception, and its caller has
 * to throw it. Neither changes the record or the store.
 */
#include "settings/settings_check.h"

#include <utility>

#include "platform/case_insensitive.h"
#include "platform/machine_text.h"
#include "settings/registry.h"

namespace kelunord::settings {
namespace {

constexpr const char* kNotServed =
    ". O Kelunord MONITOR não atende sem elas: os valores de fábrica poderiam levar os pedidos à impressora "
    "errada";

}  // namespace

SettingsRefused::SettingsRefused(Cause why, const std::string& text, std::vector<std::string> names)
    : std::runtime_error(text), cause(why), values(std::move(names)) {}

bool IsSerialPortName(std::string_view name) {
  // The length test comes first so that name[3] exists: "com7" passes, while "COM0" and "COM10" do
  // not.
  return name.size() == 4 && platform::EqualsIgnoringAsciiCase(name.substr(0, 3), "COM") && name[3] >= '1' &&
         name[3] <= '9';
}

void CheckServingValues(const TStatus& status) {
  std::vector<std::string> names;
  std::string said;
  // Collects instead of throwing, so that one refusal names both values: with COM "LPT1" and
  // ExeMode 3, fix becomes "kelunord-monitor --set COM=... ExeMode=...".
  auto bad = [&](const char* name, const std::string& shown, const char* expected) {
    names.push_back(name);
    said += (said.empty() ? "" : "; ") + std::string(name) + "=" + shown + " (esperado " + expected + ")";
  };
  if (!IsSerialPortName(status.COM)) bad("COM", "\"" + platform::MachineTextToUtf8(status.COM) + "\"", "COM1 a COM9");
  if (!IsExeMode(status.ExeMode)) bad("ExeMode", std::to_string(status.ExeMode), "1 ou 2");
  if (names.empty()) return;
  const bool one = names.size() == 1;
  std::string fix = "kelunord-monitor --set";
  for (const std::string& name : names) fix += " " + name + "=...";
  // The text is built from one and fix, not from names, which is moved in this same call.
  throw SettingsRefused(SettingsRefused::Cause::OutOfRange,
                        std::string(one ? "Configuração fora do permitido" : "Configurações fora do permitido") +
                            " em " + SettingsPlace() + ": " + said + ". O Kelunord MONITOR não atende com " +
                            (one ? "ela. Corrija-a (" : "elas. Corrija-as (") + fix +
                            ") e inicie o monitor de novo.",
                        std::move(names));
}

SettingsRefused UnreadableSettings(const std::exception& why) {
  std::string text = "Não foi possível ler as configurações: ";
  std::string fix = "Corrija isso";
  // The parts are used rather than what(), which already has its own "could not read" opening and
  // would repeat it.
  if (const auto* unreadable = dynamic_cast<const RegistryUnreadable*>(&why)) {
    text += unreadable->place + ", linha " + std::to_string(unreadable->line) + ": " + unreadable->reason;
    fix = "Corrija essa linha (o arquivo ficou como estava)";
  } else {
    text += why.what();
  }
  return SettingsRefused(SettingsRefused::Cause::Unreadable,
                         text + kNotServed + ". " + fix + " e inicie o monitor de novo.");
}

}  // namespace kelunord::settings
