// Holds every HTTP answer the end-to-end tests received against the API
// description: the path and method are described, the status is one of the
// operation's responses, the media type is one it lists, and a JSON body
// passes its schema (draft 2020-12, as OpenAPI 3.1 uses).
// Usage: node check_answers.cjs OPENAPI.json ANSWERS_DIR
"use strict";
const { readFileSync, readdirSync } = require("node:fs");
const { join } = require("node:path");
const Ajv2020 = require("ajv/dist/2020").default;
const addFormats = require("ajv-formats").default;

const [docPath, answersDir] = process.argv.slice(2);
const doc = JSON.parse(readFileSync(docPath, "utf8"));
const id = "https://kelunord.invalid/openapi.json";
const ajv = new Ajv2020({ strict: false, allErrors: true });
addFormats(ajv);
ajv.addSchema({ ...doc, $id: id });

const pointer = (parts) => "#/" + parts.map((p) => String(p).replaceAll("~", "~0").replaceAll("/", "~1")).join("/");
const resolve = (value, parts) => {
  // A response given by reference: its place in components.
  if (value && value.$ref) {
    const target = value.$ref.slice(2).split("/");
    return [target.reduce((o, k) => o[k], doc), target];
  }
  return [value, parts];
};
const validators = new Map();
const validatorFor = (parts) => {
  const key = pointer(parts);
  if (!validators.has(key)) validators.set(key, ajv.getSchema(id + key) ?? ajv.compile({ $ref: id + key }));
  return validators.get(key);
};

const templates = Object.keys(doc.paths)
  .filter((p) => p.includes("{"))
  .map((p) => [p, new RegExp("^" + p.replace(/[.*+?^$()|[\]\\]/g, "\\$&").replace(/\\?\{[^}]+\\?\}/g, "[^/]+") + "$")]);
const problems = [];
let checked = 0;
const files = readdirSync(answersDir).filter((f) => f.endsWith(".jsonl"));
for (const file of files) {
  for (const line of readFileSync(join(answersDir, file), "utf8").split("\n")) {
    if (!line) continue;
    const a = JSON.parse(line);
    const method = a.method.toLowerCase();
    const path = a.path.split("?")[0];
    const where = `${a.method} ${path} ${a.status}`;
    // A literal path first, then a template such as /v1/requests/{key}.
    const described = doc.paths[path] ? path : templates.find(([, re]) => re.test(path))?.[0];
    const item = described && doc.paths[described];
    if (!item) {
      if (a.status !== 404) problems.push(`${where}: the path is not described`);
      continue;
    }
    if (!item[method]) {
      if (a.status !== 405) problems.push(`${where}: the method is not described`);
      continue;
    }
    ++checked;
    const [response, parts] = resolve(item[method].responses[String(a.status)], ["paths", described, method, "responses", String(a.status)]);
    if (!response) {
      problems.push(`${where}: the status is not among the operation's responses`);
      continue;
    }
    const type = Object.entries(a.headers).find(([k]) => k.toLowerCase() === "content-type")?.[1] ?? "";
    const media = Object.keys(response.content ?? {});
    if (media.length === 0) {
      if (a.body !== "") problems.push(`${where}: a body where none is described`);
      continue;
    }
    const base = (t) => t.split(";")[0].trim().toLowerCase();
    const match = media.find((m) => m.toLowerCase() === type.toLowerCase()) ?? media.find((m) => base(m) === base(type));
    if (!match) {
      problems.push(`${where}: Content-Type "${type}" is not among ${media.join(", ")}`);
      continue;
    }
    if (base(match) !== "application/json") continue;
    let body;
    try {
      body = JSON.parse(a.body);
    } catch {
      problems.push(`${where}: the body is not JSON`);
      continue;
    }
    const validate = validatorFor([...parts, "content", match, "schema"]);
    if (!validate(body)) problems.push(`${where}: ${ajv.errorsText(validate.errors)}\n  ${a.body.slice(0, 300)}`);
  }
}
const unique = [...new Set(problems)];
for (const p of unique.slice(0, 40)) console.error(p);
console.log(`${checked} answers from ${files.length} files checked, ${problems.length} problems`);
if (checked === 0) {
  console.error("no answers to check: did the end-to-end tests run with KELUNORD_HTTP_ANSWERS?");
  process.exit(1);
}
process.exit(problems.length ? 1 : 0);
