#!/usr/bin/env bash
# Imprime um cupom fiscal inteiro pelo Kelunord MONITOR (POST /v1/receipts)
# com curl. Toda repetição leva a MESMA Idempotency-Key: o monitor nunca
# imprime duas vezes o cupom de uma chave; a repetição recebe a mesma resposta.
#
# Uso: imprime_cupom.sh CUPOM.json [CHAVE]
#   KELUNORD_URL         endereço do monitor (padrão http://127.0.0.1:8080, a porta é o HttpPort)
#   KELUNORD_HTTP_TOKEN  o HttpToken do monitor, quando ele tem um
#   CHAVE                a chave da venda (o PDV usa o número da venda); sem ela, uma nova
# Saída: "cupom impresso: COO n, total t, troco c". Código de saída: 0 impresso;
# 1 recusado (nada impresso, ou cancelado na impressora); 2 sem resposta: o
# cupom pode ter sido impresso, repita com a MESMA chave.
set -uo pipefail
cupom="${1:?uso: imprime_cupom.sh CUPOM.json [CHAVE]}"
url="${KELUNORD_URL:-http://127.0.0.1:8080}"
chave="${2:-}"
if [ -z "$chave" ]; then
  chave="venda-$(date +%Y%m%d-%H%M%S)-$$-$RANDOM"
  echo "chave: $chave (para repetir sem imprimir de novo: $0 $cupom $chave)" >&2
fi
# O token vai ao curl por um arquivo (-H @arquivo), não na linha de comando,
# que outros usuários da máquina podem ler.
auth=()
[ -n "${KELUNORD_HTTP_TOKEN:-}" ] && auth=(-H @/dev/stdin)
corpo="$(mktemp)" cabecalhos="$(mktemp)"
trap 'rm -f "$corpo" "$cabecalhos"' EXIT

# --retry repete, com a mesma chave, conexão recusada, tempo esgotado e
# 502/503/504 (nada impresso, ou o monitor reiniciando). 409 (o cupom desta
# chave ainda imprime) o curl não repete sozinho: o laço espera por ele.
for tentativa in 1 2 3 4 5 6 7 8 9 10; do
  saida=0
  codigo="$(curl -sS -o "$corpo" -D "$cabecalhos" -w '%{http_code}' \
    --retry 10 --retry-delay 1 --retry-connrefused --max-time 60 \
    "${auth[@]}" -H "Idempotency-Key: $chave" -H 'Content-Type: application/json' \
    --data-binary "@$cupom" "$url/v1/receipts" \
    <<<"${KELUNORD_HTTP_TOKEN:+Authorization: Bearer $KELUNORD_HTTP_TOKEN}")" || saida=$?
  [ "$codigo" = 409 ] || break
  echo "o cupom desta chave ainda está imprimindo: nova tentativa em 1 s" >&2
  sleep 1
done

# Só a resposta de topo tem "coo", "total" e "troco" ("change").
campo() { grep -o "\"$1\":\"\{0,1\}[0-9.]*" "$corpo" | head -1 | sed 's/.*:"\{0,1\}//'; }
if [ "$codigo" = 200 ] && ! grep -q '"failedStep"' "$corpo"; then
  repeticao=""
  grep -qi '^Idempotent-Replayed: *true' "$cabecalhos" && repeticao=" (repetição: nada impresso de novo)"
  echo "cupom impresso: COO $(campo coo), total $(campo total), troco $(campo change)$repeticao"
  exit 0
fi
if [ "$saida" = 7 ]; then
  echo "o monitor não atende em $url (está em execução? o HttpPort é esta porta?): nada foi enviado" >&2
  exit 2
fi
case "$codigo" in
  200 | 400 | 401 | 413 | 422) echo "cupom recusado (HTTP $codigo): $(cat "$corpo")" >&2; exit 1 ;;
  *) echo "sem resposta final (HTTP $codigo): o cupom pode ter sido impresso; repita com a chave $chave" >&2; exit 2 ;;
esac
