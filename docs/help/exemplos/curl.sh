URL=${KELUNORD_URL:-http://127.0.0.1:8080}
# Um pedido: leitura X (comando 45).
curl -s -d '{"number": 45}' "$URL/v1/requests"; echo
# Abre o cupom com uma chave; a repetição (depois de um tempo esgotado, por exemplo) não abre outro.
curl -s -H 'Idempotency-Key: venda-1042-abre' -d '{"number": 3, "params": [""]}' "$URL/v1/requests"; echo
curl -s -H 'Idempotency-Key: venda-1042-abre' -d '{"number": 3, "params": [""]}' \
     -w ' (replayed: %header{idempotent-replayed})\n' "$URL/v1/requests"
