#include "simulator/sim_call.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "driver/driver_ini.h"
#include "platform/case_insensitive.h"
#include "platform/ini_file.h"
#include "platform/plain_files.h"
#include "platform/paths.h"
#include "simulator/file_watch.h"
#include "simulator/printer_model.h"
#include "simulator/stop_point.h"

namespace kelunord::simulator {
namespace {

using driver::DriverFnId;

constexpr const char* kDefaultTape = "C:\\bobina.txt";
constexpr const char* kLibraryVersion = "2.15.0";
constexpr size_t kArgumentRoom = 4095;  // the bridge's text arguments hold at least 4096 bytes

struct SimConfig {
  std::string retorno = "0";
  std::string path = "C:\\";
  std::string porta = "COM1";
  bool ligada = true;
  std::optional<int32_t> resultado;
  std::vector<int32_t> status;  // empty: the model's own status
  std::string journal;
  std::string bobina = kDefaultTape;
  std::string papel;  // "0": paper out, "1": paper near its end
  int demoraMs = 0;   // how long each command takes, for clients' time-outs
  int demoraDepoisMs = 0;  // how long a command that changed the printer takes after its work
  int demoraRetornoMs = 0;  // how long a function takes after writing its return file
  std::string parada, paradaFalha;  // a test's stopping point
  std::string printerPort = "COM1";  // where the printer's cable is plugged in
};

struct SimState {
  std::mutex mutex;
  bool loaded = false;
  SimConfig config;
  std::unique_ptr<FileWatch> iniWatch;  // when to read the live keys again
  std::string returnFileName;
  bool portOpen = false;
  std::string openPort;  // the port opened, as the INI named it then
  std::unique_ptr<PrinterModel> model;
  StopCounter stops;
};

SimState& State() {
  static SimState state;
  return state;
}

std::optional<int32_t> ParseInt(const std::optional<std::string>& s) {
  if (!s || s->empty()) return std::nullopt;
  try {
    size_t used = 0;
    long v = std::stol(*s, &used);
    if (used != s->size()) return std::nullopt;
    return static_cast<int32_t>(v);
  } catch (...) {
    return std::nullopt;
  }
}

std::vector<int32_t> ParseStatus(const std::optional<std::string>& s) {
  std::vector<int32_t> values;
  if (!s) return values;
  size_t start = 0;
  while (start <= s->size()) {
    size_t end = s->find(',', start);
    if (end == std::string::npos) end = s->size();
    auto v = ParseInt(s->substr(start, end - start));
    if (!v) return {};
    values.push_back(*v);
    start = end + 1;
  }
  return values.size() == 3 || values.size() == 4 ? values : std::vector<int32_t>{};
}

// The state file lies next to the driver INI file.
std::filesystem::path StateFilePath() {
  const std::string ini = driver::DriverIniPath();
  return platform::ToHostPath(ini.substr(0, ini.find_last_of('\\'))) / "zarovi32.state";
}

// The printer's physical state: its power switch, its paper, and a result
// that stands for a printer not reached. These follow the INI file while the
// library runs; every other key waits for a reload, as the driver's do.
void ReadLiveKeys(const std::string& ini, SimConfig& c) {
  const auto v = platform::ReadProfileStrings(ini, "simulador",
                                              {"Ligada", "Resultado", "Papel", "Parada", "ParadaFalha", "PortaImpressora"});
  c.ligada = !v[0] || *v[0] != "0";
  c.resultado = ParseInt(v[1]);
  c.papel = v[2].value_or("");
  c.parada = v[3].value_or("");
  c.paradaFalha = v[4].value_or("");
  c.printerPort = v[5] && !v[5]->empty() ? *v[5] : "COM1";
}

// A printer switched on starts from its memory, as at a restart: the open
// document and every counter come back from the state file. So does a
// printer whose INI file moved (a process that changes its prefix).
void ApplyLiveKeys(SimState& st, bool wasOn) {
  const SimConfig& c = st.config;
  const std::filesystem::path stateFile = StateFilePath();
  if (!st.model || (c.ligada && !wasOn) || st.model->File().Path() != stateFile)
    st.model = std::make_unique<PrinterModel>(stateFile);
  st.model->Configure(ModelConfig{c.bobina, c.papel == "0", c.papel == "1"});
  st.stops.Configure(c.parada, c.paradaFalha);
}

void LoadConfig(SimState& st) {
  const std::string ini = driver::DriverIniPath();
  st.iniWatch = std::make_unique<FileWatch>(ini);
  st.iniWatch->Changed();  // the stamp before the read
  auto read = [&](const char* section, const char* key) { return platform::ReadProfileString(ini, section, key); };
  const bool wasOn = !st.loaded || st.config.ligada;
  SimConfig c;
  if (auto v = read("sistema", "retorno")) c.retorno = *v;
  if (auto v = read("sistema", "Path"); v && !v->empty()) c.path = *v;
  if (auto v = read("sistema", "Porta")) c.porta = *v;
  ReadLiveKeys(ini, c);
  c.status = ParseStatus(read("simulador", "Status"));
  if (auto v = read("simulador", "Journal")) c.journal = *v;
  if (auto v = read("simulador", "Bobina")) c.bobina = *v;
  c.demoraMs = std::clamp(ParseInt(read("simulador", "Demora")).value_or(0), 0, 60000);
  c.demoraDepoisMs = std::clamp(ParseInt(read("simulador", "DemoraDepois")).value_or(0), 0, 60000);
  c.demoraRetornoMs = std::clamp(ParseInt(read("simulador", "DemoraRetorno")).value_or(0), 0, 60000);
  st.config = c;
  st.loaded = true;
  ApplyLiveKeys(st, wasOn);
}

// Between reloads only the live keys are read, and only after the INI file
// changed.
void FollowLiveKeys(SimState& st) {
  if (!st.iniWatch->Changed()) return;
  const bool wasOn = st.config.ligada;
  ReadLiveKeys(driver::DriverIniPath(), st.config);
  ApplyLiveKeys(st, wasOn);
}

bool ValidPort(const std::string& port) {
  return port.size() == 4 && platform::EqualsIgnoringAsciiCase(port.substr(0, 3), "COM") && port[3] >= '1' &&
         port[3] <= '9';
}

// A port that opens but has no printer behind it answers as a printer that
// is off: nothing replies to the driver there.
bool PrinterAnswersOn(const SimState& st, const std::string& port) {
  return st.config.ligada && platform::EqualsIgnoringAsciiCase(port, st.config.printerPort);
}

void AppendHex(std::string& out, unsigned char c) {
  static const char* digits = "0123456789ABCDEF";
  out += "\\x";
  out += digits[c >> 4];
  out += digits[c & 15];
}

std::string Escaped(const char* text) {
  std::string out = "\"";
  for (const char* p = text; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F) AppendHex(out, c);
        else out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The driver writes its return file into its Path directory under the name it
// was given: a name that holds a directory or a drive (/, \ or :) names no
// file there and is refused, as are "." and "..".
bool IsBareName(const std::string& name) {
  return name.find_first_of("/\\:") == std::string::npos && name != "." && name != "..";
}

bool WriteReturnFile(const SimState& st, const std::string& bytes) {
  const std::string name = st.returnFileName.empty() ? "Retorno.txt" : st.returnFileName;
  if (!IsBareName(name)) {
    std::fprintf(stderr, "virtual printer: return file name is not a bare file name, refused: %s\n", name.c_str());
    return false;
  }
  try {
    platform::ReplacePlainFile(st.config.path + "\\" + name, bytes);
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "virtual printer: %s\n", e.what());
    return false;
  }
}

std::string ValuesLine(const std::vector<std::string>& values) {
  std::string line;
  for (size_t i = 0; i < values.size(); ++i) line += (i ? "," : "") + values[i];
  return line + "\r\n";
}

// Answers go into the caller's text arguments in order, from the first output
// argument on, each within its value's own length.
void FillArguments(std::vector<Arg>& args, const Outcome& o, bool texts) {
  size_t textArg = 0, value = 0, ints = 0;
  for (auto& a : args) {
    if (a.kind == Arg::Text) {
      if (texts && textArg++ >= o.firstOutput && a.text && value < o.values.size()) {
        const std::string& v = o.values[value++];
        const size_t n = std::min(v.size(), kArgumentRoom);
        std::memcpy(a.text, v.data(), n);
        a.text[n] = '\0';
      }
    } else if (a.kind == Arg::IntPtr && a.ptr && ints < o.ints.size()) {
      *a.ptr = o.ints[ints++];
    }
  }
}

}  // namespace

std::string JournalLine(std::string_view name, const std::vector<Arg>& args) {
  std::string line(name);
  line += "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) line += ", ";
    const Arg& a = args[i];
    if (a.kind == Arg::Text) line += a.text ? Escaped(a.text) : "NULL";
    else if (a.kind == Arg::Int) line += std::to_string(a.value);
    else line += "&";
  }
  return line + ")";
}

