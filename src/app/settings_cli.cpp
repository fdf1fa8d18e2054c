#include "app/settings_cli.h"

#include <charconv>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "app/driver_load.h"
#include "app/exit_status.h"
#include "driver/UnitDeclaracoes.h"
#include "operator/served_elsewhere.h"
#include "platform/case_insensitive.h"
#include "platform/paths.h"
#include "platform/machine_text.h"
#include "settings/http_settings.h"
#include "settings/log_settings.h"
#include "settings/settings_check.h"
#include "settings/settings_store.h"

namespace kelunord::app {
namespace {

using settings::HttpSettings;
using settings::LogSettings;
using settings::TStatus;

// Other text, such as "yes" or " 1", gives nullopt, which callers must keep apart from a parsed
// false.
std::optional<bool> ParseBool(const std::string& v) {
  using platform::EqualsIgnoringAsciiCase;
  if (v == "1" || EqualsIgnoringAsciiCase(v, "true")) return true;
  if (v == "0" || EqualsIgnoringAsciiCase(v, "false")) return false;
  return std::nullopt;
}

// from_chars accepts no leading blank or plus sign and stops at the first foreign character, so
// the end check refuses "12x"; a number too large for int32_t comes back as an error. "-1" does
// parse, so each row tests its own range.
std::optional<int32_t> ParseInt(const std::string& v) {
  int32_t n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return n;
}

// A line break would add lines of its own to the driver INI file.
bool OneLine(const std::string& v) { return v.find_first_of("\r\n") == std::string::npos; }

// One row of a settings table over the settings group Group.
template <class Group>
struct SettingOf {
  const char* name;
  const char* expected;  // what the value must be, for the message
  std::string (*show)(const Group&);
  // Returns false and leaves the record untouched when the value is refused.
  bool (*assign)(Group&, const std::string&);
};
using Setting = SettingOf<TStatus>;

template <bool TStatus::*Field>
constexpr Setting BoolSetting(const char* name) {
  return {name, "0 ou 1",
          [](const TStatus& s) -> std::string { return s.*Field ? "1" : "0"; },
          [](TStatus& s, const std::string& v) {
            auto b = ParseBool(v);
            if (b) s.*Field = *b;
            return b.has_value();
          }};
}

const Setting kSettings[] = {
    // The driver library reaches the printer on COM1 to COM9 only.
    {"COM", "uma porta serial de COM1 a COM9",
     [](const TStatus& s) { return s.COM; },
     [](TStatus& s, const std::string& v) {
       if (!settings::IsSerialPortName(v)) return false;
       s.COM = "COM" + v.substr(3);
       return true;
     }},
    {"Path", "uma pasta, numa linha só",
     [](const TStatus& s) { return s.Path; },
     [](TStatus& s, const std::string& v) {
       if (v.empty() || !OneLine(v)) return false;
       s.Path = v;
       return true;
     }},
    {"ExeMode", "1 (só o relógio) ou 2 (janela)",
     [](const TStatus& s) { return std::to_string(s.ExeMode); },
     [](TStatus& s, const std::string& v) {
       auto n = ParseInt(v);
       if (!n || !settings::IsExeMode(*n)) return false;
       s.ExeMode = *n;
       return true;
     }},
    BoolSetting<&TStatus::AutoStart>("AutoStart"),
    BoolSetting<&TStatus::ArqLog>("ArqLog"),
    BoolSetting<&TStatus::RunAtStartup>("RunAtStartup"),
};

// The activity log's size limit; where a logrotate rule rotates the log,
// none is needed.
using LogSetting = SettingOf<LogSettings>;

const LogSetting kLogSettings[] = {
    {"ArqLogMaxMB",
     "um tamanho em MiB, de 0 (sem limite) a 1024, ao qual o log passa a .1 (três logs antigos guardados); "
     "padrão 4 no Windows, 0 no Linux, onde a regra logrotate do pacote roda os logs dos serviços",
     [](const LogSettings& l) { return std::to_string(l.ArqLogMaxMB); },
     [](LogSettings& l, const std::string& v) {
       auto n = ParseInt(v);
       if (!n || *n < 0 || *n > settings::kHighestLogMaxMiB) return false;
       l.ArqLogMaxMB = *n;
       return true;
     }},
};

// The HTTP interface's settings; the token is shown only as set or not.
using HttpSetting = SettingOf<HttpSettings>;

const HttpSetting kHttpSettings[] = {
    {"HttpPort", "um número de porta de 0 (desligado) a 65535",
     [](const HttpSettings& h) { return std::to_string(h.HttpPort); },
     [](HttpSettings& h, const std::string& v) {
       auto n = ParseInt(v);
       if (!n || *n < 0 || static_cast<uint32_t>(*n) > settings::kHighestPort) return false;
       h.HttpPort = static_cast<uint32_t>(*n);
       return true;
     }},
    {"HttpBind", "um endereço IP ou nome de máquina",
     [](const HttpSettings& h) { return h.HttpBind; },
     [](HttpSettings& h, const std::string& v) {
       if (v.empty() || v.find_first_of(" \t\r\n") != std::string::npos) return false;
       h.HttpBind = v;
       return true;
     }},
    {"HttpToken", "um token numa linha só (vazio: nenhum)",
     [](const HttpSettings& h) { return std::string(h.HttpTokenDigest.empty() ? "" : "(definido)"); },
     [](HttpSettings& h, const std::string& v) {
       if (!OneLine(v)) return false;
       h.HttpTokenDigest = settings::TokenDigest(v);  // the token itself is never stored
       return true;
     }},
    {"HttpOrigins", "origens numa linha só, separadas por espaços ou vírgulas",
     [](const HttpSettings& h) { return h.HttpOrigins; },
     [](HttpSettings& h, const std::string& v) {
       if (!OneLine(v)) return false;
       h.HttpOrigins = v;
       return true;
     }},
    {"HttpHosts", "nomes de máquina numa linha só, separados por espaços ou vírgulas",
     [](const HttpSettings& h) { return h.HttpHosts; },
     [](HttpSettings& h, const std::string& v) {
       if (!OneLine(v)) return false;
       h.HttpHosts = v;
       return true;
     }},
};

std::string SettingNames() {
  std::string names;
  // Only this first loop needs the test for an empty list: kSettings has rows, so the later names
  // can start with a comma.
  for (const Setting& s : kSettings) names += (names.empty() ? "" : ", ") + std::string(s.name);
  for (const LogSetting& s : kLogSettings) names += ", " + std::string(s.name);
  for (const HttpSetting& s : kHttpSettings) names += ", " + std::string(s.name);
  return names;
}

// N is deduced from the array, so one search serves tables of different lengths. Case is ignored:
// "httpport" finds HttpPort. The returned pointer stays valid because the tables live as long as
// the program.
template <class Row, size_t N>
const Row* FindSetting(const Row (&table)[N], const std::string& name) {
  for (const Row& row : table)
    if (platform::EqualsIgnoringAsciiCase(row.name, name)) return &row;
  return nullptr;
}

// Start makes a missing watch directory only where its parent folder is
// (made here, by whoever runs --set, it could belong to the wrong user).
void WarnOfMissingWatchDirectory(const std::string& path, std::ostream& err) {
  namespace fs = std::filesystem;
  fs::path dir = platform::ToHostPath(path);
  if (!dir.has_filename() && dir.has_relative_path()) dir = dir.parent_path();
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return;
  err << "kelunord-monitor: aviso: a pasta de comandos \"" << path << "\" (" << dir.string()
      << ") não existe; "
      << (fs::is_directory(dir.parent_path(), ec)
              ? "o monitor a cria ao iniciar"
              : "nem a pasta acima dela, e o monitor não inicia até que seja criada (código de saída 3)")
      << "\n";
}

}  // namespace

std::vector<SettingInfo> AllSettings() {
  std::vector<SettingInfo> all;
  // The entries point to the tables' string literals, so they stay valid after the vector is gone.
  for (const Setting& s : kSettings) all.push_back({s.name, s.expected});
  for (const LogSetting& s : kLogSettings) all.push_back({s.name, s.expected});
  for (const HttpSetting& s : kHttpSettings) all.push_back({s.name, s.expected});
  return all;
}

void PrintSettings(const TStatus& status, std::ostream& out) {
  for (const Setting& s : kSettings) out << s.name << '=' << platform::MachineTextToUtf8(s.show(status)) << '\n';
}

void PrintLogSettings(const LogSettings& log, std::ostream& out) {
  for (const LogSetting& s : kLogSettings) out << s.name << '=' << platform::MachineTextToUtf8(s.show(log)) << '\n';
}

void PrintHttpSettings(const HttpSettings& http, std::ostream& out) {
  for (const HttpSetting& s : kHttpSettings) out << s.name << '=' << platform::MachineTextToUtf8(s.show(http)) << '\n';
}

std::string ApplyAssignments(const std::vector<std::string>& assignments, TStatus& status, HttpSettings& http,
                             LogSettings& log) {
  for (const std::string& a : assignments) {
    size_t eq = a.find('=');
    if (eq == std::string::npos) return "não é Nome=valor: \"" + a + "\"";
    const std::string name = a.substr(0, eq), value = a.substr(eq + 1);
    if (const Setting* setting = FindSetting(kSettings, name)) {
      if (!setting->assign(status, value))
        return "valor \"" + value + "\" inválido para " + setting->name + ": esperado " + setting->expected;
    } else if (const LogSetting* setting = FindSetting(kLogSettings, name)) {
      if (!setting->assign(log, value))
        return "valor \"" + value + "\" inválido para " + setting->name + ": esperado " + setting->expected;
    } else if (const HttpSetting* setting = FindSetting(kHttpSettings, name)) {
      // The token's value stays out of the message.
      const std::string shown = setting->name == std::string("HttpToken") ? "..." : value;
      if (!setting->assign(http, value))
        return "valor \"" + shown + "\" inválido para " + setting->name + ": esperado " + setting->expected;
    } else {
      return "configuração desconhecida \"" + name + "\" (configurações: " + SettingNames() + ")";
    }
  }
  return {};
}

int ApplySettingsFromCommandLine(const std::vector<std::string>& assignments, const std::string& driverPath,
                                 std::ostream& err) {
  TStatus check;
  HttpSettings httpCheck;
  LogSettings logCheck;
  if (std::string error = ApplyAssignments(assignments, check, httpCheck, logCheck); !error.empty()) {
    err << "kelunord-monitor: " << error << "; nada foi alterado\n";
    return kExitBadSettings;
  }
  try {
    // Settings that cannot be read are never written over with defaults; a
    // value out of range is what this command may set right.
    TStatus status;
    bool logEnabled = false;
    try {
      settings::LoadServingSettings(status, logEnabled);
    } catch (const settings::SettingsRefused& e) {
      if (e.cause == settings::SettingsRefused::Cause::Unreadable) {
        err << "kelunord-monitor: " << e.what() << "\n";
        return kExitSettingsRefused;
      }
    }
    const std::string pathBefore = status.Path;
    // Checked on the record as it will be, so that a token removed or an
    // address changed by an earlier --set is caught too.
    HttpSettings httpAfter = settings::LoadHttpSettings();
    ApplyAssignments(assignments, check, httpAfter, logCheck);
    if (!settings::HttpRefusal(httpAfter).empty()) {
      err << "kelunord-monitor: HttpBind \"" << httpAfter.HttpBind
          << "\" não é um endereço local e nenhum HttpToken está definido: defina um no mesmo comando "
             "(HttpToken=...) ou use HttpBind=127.0.0.1; nada foi alterado\n";
      return kExitBadSettings;
    }
    const HttpSettings httpBefore = settings::LoadHttpSettings();
    HttpSettings http = httpBefore;
    const LogSettings logBefore = settings::LoadLogSettings();
    LogSettings log = logBefore;
    ApplyAssignments(assignments, status, http, log);
    try {
      settings::CheckServingValues(status);
    } catch (const settings::SettingsRefused& e) {
      err << "kelunord-monitor: " << e.what() << " Nada foi gravado: dê o valor no mesmo comando.\n";
      return kExitSettingsRefused;
    }
    // The driver library rereads its INI file afterwards, as after the dialog.
    driver::DriverLibrary library(driverPath.empty() ? driver::DefaultDriverPath() : driverPath);
    settings::ApplyConfirmedSettings(status, logEnabled, library.Api());
    if (http != httpBefore) settings::SaveHttpSettings(http);  // written only when --set names them
    if (log != logBefore) settings::SaveLogSettings(log);
    WarnOfMissingWatchDirectory(status.Path, err);
    // A monitor serving this prefix read its settings when it started.
    if (auto served = op::ServedElsewhere({pathBefore, status.Path}))
      err << "kelunord-monitor: " << op::SavedWhileServedText(*served) << "\n";
  } catch (const driver::DriverLoadError& e) {
    err << "kelunord-monitor: "
        << DriverNotLoadedText(driverPath.empty() ? driver::DefaultDriverPath() : driverPath, e.what()) << "\n";
    return kExitNoDriver;
  } catch (const std::exception& e) {
    err << "kelunord-monitor: " << e.what() << "\n";
    return kExitFailure;
  }
  return kExitDone;
}

int RunSettingsCommand(const Options& options) {
  if (!options.set.empty()) {
    int status = ApplySettingsFromCommandLine(options.set, options.driver, std::cerr);
    if (status != kExitDone) return status;
  }
  if (options.showSettings) {
    TStatus status;
    bool logEnabled = false;
    try {
      settings::LoadServingSettings(status, logEnabled);
    } catch (const settings::SettingsRefused& e) {
      std::cerr << "kelunord-monitor: " << e.what() << std::endl;
      return kExitSettingsRefused;
    }
    PrintSettings(status, std::cout);
    PrintLogSettings(settings::LoadLogSettings(), std::cout);
    PrintHttpSettings(settings::LoadHttpSettings(), std::cout);
  }
  return kExitDone;
}

}  // namespace kelunord::app
