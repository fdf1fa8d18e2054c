#include "http/status_page.h"

#include <nlohmann/json.hpp>

namespace kelunord::http {
namespace {

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Text(const nlohmann::json& value) {
  return Escape(value.is_string() ? value.get<std::string>() : value.dump());
}

constexpr const char* kStyle = R"(
body{font-family:sans-serif;margin:1.5em;color:#222;background:#f6f7f9}
h1{font-size:1.3em;margin:0 0 .6em}
.state{display:inline-block;padding:.15em .6em;border-radius:.3em;color:#fff;font-weight:bold}
.Running{background:#2e7d32}.Stopped{background:#c62828}
dl{display:grid;grid-template-columns:max-content auto;gap:.2em 1em;margin:1em 0}
dt{font-weight:bold}dd{margin:0}
table{border-collapse:collapse;background:#fff;font-size:.9em}
th,td{border:1px solid #ccc;padding:.25em .6em;text-align:left}
th{background:#e8eaed}
td.num{text-align:right}tr.fail td{color:#b71c1c}
footer{margin-top:1em;font-size:.8em;color:#666}
)";

}  // namespace

std::string StatusPageHtml(const nlohmann::json& status) {
  const bool running = status.value("running", false);
  const char* state = running ? "Running" : "Stopped";
  const auto& counts = status["counts"];
  std::string html =
      "<!DOCTYPE html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"refresh\" content=\"2\"><title>Kelunord MONITOR</title><style>";
  html += kStyle;
  html += "</style></head><body><h1>Kelunord MONITOR <span class=\"state " + std::string(state) + "\">" + state +
          "</span></h1><dl>";
  html += "<dt>Diretório</dt><dd>" + Text(status["watchDir"]) + "</dd>";
  html += "<dt>Porta HTTP</dt><dd>" + Text(status["port"]) + "</dd>";
  html += "<dt>Pedidos</dt><dd>arquivo " + Text(counts["file"]) + " · legado " + Text(counts["legacy"]) +
          " · HTTP " + Text(counts["http"]) + "</dd>";
  html += "<dt>Resultado</dt><dd>sucesso " + Text(counts["ok"]) + " · falha " + Text(counts["failed"]) +
          " · recusados " + Text(counts["refused"]) + "</dd></dl>";
  html += "<table><tr><th>Hora (UTC)</th><th>Origem</th><th>Número</th><th>Função</th><th>Resultado</th><th>ms</th></tr>";
  for (const auto& e : status["recent"]) {
    html += std::string("<tr") + (e.value("ok", false) ? "" : " class=\"fail\"") + "><td>" + Text(e["time"]) +
            "</td><td>" + Text(e["source"]) + "</td><td class=\"num\">" + Text(e["number"]) + "</td><td>" +
            Text(e["function"]) + "</td><td class=\"num\">" + Text(e["result"]) + "</td><td class=\"num\">" +
            Text(e["ms"]) + "</td></tr>";
  }
  html += "</table><footer>Últimos 50 pedidos; a página se atualiza a cada 2 s.</footer></body></html>";
  return html;
}

}  // namespace kelunord::http
