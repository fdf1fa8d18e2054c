// Numa página do ponto de venda cuja origem está em HttpOrigins
// (kelunord-monitor --set HttpOrigins=https://pdv.exemplo): o navegador envia a origem.
const base = "http://127.0.0.1:8080";

async function send(request, key) {
  const headers = { "Content-Type": "application/json" };
  if (key) headers["Idempotency-Key"] = key;
  const reply = await fetch(`${base}/v1/requests`, { method: "POST", headers, body: JSON.stringify(request) });
  return { body: await reply.text(), replayed: reply.headers.get("Idempotent-Replayed") };
}

// Um pedido: leitura X (comando 45).
console.log((await send({ number: 45 })).body);
// Abre o cupom com uma chave; a repetição (depois de um tempo esgotado, por exemplo) não abre outro.
console.log((await send({ number: 3, params: [""] }, "venda-1042-abre")).body);
const retry = await send({ number: 3, params: [""] }, "venda-1042-abre");
console.log(`${retry.body} (replayed: ${retry.replayed})`);
