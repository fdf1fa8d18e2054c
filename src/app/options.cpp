/*
 * Parses the command line and writes the help text, both by walking kOptions. Parsing finds a row
 * by name, uses its value field to decide how arguments are consumed, and lets the row's own
 * function store the result in Options. A bad argument does not throw: it leaves a text in the
 * error field, which the caller must check before acting on the rest.
 */
#include "app/options.h"

#include <string_view>

#include "app/settings_cli.h"
#include "platform/text_columns.h"

namespace kelunord::app {
namespace {

// --set takes every following argument up to the next option.
constexpr const char* kSetValue = "N=V ...";

// A null value field marks a flag, which takes no argument; any other text marks an option that
// needs one and is also shown in the help. The lambdas capture nothing, which lets them convert to
// the plain function pointer in OptionRow.
const OptionRow kOptions[] = {
    {"--headless", nullptr, "sem janela: atende até receber SIGINT ou SIGTERM",
     [](Options& o, const std::string&) { o.headless = true; }},
    {"--driver", "CAMINHO", "a biblioteca do driver (padrão: KELUNORD_DRIVER; sem ela, a impressora virtual "
                            "instalada junto do programa)",
     [](Options& o, const std::string& v) { o.driver = v; }},
    {"--no-watch", nullptr, "sem aviso do sistema de arquivos: só verifica a cada 50 ms",
     [](Options& o, const std::string&) { o.noWatch = true; }},
#ifdef _WIN32
    {"--service", nullptr, "o serviço do Windows: atende sem janela, iniciado e parado pelo gerenciador de "
                           "serviços (o componente \"serviço\" do instalador)",
     [](Options& o, const std::string&) { o.service = true; }},
#endif
    {"--settings", nullptr, "mostra as configurações, uma Nome=valor por linha",
     [](Options& o, const std::string&) { o.showSettings = true; }},
    {"--detect", nullptr, "procura a impressora de COM1 a COM9 pelo driver, dizendo de cada porta por que não",
     [](Options& o, const std::string&) { o.detect = true; }},
    {"--set", kSetValue, "altera configurações como a janela de configurações (as configurações abaixo)",
     [](Options& o, const std::string& v) { o.set.push_back(v); }},
    {"--help", nullptr, "este texto", [](Options& o, const std::string&) { o.help = true; }},
    {"--version", nullptr, "a versão do programa", [](Options& o, const std::string&) { o.version = true; }},
};

// The match is exact and case-sensitive; null means no such option.
const OptionRow* FindOption(const std::string& name) {
  for (const OptionRow& row : kOptions)
    if (name == row.name) return &row;
  return nullptr;
}

}  // namespace

// The span points into a static table, so it stays valid for the whole run.
std::span<const OptionRow> MonitorOptions() { return kOptions; }

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h") a = "--help";
    // Only the first "=" splits name from value: "--set=COM=COM2" gives the name "--set" and the
    // value "COM=COM2". Without one, eq is npos and substr keeps the whole argument.
    const size_t eq = a.find('=');
    const OptionRow* row = FindOption(a.substr(0, eq));
    // A flag written with a value, such as "--headless=1", is refused like an unknown name.
    if (!row || (eq != std::string::npos && !row->value)) {
      o.error = "opção desconhecida: " + a;
      // Parsing goes on after an error, so a later one replaces the text and the last is reported.
      continue;
    }
    if (!row->value) {
      // Flags ignore the value, so an empty string is passed.
      row->take(o, {});
    } else if (row->value == kSetValue) {
      // Both forms may be mixed: "--set=COM=COM2 Path=X --headless" stores two settings, then
      // stops at the argument starting with "--", which the outer loop reads as the next option.
      if (eq != std::string::npos) row->take(o, a.substr(eq + 1));
      while (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) row->take(o, argv[++i]);
      if (o.set.empty()) o.error = "--set precisa de Nome=valor";
    } else if (eq != std::string::npos) {
      // "--driver=" stores an empty path, which LoadDriverLibrary takes as the default library.
      row->take(o, a.substr(eq + 1));
    } else if (i + 1 < argc) {
      // Advancing i here keeps the outer loop from reading the value as an option.
      row->take(o, argv[++i]);
    } else {
      o.error = a + " precisa de " + row->value;
    }
  }
  return o;
}

std::string UsageText() {
  std::string text =
      "Uso: kelunord-monitor [--headless] [--driver CAMINHO] [--no-watch]\n"
      "     kelunord-monitor --settings\n"
      "     kelunord-monitor --set Nome=valor ...\n"
      "\n"
      "Atende os arquivos de comando da impressora fiscal (Zarovi32.cmd, Rerivu.cmd)\n"
      "deixados na pasta de comandos, chamando a biblioteca do driver e respondendo\n"
      "em Status.txt; com HttpPort definido, atende também pedidos por HTTP.\n"
      "\n";
  // NAME, then its text from column 18 on.
  auto column = [](const std::string& name, std::string_view words) { return platform::ColumnEntry(name, words, 18); };
  // An option with a value is shown with it in the name column, as "--driver CAMINHO"; a flag is
  // shown alone.
  for (const OptionRow& row : kOptions)
    text += column(std::string(row.name) + (row.value ? std::string(" ") + row.value : ""), row.help);
  text += "\nConfigurações (--set Nome=valor, mostradas por --settings):\n";
  // These rows come from the settings list, so a setting added there shows up here without a
  // change to this function.
  for (const SettingInfo& s : AllSettings()) text += column(s.name, s.expected);
#ifdef _WIN32
  text +=
      "\n"
      "kelunord-monitor.exe é o programa de janela e não escreve nada; o gêmeo de\n"
      "console kelunord-monitor.com, ao lado dele, atende a linha de comando (o\n"
      "prompt de comando o executa para \"kelunord-monitor\").\n";
#else
  text +=
      "\n"
      "KELUNORD_PREFIX indica a pasta que faz as vezes da máquina Windows\n"
      "(a unidade C: é <prefixo>/drive_c).\n";
  text +=
      "Um monitor por impressora, cada um com seu prefixo: os serviços do sistema\n"
      "kelunord-monitor@caixa1 e kelunord-monitor@caixa2 atendem os prefixos\n"
      "/var/lib/kelunord-monitor/caixa1 e /var/lib/kelunord-monitor/caixa2, p. ex.\n"
      "  sudo -u kelunord-monitor env KELUNORD_PREFIX=/var/lib/kelunord-monitor/caixa2 \\\n"
      "    kelunord-monitor --set COM=COM2\n"
      "  KELUNORD_PREFIX=/var/lib/kelunord-monitor/caixa2 kelunord-send 45\n";
#endif
  return text;
}

}  // namespace kelunord::app
