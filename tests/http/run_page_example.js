// Runs the POS page's example in Node as its page would: fetch sends the
// page's Origin, as a browser does, to the monitor at KELUNORD_URL; an answer
// that a browser would hide from the page's script (no
// Access-Control-Allow-Origin for the origin, Idempotent-Replayed not exposed)
// fails the run.
// Usage: node run_page_example.js EXAMPLE.js ORIGIN
"use strict";
const { readFileSync } = require("node:fs");

const [file, origin] = process.argv.slice(2);
const monitor = process.env.KELUNORD_URL;
const nodeFetch = globalThis.fetch;
const pageFetch = async (url, init = {}) => {
  const target = String(url).replace(/^http:\/\/127\.0\.0\.1:8080/, monitor);
  const reply = await nodeFetch(target, { ...init, headers: { ...init.headers, Origin: origin } });
  if (reply.headers.get("Access-Control-Allow-Origin") !== origin) throw new Error(`${target}: origin not allowed`);
  if (!/Idempotent-Replayed/i.test(reply.headers.get("Access-Control-Expose-Headers") ?? ""))
    throw new Error(`${target}: Idempotent-Replayed is hidden from the page`);
  return reply;
};
const AsyncFunction = (async () => {}).constructor;
new AsyncFunction("fetch", readFileSync(file, "utf8"))(pageFetch).catch((e) => {
  console.error(e);
  process.exit(1);
});