namespace {

// The call's work and its answer, once the journal has it.
int32_t Work(SimState& st, DriverFnId id, const driver::DriverFnInfo& info, std::vector<Arg>& args) {
  switch (id) {
    case DriverFnId::Kelunord_FI_ReloadINIFile:
      LoadConfig(st);
      return 1;
    case DriverFnId::Kelunord_FI_SetReturnFileName:
      if (args[0].text) st.returnFileName = args[0].text;
      return 1;
    case DriverFnId::Kelunord_FI_AbrePortaSerial:
      if (!ValidPort(st.config.porta)) return -5;
      if (!PrinterAnswersOn(st, st.config.porta)) return -6;
      st.portOpen = true;
      st.openPort = st.config.porta;
      return 1;
    case DriverFnId::Kelunord_FI_FechaPortaSerial:
      st.portOpen = false;
      return 1;
    default:
      break;
  }

  Outcome o;
  const bool statusQuery =
      id == DriverFnId::Kelunord_FI_RetornoImpressora || id == DriverFnId::Kelunord_FI_RetornoImpressoraMFD ||
      id == DriverFnId::Kelunord_FI_VerificaEstadoImpressora || id == DriverFnId::Kelunord_FI_VerificaEstadoImpressoraMFD;
  if (id == DriverFnId::Kelunord_FI_VersaoDll) {
    o.values = {kLibraryVersion};
  } else {
    // A function called while the port is closed opens it for itself.
    const std::string& port = st.portOpen ? st.openPort : st.config.porta;
    if (!st.portOpen && st.config.ligada && !ValidPort(port)) return -5;
    if (!PrinterAnswersOn(st, port)) return -6;
    if (info.commandNumber >= 0 && st.config.demoraMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(st.config.demoraMs));
    const bool forced = st.config.resultado && info.commandNumber >= 0;
    if (forced && *st.config.resultado != 1) return *st.config.resultado;  // the printer is not reached
    o = st.model->Handle(id, args);
    if (statusQuery && !st.config.status.empty()) {
      o.ints = st.config.status;
      if (args.size() == 4) o.ints.resize(4);  // three configured values: the fourth is 0
    }
    if (forced) o.result = 1;
    // The work is done (state saved, tape printed) and the answer not yet given.
    if (o.changed && info.commandNumber >= 0 && st.config.demoraDepoisMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(st.config.demoraDepoisMs));
  }
  if (o.result != 1) return o.result;
  // The status queries answer in their integers only: the bridge calls them
  // after every request, and the request's own return file must survive.
  const bool toFile = st.config.retorno == "1" && !statusQuery && !st.returnFileName.empty();
  // Answers that cannot be delivered fail the call (-8); a command that took
  // effect without answering anything keeps its success.
  const bool answers = !o.values.empty() || !o.readout.empty();
  bool wrote = false;
  if (!o.readout.empty()) {
    if (!(wrote = WriteReturnFile(st, o.readout))) return -8;
  } else if (toFile && !(wrote = WriteReturnFile(st, ValuesLine(o.values))) && answers) {
    return -8;
  }
  if (wrote && info.commandNumber >= 0 && st.config.demoraRetornoMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(st.config.demoraRetornoMs));
  FillArguments(args, o, !toFile);
  return o.result;
}

// A person's hand on the printer at the stopping point: a live key written as
// they would flip it, read at once so that this very call meets it.
void FlipLiveKey(SimState& st, const char* key, const std::string& value) {
  try {
    platform::WriteProfileString(driver::DriverIniPath(), "simulador", key, value);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "virtual printer: stopping point: %s\n", e.what());
  }
  FollowLiveKeys(st);
}

