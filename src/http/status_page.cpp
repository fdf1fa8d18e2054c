/*
 * Makes the live page by putting the caller's JSON between two constant halves. The first half
 * ends inside a data element and the second begins by closing it, so the order of the three parts
 * is fixed. In the browser the script reads that element, draws it, and then opens the event
 * stream, whose status events carry a state of the same shape to the same drawing function. The
 * server side holds no state and does not look into the JSON beyond escaping one character.
 */
#include "http/status_page.h"

namespace kelunord::http {
namespace {

// Ends right after the opening tag of the element with the id inicio. Its type, application/json,
// makes the browser keep the content as text instead of running it. The blocks pendentes and
// bobina start hidden, and show() reveals them only when the state has keys to settle or a tape.
// The connection badge reads "conectando" until the first status event or error.
constexpr const char* kHead = R"page(<!DOCTYPE html><html lang="pt-BR"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1"><title>Kelunord MONITOR</title><style>
body{font-family:sans-serif;margin:1.5em;color:#222;background:#f6f7f9}
h1{font-size:1.3em;margin:0 0 .6em}
.badge{display:inline-block;padding:.15em .6em;border-radius:.3em;color:#fff;font-weight:bold;font-size:.8em;margin-left:.4em}
.on{background:#2e7d32}.off{background:#c62828}.wait{background:#8d6e00}
main{display:flex;gap:1.5em;align-items:flex-start;flex-wrap:wrap}
section{flex:1 1 30em}
dl{display:grid;grid-template-columns:max-content auto;gap:.2em 1em;margin:0 0 1em}
dt{font-weight:bold}dd{margin:0}
ul.words{margin:.2em 0 0;padding-left:1.2em}
table{border-collapse:collapse;background:#fff;font-size:.9em}
th,td{border:1px solid #ccc;padding:.25em .6em;text-align:left}
th{background:#e8eaed}
td.num{text-align:right}tr.fail td{color:#b71c1c}
aside{flex:0 0 auto}
.tape{background:#fffef8;border:1px solid #d8d3c0;box-shadow:0 2px 6px rgba(0,0,0,.15);padding:.8em 1em;
 font-family:monospace;font-size:.8em;white-space:pre;max-height:38em;overflow:auto;margin:0}
footer{margin-top:1em;font-size:.8em;color:#666}
</style></head><body>
<h1>Kelunord MONITOR <span id="estado" class="badge"></span><span id="conexao" class="badge wait">conectando</span></h1>
<main><section><dl>
<dt>Diretório</dt><dd id="dir"></dd>
<dt>Porta HTTP</dt><dd id="porta"></dd>
<dt>Pedidos</dt><dd id="pedidos"></dd>
<dt>Resultados</dt><dd id="resultados"></dd>
<dt>Impressora</dt><dd id="impressora"></dd>
<dt>Atualizado</dt><dd id="agora"></dd>
</dl>
<table><thead><tr><th>Hora</th><th>Origem</th><th>Número</th><th>Função</th><th>Resultado</th><th>ms</th></tr></thead>
<tbody id="recentes"></tbody></table>
<div id="pendentes" hidden><h2 style="font-size:1em;margin:1em 0 .4em;color:#b71c1c">Resultado desconhecido: confira a bobina e resolva cada chave</h2>
<table><thead><tr><th>Chave</th><th>Número</th><th>Desde</th></tr></thead><tbody id="chaves"></tbody></table>
<p style="font-size:.8em">Resolver: <code>POST /v1/requests/{chave}/settle</code> com o token, <code>{"outcome": "done"}</code> ou <code>{"outcome": "not run"}</code>.</p></div>
<footer>Últimos 50 pedidos, em hora local; a página se atualiza sozinha a cada pedido.</footer></section>
<aside id="bobina" hidden><h2 style="font-size:1em;margin:0 0 .4em">Bobina da impressora virtual</h2>
<pre class="tape" id="fita"></pre></aside></main>
<script type="application/json" id="inicio">)page";

// show() clears the rows, printer words and keys before it fills them, so repeated updates do not
// pile up. A missing tape field means no change to the tape, while a null one hides it; after new
// text the tape scrolls to its end. `live` turns true with the first status event. An error before
// that closes the stream and reloads the page after 2 s; a later one only changes the badge and
// leaves the reconnecting to EventSource, and the next status event sets the badge back to "ao
// vivo".
constexpr const char* kScript = R"page(</script><script>
"use strict";
const $ = (id) => document.getElementById(id);
function cell(row, text, cls) { const td = row.insertCell(); td.textContent = String(text); if (cls) td.className = cls; }
function show(s) {
  $("estado").textContent = s.running ? "Atendendo" : "Parado";
  $("estado").className = "badge " + (s.running ? "on" : "off");
  $("dir").textContent = s.watchDir;
  $("porta").textContent = s.port;
  const c = s.counts;
  $("pedidos").textContent = `arquivo ${c.arquivo} · legado ${c.legado} · HTTP ${c.HTTP}`;
  $("resultados").textContent = `sucesso ${c.sucesso} · falha ${c.falha} · recusados ${c.recusados}`;
  const p = $("impressora");
  p.textContent = "";
  if (!s.printer) p.textContent = "nenhuma chamada ainda";
  else {
    p.append(s.printer.answering ? "responde" : "não responde (código " + s.printer.lastResult + ")");
    if (s.printer.values) {
      p.append(" · último estado " + s.printer.values.join(","));
      const ul = document.createElement("ul");
      ul.className = "words";
      for (const w of s.printer.words) { const li = document.createElement("li"); li.textContent = w; ul.append(li); }
      p.append(ul);
    }
  }
  $("agora").textContent = s.now;
  const body = $("recentes");
  body.textContent = "";
  for (const e of s.recent) {
    const row = body.insertRow();
    if (!e.ok) row.className = "fail";
    cell(row, e.time); cell(row, e.source); cell(row, e.number, "num"); cell(row, e.function);
    cell(row, e.result, "num"); cell(row, e.ms, "num");
  }
  const keys = s.unknownKeys || [];
  $("pendentes").hidden = keys.length === 0;
  const chaves = $("chaves");
  chaves.textContent = "";
  for (const k of keys) {
    const row = chaves.insertRow();
    row.className = "fail";
    cell(row, k.key); cell(row, k.number, "num"); cell(row, k.taken);
  }
  if ("tape" in s) {
    $("bobina").hidden = !s.tape;
    if (s.tape) {
      const fita = $("fita");
      fita.textContent = (s.tape.cut ? "…\n" : "") + s.tape.text;
      fita.scrollTop = fita.scrollHeight;
    }
  }
}
show(JSON.parse($("inicio").textContent));
// A server that cannot stream sends no update at all: then the page reloads itself every 2 s.
const reload = () => setTimeout(() => location.reload(), 2000);
if (window.EventSource) {
  const events = new EventSource("v1/events");
  let live = false;
  events.addEventListener("status", (m) => {
    live = true;
    $("conexao").textContent = "ao vivo";
    $("conexao").className = "badge on";
    show(JSON.parse(m.data));
  });
  events.onerror = () => {
    $("conexao").textContent = "reconectando";
    $("conexao").className = "badge wait";
    if (!live) { events.close(); reload(); }
  };
} else reload();
</script></body></html>
)page";

}  // namespace

// The text must parse as JSON, since it is not checked here. The script draws it before it
// subscribes to the events, so a text that fails to parse leaves a page that does not update
// either.
std::string StatusPageHtml(const std::string& liveJson) {
  std::string page = kHead;
  // Inside the script element no "<" may start a tag: "</script>" in a tape line would end it.
  for (char c : liveJson) {
    if (c == '<') page += "\\u003c";
    else page += c;
  }
  page += kScript;
  return page;
}

}  // namespace kelunord::http
