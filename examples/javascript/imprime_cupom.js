#!/usr/bin/env node
// Imprime um cupom fiscal inteiro pelo Kelunord MONITOR (POST /v1/receipts)
// com o fetch do Node e a biblioteca fetch-retry (npm ci nesta pasta). Toda
// repetição leva a MESMA Idempotency-Key: o monitor nunca imprime duas vezes
// o cupom de uma chave; a repetição recebe a mesma resposta.
//
// Uso: node imprime_cupom.js CUPOM.json [CHAVE]
//   KELUNORD_URL         endereço do monitor (padrão http://127.0.0.1:8080, a porta é o HttpPort)
//   KELUNORD_HTTP_TOKEN  o HttpToken do monitor, quando ele tem um
//   CHAVE                a chave da venda (o PDV usa o número da venda); sem ela, uma nova
// Saída: "cupom impresso: COO n, total t, troco c". Código de saída: 0 impresso;
// 1 recusado (nada impresso, ou cancelado na impressora); 2 sem resposta: o
// cupom pode ter sido impresso, repita com a MESMA chave.
'use strict';
const fs = require('node:fs');
const crypto = require('node:crypto');
const fetchRetry = require('fetch-retry')(fetch);

// 409: o cupom desta chave ainda imprime; 503: nada impresso (monitor parado,
// fila cheia, cupom interrompido sendo conferido); 502/504: um intermediário.
const REPETIR = [409, 502, 503, 504];
const TENTATIVAS = 8;

async function main() {
  const [arquivo, chaveDada] = process.argv.slice(2);
  if (!arquivo) {
    console.error('uso: imprime_cupom.js CUPOM.json [CHAVE]');
    return 2;
  }
  const url = (process.env.KELUNORD_URL || 'http://127.0.0.1:8080').replace(/\/$/, '');
  const chave = chaveDada || `venda-${crypto.randomUUID()}`;
  if (!chaveDada) console.error(`chave: ${chave} (para repetir sem imprimir de novo: ${process.argv[1]} ${arquivo} ${chave})`);
  const headers = { 'Content-Type': 'application/json', 'Idempotency-Key': chave };
  if (process.env.KELUNORD_HTTP_TOKEN) headers.Authorization = `Bearer ${process.env.KELUNORD_HTTP_TOKEN}`;

  let resposta;
  try {
    resposta = await fetchRetry(`${url}/v1/receipts`, {
      method: 'POST',
      headers,
      body: fs.readFileSync(arquivo),  // o mesmo corpo em cada tentativa
      // Sem conexão ou sem resposta (erro), ou um código a repetir: a mesma chave de novo.
      retryOn: (tentativa, erro, r) => {
        const repete = tentativa + 1 < TENTATIVAS && (erro !== null || REPETIR.includes(r.status));
        if (repete) console.error(`${erro ? erro.cause?.code || erro.message : `HTTP ${r.status}`}; nova tentativa com a mesma chave`);
        return repete;
      },
      retryDelay: (tentativa) => Math.min(250 * 2 ** tentativa, 4000),
    });
  } catch (erro) {
    console.error(`sem resposta (${erro.cause?.code || erro.message}): o cupom pode ter sido impresso; repita com a chave ${chave}`);
    return 2;
  }
  const texto = await resposta.text();
  let corpo;
  try {
    corpo = JSON.parse(texto);
  } catch {
    corpo = { error: texto };
  }
  if (resposta.status === 200 && corpo.ok) {
    const nota = resposta.headers.get('Idempotent-Replayed') === 'true' ? ' (repetição: nada impresso de novo)' : '';
    console.log(`cupom impresso: COO ${corpo.coo}, total ${corpo.total}, troco ${corpo.change}${nota}`);
    return 0;
  }
  if (resposta.status === 200) {
    const passo = corpo.failedStep || {};
    console.error(`cupom recusado em ${passo.text}: ${(passo.why || []).join('; ')}${corpo.cancelled ? ' (cancelado na impressora)' : ''}`);
    return 1;
  }
  if ([400, 401, 413, 422].includes(resposta.status)) {
    console.error(`cupom recusado (HTTP ${resposta.status}): ${corpo.detail || corpo.error}`);
    for (const e of corpo.errors || []) console.error(`  ${e.field}: ${e.problem}`);
    return 1;
  }
  console.error(`sem resposta final (HTTP ${resposta.status}): o cupom pode ter sido impresso; repita com a chave ${chave}`);
  return 2;
}

main().then((codigo) => { process.exitCode = codigo; });