// Waits, with the printer held, until the test removes the marker. A test
// that never does is let go after two minutes, so a failed test does not
// leave a monitor that cannot stop.
void HoldUntilReleased(const std::string& line, bool after) {
  namespace fs = std::filesystem;
  const fs::path marker = StateFilePath().parent_path() / "zarovi32.parada";
  try {
    platform::ReplacePlainFile(marker.string(), line + "\n" + (after ? "depois" : "antes") + "\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "virtual printer: stopping point: %s\n", e.what());
    return;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  std::error_code ec;
  while (fs::exists(marker, ec) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (fs::exists(marker, ec)) std::fprintf(stderr, "virtual printer: stopping point not released, going on\n");
}

void MeetStop(SimState& st, const std::string& line) {
  const StopPoint& p = *st.stops.Point();
  switch (p.fault) {
    case StopFault::Hold:
      HoldUntilReleased(line, p.after);
      FollowLiveKeys(st);  // what the test changed while the printer was held
      break;
    case StopFault::PowerOff: FlipLiveKey(st, "Ligada", "0"); break;
    case StopFault::PaperOut: FlipLiveKey(st, "Papel", "0"); break;
    case StopFault::Result: FlipLiveKey(st, "Resultado", std::to_string(p.result)); break;
  }
}

}  // namespace

int32_t Call(DriverFnId id, std::vector<Arg>& args) {
  SimState& st = State();
  std::lock_guard lock(st.mutex);
  if (!st.loaded) LoadConfig(st);
  else if (id != DriverFnId::Kelunord_FI_ReloadINIFile) FollowLiveKeys(st);
  const auto& info = driver::kDriverFunctions[static_cast<size_t>(id)];
  const bool named = !st.config.journal.empty() || st.stops.Point();
  const std::string line = named ? JournalLine(info.name, args) : std::string();
  if (!st.config.journal.empty()) {
    try {
      platform::AppendToPlainFile(st.config.journal, line + "\n");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "virtual printer: journal: %s\n", e.what());
    }
  }
  if (st.stops.Before(info.name)) MeetStop(st, line);
  const int32_t result = Work(st, id, info, args);
  if (st.stops.After(info.name)) MeetStop(st, line);
  return result;
}

}  // namespace kelunord::simulator
