// The live status page in headless Chromium against the real headless
// monitor and the virtual printer: one row per thing a person sees there.
// Chromium is driven over its DevTools protocol with Node's own WebSocket.
// Usage: node --experimental-websocket page_test.cjs BIN_DIR [SCREENSHOT_DIR]
"use strict";
const { spawn, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");

const [bin, shots] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "kelunord-page-"));
const children = new Set();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let failures = 0;

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer().listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// A prefix with the virtual printer; `status`: what its status queries report.
function makePrefix(name, settings, status) {
  const prefix = path.join(work, name);
  const ini = path.join(prefix, "drive_c", "windows", "system32");
  fs.mkdirSync(ini, { recursive: true });
  fs.writeFileSync(path.join(ini, "zarovi32.ini"),
                   "[simulador]\r\nBobina=" + path.join(prefix, "bobina.txt") + "\r\n" + (status ? `Status=${status}\r\n` : ""));
  const env = { ...process.env, KELUNORD_PREFIX: prefix, XDG_CONFIG_HOME: path.join(work, name + "-config") };
  const set = spawnSync(path.join(bin, "kelunord-monitor"), ["--set", ...settings], { env });
  if (set.status !== 0) throw new Error("--set: " + set.stderr);
  return env;
}

// Node keeps connections for reuse longer than the monitor keeps an idle
// one (1 s): a request on one the monitor has just closed is sent again.
async function fetchFresh(url) {
  try {
    return await fetch(url);
  } catch (e) {
    return await fetch(url);
  }
}

async function startMonitor(env, port) {
  const child = spawn(path.join(bin, "kelunord-monitor"), ["--headless"], { env, stdio: "ignore" });
  children.add(child);
  child.on("exit", () => children.delete(child));
  for (let i = 0; i < 100; ++i) {
    try {
      await fetch(`http://127.0.0.1:${port}/favicon.ico`);
      return child;
    } catch (e) {
      await sleep(100);
    }
  }
  throw new Error("the monitor did not come up");
}

function kill(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve();
    child.on("exit", resolve);
    child.kill("SIGKILL");
  });
}

// ---- Chromium over the DevTools protocol ----

async function launchChromium() {
  const profile = path.join(work, "chromium");
  const child = spawn("chromium", ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                   "--hide-scrollbars", "--remote-debugging-port=0", `--user-data-dir=${profile}`,
                                   "about:blank"], { stdio: "ignore" });
  children.add(child);
  const portFile = path.join(profile, "DevToolsActivePort");
  // Chromium writes the file in place: until its first line is a port
  // number it may be there and still empty.
  const readPort = () => (fs.existsSync(portFile) ? fs.readFileSync(portFile, "utf8").split("\n")[0] : "");
  for (let i = 0; i < 200 && !/^\d+$/.test(readPort()); ++i) await sleep(100);
  const port = readPort();
  if (!/^\d+$/.test(port)) throw new Error("chromium gave no DevTools port");
  let pages = [];
  for (let i = 0; i < 50 && pages.length === 0; ++i) {
    try {
      pages = (await (await fetch(`http://127.0.0.1:${port}/json/list`)).json()).filter((t) => t.type === "page");
    } catch {
      pages = [];  // its DevTools server not listening yet
    }
    if (pages.length === 0) await sleep(100);
  }
  if (pages.length === 0) throw new Error("chromium showed no page");
  const ws = new WebSocket(pages[0].webSocketDebuggerUrl);
  await new Promise((resolve, reject) => { ws.onopen = resolve; ws.onerror = reject; });
  let next = 1;
  const pending = new Map();
  const listeners = [];
  ws.onmessage = (m) => {
    const msg = JSON.parse(m.data);
    if (msg.id && pending.has(msg.id)) {
      const { resolve, reject } = pending.get(msg.id);
      pending.delete(msg.id);
      msg.error ? reject(new Error(JSON.stringify(msg.error))) : resolve(msg.result);
    } else if (msg.method) {
      for (const l of [...listeners]) l(msg);
    }
  };
  const send = (method, params = {}) =>
    new Promise((resolve, reject) => {
      const id = next++;
      pending.set(id, { resolve, reject });
      ws.send(JSON.stringify({ id, method, params }));
    });
  const once = (method) => new Promise((resolve) => {
    const l = (msg) => {
      if (msg.method !== method) return;
      listeners.splice(listeners.indexOf(l), 1);
      resolve(msg.params);
    };
    listeners.push(l);
  });
  await send("Page.enable");
  await send("Runtime.enable");
  const page = {
    async size(width, height) {
      await send("Emulation.setDeviceMetricsOverride",
                 { width, height, deviceScaleFactor: 1, mobile: width < 600 });
    },
    async open(url) {
      const loaded = once("Page.loadEventFired");
      await send("Page.navigate", { url });
      await loaded;
    },
    async eval(expression) {
      const r = await send("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true });
      if (r.exceptionDetails) throw new Error(JSON.stringify(r.exceptionDetails));
      return r.result.value;
    },
    // Polls the expression until it is true; false after `ms`.
    async until(expression, ms = 8000) {
      for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) {
        try {
          if (await page.eval(expression)) return true;
        } catch (e) {
          // the page is loading
        }
      }
      return false;
    },
    async shot(file) {
      const { data } = await send("Page.captureScreenshot", { format: "png" });
      fs.writeFileSync(file, Buffer.from(data, "base64"));
      console.log("screenshot: " + file);
    },
    // Runs an expression that leaves the page (a form's submit), until the next page has loaded.
    async leave(expression) {
      const loaded = once("Page.loadEventFired");
      await send("Runtime.evaluate", { expression });
      await loaded;
    },
  };
  return page;
}

