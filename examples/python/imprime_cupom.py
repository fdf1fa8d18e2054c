#!/usr/bin/env python3
"""Imprime um cupom fiscal inteiro pelo Kelunord MONITOR (POST /v1/receipts).

Só a biblioteca padrão (urllib). Toda repetição leva a MESMA Idempotency-Key:
o monitor nunca imprime duas vezes o cupom de uma chave; a repetição recebe a
mesma resposta.

Uso: python3 imprime_cupom.py CUPOM.json [CHAVE]
  KELUNORD_URL         endereço do monitor (padrão http://127.0.0.1:8080, a porta é o HttpPort)
  KELUNORD_HTTP_TOKEN  o HttpToken do monitor, quando ele tem um
  CHAVE                a chave da venda (o PDV usa o número da venda); sem ela, uma nova
Saída: "cupom impresso: COO n, total t, troco c". Código de saída: 0 impresso;
1 recusado (nada impresso, ou cancelado na impressora); 2 sem resposta: o
cupom pode ter sido impresso, repita com a MESMA chave.
"""
import json
import os
import sys
import time
import urllib.error
import urllib.request
import uuid

# 409: o cupom desta chave ainda imprime; 503: nada impresso (monitor parado,
# fila cheia, cupom interrompido sendo conferido); 502/504: um intermediário.
REPETIR = {409, 502, 503, 504}
TENTATIVAS = 8


def envia(url, corpo, chave, token):
    """Envia o cupom, repetindo com a mesma chave; devolve (código, resposta, repetição)."""
    cabecalhos = {"Content-Type": "application/json", "Idempotency-Key": chave}
    if token:
        cabecalhos["Authorization"] = "Bearer " + token
    espera = 0.25
    for tentativa in range(1, TENTATIVAS + 1):
        pedido = urllib.request.Request(url + "/v1/receipts", data=corpo, headers=cabecalhos, method="POST")
        try:
            with urllib.request.urlopen(pedido, timeout=60) as r:
                return r.status, json.load(r), r.headers.get("Idempotent-Replayed") == "true"
        except urllib.error.HTTPError as e:
            texto = e.read().decode("utf-8", "replace")
            if e.code not in REPETIR or tentativa == TENTATIVAS:
                try:
                    return e.code, json.loads(texto), False
                except ValueError:
                    return e.code, {"error": texto}, False
            motivo = f"HTTP {e.code}: {texto}"
        except (urllib.error.URLError, ConnectionError, TimeoutError) as e:
            # Sem conexão, ou sem resposta: a mesma chave de novo nunca imprime duas vezes.
            if tentativa == TENTATIVAS:
                return None, {"error": str(e)}, False
            motivo = str(e)
        print(f"{motivo}; nova tentativa com a mesma chave em {espera:g} s", file=sys.stderr)
        time.sleep(espera)
        espera = min(espera * 2, 4)


def main():
    if len(sys.argv) < 2:
        sys.exit("uso: imprime_cupom.py CUPOM.json [CHAVE]")
    url = os.environ.get("KELUNORD_URL", "http://127.0.0.1:8080").rstrip("/")
    with open(sys.argv[1], "rb") as f:
        corpo = f.read()
    chave = sys.argv[2] if len(sys.argv) > 2 else "venda-" + str(uuid.uuid4())
    if len(sys.argv) <= 2:
        print(f"chave: {chave} (para repetir sem imprimir de novo: {sys.argv[0]} {sys.argv[1]} {chave})", file=sys.stderr)
    codigo, resposta, repeticao = envia(url, corpo, chave, os.environ.get("KELUNORD_HTTP_TOKEN", ""))
    if codigo == 200 and resposta.get("ok"):
        nota = " (repetição: nada impresso de novo)" if repeticao else ""
        print(f"cupom impresso: COO {resposta.get('coo')}, total {resposta.get('total')}, "
              f"troco {resposta.get('change')}{nota}")
        return 0
    if codigo == 200:
        passo = resposta.get("failedStep", {})
        print(f"cupom recusado em {passo.get('text')}: {'; '.join(passo.get('why', []))}"
              f"{' (cancelado na impressora)' if resposta.get('cancelled') else ''}", file=sys.stderr)
        return 1
    if codigo in (400, 401, 413, 422):
        print(f"cupom recusado (HTTP {codigo}): {resposta.get('detail') or resposta.get('error')}", file=sys.stderr)
        for erro in resposta.get("errors", []):
            print(f"  {erro.get('field')}: {erro.get('problem')}", file=sys.stderr)
        return 1
    print(f"sem resposta final ({'HTTP ' + str(codigo) if codigo else resposta.get('error')}): o cupom pode ter "
          f"sido impresso; repita com a chave {chave}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
