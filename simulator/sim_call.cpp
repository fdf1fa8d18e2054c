#include "simulator/sim_call.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include "driver/driver_ini.h"
#include "platform/case_insensitive.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "simulator/printer_model.h"

namespace kelunord::simulator {
namespace {

using driver::DriverFnId;

struct SimConfig {
  std::string retorno = "0";
  std::string path = "C:\\";
  std::string porta = "COM1";
  bool ligada = true;
  std::optional<int32_t> resultado;
  std::vector<int32_t> status;  // empty: the model's own status
  std::string journal;
  std::string bobina;
};

struct SimState {
  std::mutex mutex;
  bool loaded = false;
  SimConfig config;
  std::string returnFileName;
  std::unique_ptr<PrinterModel> model;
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

void LoadConfig(SimState& st) {
  const std::string ini = driver::DriverIniPath();
  auto read = [&](const char* section, const char* key) { return platform::ReadProfileString(ini, section, key); };
  SimConfig c;
  if (auto v = read("sistema", "retorno")) c.retorno = *v;
  if (auto v = read("sistema", "Path"); v && !v->empty()) c.path = *v;
  if (auto v = read("sistema", "Porta")) c.porta = *v;
  if (auto v = read("simulador", "Ligada")) c.ligada = *v != "0";
  c.resultado = ParseInt(read("simulador", "Resultado"));
  c.status = ParseStatus(read("simulador", "Status"));
  if (auto v = read("simulador", "Journal")) c.journal = *v;
  if (auto v = read("simulador", "Bobina")) c.bobina = *v;
  st.config = c;
  st.loaded = true;
  if (!st.model) st.model = std::make_unique<PrinterModel>();
  st.model->Configure(ModelConfig{c.bobina});
}

bool ValidPort(const std::string& port) {
  return port.size() == 4 && platform::EqualsIgnoringAsciiCase(port.substr(0, 3), "COM") && port[3] >= '1' &&
         port[3] <= '9';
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

void WriteReturnFile(const SimState& st, const std::vector<std::string>& values) {
  std::string line;
  for (size_t i = 0; i < values.size(); ++i) line += (i ? "," : "") + values[i];
  try {
    platform::WriteFileReplacing(st.config.path + "\\" + st.returnFileName, line + "\r\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "virtual printer: %s\n", e.what());
  }
}

// Answers go into the caller's text arguments in order, each within its value's own length.
void FillArguments(std::vector<Arg>& args, const Outcome& o) {
  size_t text = 0, ints = 0;
  for (auto& a : args) {
    if (a.kind == Arg::Text && a.text && text < o.values.size()) {
      const std::string& v = o.values[text++];
      std::memcpy(a.text, v.c_str(), v.size() + 1);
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

int32_t Call(DriverFnId id, std::vector<Arg>& args) {
  SimState& st = State();
  std::lock_guard lock(st.mutex);
  if (!st.loaded) LoadConfig(st);
  const auto& info = driver::kDriverFunctions[static_cast<size_t>(id)];
  if (!st.config.journal.empty()) {
    try {
      platform::AppendToFile(st.config.journal, JournalLine(info.name, args) + "\n");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "virtual printer: journal: %s\n", e.what());
    }
  }
  switch (id) {
    case DriverFnId::Kelunord_FI_ReloadINIFile:
      LoadConfig(st);
      return 1;
    case DriverFnId::Kelunord_FI_SetReturnFileName:
      if (args[0].text) st.returnFileName = args[0].text;
      return 1;
    case DriverFnId::Kelunord_FI_AbrePortaSerial:
      if (!ValidPort(st.config.porta)) return -5;
      if (!st.config.ligada) return -6;
      return st.model->OpenPort();
    case DriverFnId::Kelunord_FI_FechaPortaSerial:
      st.model->ClosePort();
      return 1;
    default:
      break;
  }
  if (!st.config.ligada && id != DriverFnId::Kelunord_FI_VersaoDll) return -6;

  const bool statusQuery =
      id == DriverFnId::Kelunord_FI_RetornoImpressora || id == DriverFnId::Kelunord_FI_RetornoImpressoraMFD;
  Outcome o = st.model->Handle(id, args);
  if (statusQuery && !st.config.status.empty()) {
    o.ints = st.config.status;
    if (id == DriverFnId::Kelunord_FI_RetornoImpressoraMFD && o.ints.size() == 3) o.ints.push_back(0);
  }
  if (st.config.resultado && info.commandNumber >= 0) o.result = *st.config.resultado;
  if (o.result != 1) return o.result;
  // The status queries answer in their integers only: the bridge calls them
  // after every request, and the request's own return file must survive.
  if (st.config.retorno == "1" && !statusQuery && !st.returnFileName.empty()) {
    WriteReturnFile(st, o.values);
    o.values.clear();
  }
  FillArguments(args, o);
  return o.result;
}

}  // namespace kelunord::simulator