function check(name, ok, detail) {
  console.log(`${ok ? "ok" : "FAIL"}: ${name}${ok ? "" : " — " + detail}`);
  if (!ok) ++failures;
}

const badge = `[document.getElementById("estado").textContent, document.getElementById("estado").className,
                document.getElementById("conexao").textContent]`;

async function main() {
  const page = await launchChromium();

  // A printer that refuses every command: result 1 from the driver, status 21.
  let port = await freePort();
  let env = makePrefix("recusa", [`HttpPort=${port}`], "21,2,0");
  let monitor = await startMonitor(env, port);
  const sent = spawnSync(path.join(bin, "kelunord-send"), ["45"], { env, encoding: "utf8" });
  check("the file client hears the refusal", sent.stdout.startsWith("21,2,0"), sent.stdout + sent.stderr);
  const url = `http://127.0.0.1:${port}/`;
  await page.size(1280, 800);
  await page.open(url);
  const row = await page.eval(`(() => { const r = document.querySelector("#recentes tr");
                                       return r && [r.className, getComputedStyle(r.cells[0]).color]; })()`);
  check("a refused command is coloured as refused", row && row[0] === "refused" && row[1] !== "rgb(34, 34, 34)",
        JSON.stringify(row));
  const counts = await page.eval(`document.getElementById("resultados").textContent`);
  check("a refused command is not counted as a success",
        /sucesso 0\b/.test(counts) && /recusados pela impressora 1\b/.test(counts), counts);

  // The browser's own icon request is served, and no refusal is counted for it.
  const icon = await page.eval(`fetch("/favicon.ico").then((r) => [r.status, r.headers.get("Content-Type")])`);
  check("the icon is served", icon[0] === 200 && icon[1] === "image/x-icon", JSON.stringify(icon));
  await sleep(500);
  const refused = (await (await fetchFresh(`${url}v1/status`)).json()).counts.refused;
  check("the icon is no refused request", refused === 0, `refused ${refused}`);
  if (shots) await page.shot(path.join(shots, "http-status-1280.png"));

  // A phone: the page fits its width, at its own scale.
  await page.size(390, 844);
  await page.open(url);
  const width = await page.eval(`[document.documentElement.scrollWidth, window.innerWidth,
                                   document.querySelector("table").getBoundingClientRect().width, visualViewport.scale]`);
  check("the page reads on a phone 390 px wide", width[0] <= 390 && width[1] === 390 && width[2] <= 390 &&
        width[3] === 1, JSON.stringify(width));
  if (shots) await page.shot(path.join(shots, "http-status-390.png"));

  // The monitor dies: the badge no longer says it serves.
  await page.size(1280, 800);
  await page.open(url);
  await page.until(`document.getElementById("conexao").textContent === "ao vivo"`);
  await kill(monitor);
  const out = await page.until(`document.getElementById("estado").textContent !== "Atendendo"`);
  check("a dead monitor is not shown as serving", out && !/\bon\b/.test((await page.eval(badge))[1]),
        JSON.stringify(await page.eval(badge)));

  // The printer switched off after a command it took: the page says so in
  // red, and the last status is not shown as if it were the printer's now.
  port = await freePort();
  env = makePrefix("desligada", [`HttpPort=${port}`]);
  monitor = await startMonitor(env, port);
  const taken = spawnSync(path.join(bin, "kelunord-send"), ["45"], { env, encoding: "utf8" });
  check("the printer first takes a command", taken.stdout.startsWith("6,0,0"), taken.stdout + taken.stderr);
  const iniFile = path.join(env.KELUNORD_PREFIX, "drive_c", "windows", "system32", "zarovi32.ini");
  fs.writeFileSync(iniFile, fs.readFileSync(iniFile, "latin1").replace("[simulador]\r\n", "[simulador]\r\nLigada=0\r\n"),
                   "latin1");
  spawnSync(path.join(bin, "kelunord-send"), ["45"], { env, encoding: "utf8" });
  await page.open(`http://127.0.0.1:${port}/`);
  const off = await page.eval(`(() => { const p = document.getElementById("impressora"), s = p.querySelector("span");
                                       return [p.textContent, s && getComputedStyle(s).color]; })()`);
  check("a printer switched off is said so, in red, with no words of its last status as now",
        off[0].startsWith("impressora desligada ou cabo solto") && off[1] === "rgb(183, 28, 28)" &&
        !off[0].includes("comando aceito") && off[0].includes("antes de parar de responder: 6,0,0"),
        JSON.stringify(off));
  await kill(monitor);

  // With a token: the page asks for it, the browser keeps a session cookie
  // that the page's script cannot read, and the page follows a restart.
  port = await freePort();
  env = makePrefix("token", [`HttpPort=${port}`, "HttpToken=s3cret-da-loja"]);
  monitor = await startMonitor(env, port);
  const tokenUrl = `http://127.0.0.1:${port}/`;
  await page.open(tokenUrl);
  const form = await page.eval(`!!document.querySelector("form input[name=token]")`);
  check("a browser without the token gets the sign-in", form, await page.eval("document.body.innerText"));
  if (form) {
    // A mistyped token first: the refused page's form and icon still reach the monitor's own paths.
    await page.leave(`document.querySelector("input[name=token]").value = "errado";
                      document.querySelector("form").submit();`);
    const refused = await page.until(`document.body.innerText.includes("Token inválido")`);
    const links = await page.eval(`[document.querySelector("form").action, document.querySelector("link[rel=icon]").href]`);
    check("a mistyped token is refused on a page whose links still work", refused &&
          links[0] === `${tokenUrl}v1/session` && links[1] === `${tokenUrl}favicon.ico`, JSON.stringify(links));
    await page.leave(`document.querySelector("input[name=token]").value = "s3cret-da-loja";
                      document.querySelector("form").submit();`);
    const signedIn = await page.until(`!!document.getElementById("estado") &&
                                       document.getElementById("conexao").textContent === "ao vivo"`);
    check("the token signs the browser in", signedIn, await page.eval("document.body.innerText"));
    check("the session is out of the page script's reach", (await page.eval("document.cookie")) === "",
          await page.eval("document.cookie"));
    await kill(monitor);
    await page.until(`document.getElementById("estado").textContent !== "Atendendo"`);
    monitor = await startMonitor(env, port);
    const back = await page.until(`document.getElementById("estado").textContent === "Atendendo" &&
                                   document.getElementById("conexao").textContent === "ao vivo"`, 15000);
    check("after a restart the page is live again", back, JSON.stringify(await page.eval(badge)));
  }
}

main()
  .catch((e) => {
    console.error(e);
    ++failures;
  })
  .finally(async () => {
    for (const c of children) c.kill("SIGKILL");
    await sleep(300);
    fs.rmSync(work, { recursive: true, force: true });
    process.exit(failures ? 1 : 0);
  });
