/*
 * Joins constant HTML fragments into two pages, the live status page and the sign-in form. Both
 * begin with kTop, which leaves its style element open, so the fragment after it must go on with
 * CSS and close it. The status page puts one JSON state between kHead and kScript; the script
 * draws that state with show() and passes every later "status" event through the same function.
 * The sign-in page puts an optional error line before the form and, after a refused token,
 * rewrites its relative links in the finished text.
 */
#include "http/pages/status_page.h"

#include <string_view>

namespace kelunord::http {
namespace {

// Shared by the page and the sign-in form.
constexpr const char* kTop = R"page(<!DOCTYPE html><html lang="pt-BR"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1"><title>Kelunord MONITOR</title>
<link rel="icon" href="favicon.ico" type="image/x-icon"><style>
body{font-family:sans-serif;margin:1.5em;color:#222;background:#f6f7f9}
h1{font-size:1.3em;margin:0 0 .6em}
.badge{display:inline-block;padding:.15em .6em;border-radius:.3em;color:#fff;font-weight:bold;font-size:.8em;margin-left:.4em}
.on{background:#2e7d32}.off{background:#c62828}.wait{background:#8d6e00}.lost{background:#616161}
)page";

// Ends inside an open script element of type application/json, so the state must follow directly.
// The ids here are the ones kScript looks up, and the "wide" class must stand on a header cell and
// on the cells show() makes below it, or the columns shift on a phone. "pendentes" and "bobina"
// start hidden until show() has something to put in them.
constexpr const char* kHead = R"page(main{display:flex;gap:1.5em;align-items:flex-start;flex-wrap:wrap}
section{flex:1 1 30em;min-width:0}
dl{display:grid;grid-template-columns:max-content minmax(0,1fr);gap:.2em 1em;margin:0 0 1em}
dt{font-weight:bold}dd{margin:0;overflow-wrap:anywhere}
ul.words{margin:.2em 0 0;padding-left:1.2em}
table{border-collapse:collapse;background:#fff;font-size:.9em}
th,td{border:1px solid #ccc;padding:.25em .6em;text-align:left}
th{background:#e8eaed}
td.num{text-align:right}tr.fail td{color:#b71c1c}
tr.refused td{color:#b71c1c;background:#fff3e0}
td.fn{overflow-wrap:anywhere}
.mudo{color:#b71c1c;font-weight:bold}
aside{flex:0 1 auto;min-width:0;max-width:100%}
.tape{background:#fffef8;border:1px solid #d8d3c0;box-shadow:0 2px 6px rgba(0,0,0,.15);padding:.8em 1em;
 font-family:monospace;font-size:.8em;white-space:pre;max-height:38em;overflow:auto;margin:0}
footer{margin-top:1em;font-size:.8em;color:#666}
/* A phone: the table fills the width, the origin and the time spent go, long function names wrap. */
@media (max-width:40em){
 body{margin:.6em}
 h1{font-size:1.1em}
 table{width:100%;table-layout:fixed;font-size:.8em}
 th,td{padding:.2em .3em}
 .wide{display:none}
 th.hora{width:5.4em}th.numero{width:4.6em}th.resultado{width:5.5em}
 .tape{font-size:.7em;max-height:24em}
}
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
<table><thead><tr><th class="hora">Hora</th><th class="wide">Origem</th><th class="numero">Número</th><th>Função</th><th class="resultado">Resultado</th><th class="wide">ms</th></tr></thead>
<tbody id="recentes"></tbody></table>
<div id="pendentes" hidden><h2 style="font-size:1em;margin:1em 0 .4em;color:#b71c1c">Resultado desconhecido: confira a bobina e resolva cada chave</h2>
<table><thead><tr><th>Chave</th><th>Número</th><th>Desde</th><th>Motivo</th></tr></thead><tbody id="chaves"></tbody></table>
<p style="font-size:.8em">Resolver: <code>POST /v1/requests/{chave}/settle</code> (número "cupom": <code>POST /v1/receipts/{chave}/settle</code>, e até lá nenhum cupom novo é impresso) com o token, <code>{"outcome": "done"}</code> ou <code>{"outcome": "not run"}</code>.</p></div>
<footer>Últimos 50 pedidos, em hora local; a página se atualiza sozinha a cada pedido. Em vermelho sobre laranja: a impressora recusou o comando (resultado 1 do driver, estado 21).</footer></section>
<aside id="bobina" hidden><h2 style="font-size:1em;margin:0 0 .4em">Bobina da impressora virtual</h2>
<pre class="tape" id="fita"></pre></aside></main>
<script type="application/json" id="inicio">)page";

// Its first tag closes the JSON element. show() redraws everything from one update, except the
// tape: without a "tape" member the old tape stays, with a null one the panel is hidden. Waiting
// receipts are listed with the unknown keys, under the number "cupom". `live` separates two
// failures: an error before the first event closes the stream and reloads the page after 2 s,
// while a later one shows lost contact and leaves the retry to the browser, unless the stream is
// CLOSED; then recheck() runs after 3 s.
constexpr const char* kScript = R"page(</script><script>
"use strict";
const $ = (id) => document.getElementById(id);
function cell(row, text, cls) { const td = row.insertCell(); td.textContent = String(text); if (cls) td.className = cls; }
function badge(id, text, cls) { $(id).textContent = text; $(id).className = "badge " + cls; }
function show(s) {
  badge("estado", s.running ? "Atendendo" : "Parado", s.running ? "on" : "off");
  $("dir").textContent = s.watchDir;
  $("porta").textContent = s.port;
  const c = s.counts;
  $("pedidos").textContent = `arquivo ${c.arquivo} · legado ${c.legado} · HTTP ${c.HTTP}`;
  $("resultados").textContent = `sucesso ${c.sucesso} · falha ${c.falha} (recusados pela impressora ${c.impressora || 0}) · HTTP recusados ${c.recusados}`;
  const p = $("impressora");
  p.textContent = "";
  if (!s.printer) p.textContent = "nenhuma chamada ainda";
  else {
    const said = document.createElement("span");
    said.textContent = s.printer.said;
    if (!s.printer.answering) said.className = "mudo";
    p.append(said);
    // The status values are the last ones the printer gave: while it does not
    // answer they tell how it was before it stopped, not how it is.
    if (s.printer.values && !s.printer.answering) {
      p.append(" · estado antes de parar de responder: " + s.printer.values.join(","));
    } else if (s.printer.values) {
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
    if (e.refused) row.className = "refused";
    else if (!e.ok) row.className = "fail";
    cell(row, e.time); cell(row, e.source, "wide"); cell(row, e.number, "num"); cell(row, e.function, "fn");
    cell(row, e.refused ? e.result + " · recusado" : e.result, "num"); cell(row, e.ms, "num wide");
  }
  const keys = (s.unknownKeys || []).concat((s.receiptsWaiting || []).map(r => ({key: r.key, number: "cupom", taken: r.since, why: r.why})));
  $("pendentes").hidden = keys.length === 0;
  const chaves = $("chaves");
  chaves.textContent = "";
  for (const k of keys) {
    const row = chaves.insertRow();
    row.className = "fail";
    cell(row, k.key); cell(row, k.number, "num"); cell(row, k.taken); cell(row, k.why || "");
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
let live = false;
// Without the stream nobody knows whether the monitor still serves: the
// badge says so instead of keeping the last state.
function lost() {
  badge("estado", "sem contato", "lost");
  badge("conexao", "reconectando", "wait");
}
// The stream was refused with an HTTP error, which a browser does not retry:
// a session that lapsed gets the sign-in again, anything else a new stream.
async function recheck() {
  try {
    const r = await fetch("v1/status", { credentials: "same-origin", cache: "no-store" });
    if (r.status === 401) { location.reload(); return; }
  } catch (e) {
    setTimeout(recheck, 3000);
    return;
  }
  follow();
}
function follow() {
  const events = new EventSource("v1/events");
  events.addEventListener("status", (m) => {
    live = true;
    badge("conexao", "ao vivo", "on");
    show(JSON.parse(m.data));
  });
  events.onerror = () => {
    if (!live) { events.close(); reload(); return; }
    lost();
    if (events.readyState === EventSource.CLOSED) setTimeout(recheck, 3000);
  };
}
if (window.EventSource) follow(); else reload();
</script></body></html>
)page";

// Takes kHead's place after kTop: it finishes the style element and opens the body. It stops after
// the heading so that the error line, styled by p.erro, can come between heading and form.
constexpr const char* kSignIn = R"page(form{background:#fff;border:1px solid #ccc;padding:1em;max-width:24em}
label{display:block;margin-bottom:.4em}input{width:100%;box-sizing:border-box;font-size:1em;padding:.3em;margin-bottom:.8em}
p.erro{color:#b71c1c;font-weight:bold}
</style></head><body>
<h1>Kelunord MONITOR</h1>
)page";

// A form without an enctype is posted as application/x-www-form-urlencoded, the format FormField
// decodes, with the token in the field "token". SignInPageHtml searches for the action attribute
// letter by letter, so a change to it here must be made there too.
constexpr const char* kSignInForm = R"page(<form method="post" action="v1/session">
<label for="token">Token do monitor (HttpToken)</label>
<input id="token" name="token" type="password" autocomplete="current-password" required autofocus>
<button type="submit">Entrar</button>
</form>
<p style="font-size:.8em;color:#666">O navegador guarda a sessão até ser fechado; a página só mostra o estado do monitor.</p>
)page";

}  // namespace

// liveJson must be a complete JSON document in UTF-8, the charset kTop declares; show() reads
// members such as counts and recent without checking that they exist.
std::string StatusPageHtml(const std::string& liveJson) {
  std::string page = std::string(kTop) + kHead;
  // Inside the script element no "<" may start a tag: "</script>" in a tape line would end it.
  for (char c : liveJson) {
    if (c == '<') page += "\\u003c";
    else page += c;
  }
  // Nothing may be added between the state and kScript, as it would become part of the text given
  // to JSON.parse.
  page += kScript;
  return page;
}

// Links stay relative, so that the page also works behind a proxy that
// serves the monitor under a path of its own. The refused sign-in is the
// answer of v1/session: one level down from the page its links were made for.
std::string SignInPageHtml(bool refusedToken) {
  // kNewTokenText goes in as it is, without escaping, so it must stay free of "<" and "&".
  std::string page = std::string(kTop) + kSignIn + (refusedToken ? "<p class=\"erro\">Token inválido.</p>\n" : "") +
                     kSignInForm + "<p style=\"font-size:.8em;color:#666\" id=\"novo-token\">" + kNewTokenText +
                     "</p>\n</body></html>\n";
  if (refusedToken) {
    // These must match the attributes in kTop and kSignInForm exactly, and each stands once in the
    // page. The search relies on finding them: `at` is used unchecked.
    for (const std::string_view link : {"href=\"favicon.ico\"", "action=\"v1/session\""}) {
      const size_t at = page.find(link);
      // The first quote from `at` on opens the attribute's value, so "v1/session" becomes
      // "../v1/session". Seen from /v1/session that leads to /v1/session again; without the prefix
      // it would be /v1/v1/session.
      page.insert(page.find('"', at) + 1, "../");
    }
  }
  return page;
}

}  // namespace kelunord::http
