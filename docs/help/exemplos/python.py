import json
import os
import urllib.request

URL = os.environ.get("KELUNORD_URL", "http://127.0.0.1:8080") + "/v1/requests"


def send(request, key=None):
    headers = {"Content-Type": "application/json"}
    if key:
        headers["Idempotency-Key"] = key
    data = json.dumps(request).encode()
    with urllib.request.urlopen(urllib.request.Request(URL, data, headers), timeout=30) as reply:
        return reply.read().decode(), reply.headers.get("Idempotent-Replayed")


# Um pedido: leitura X (comando 45).
print(send({"number": 45})[0])
# Abre o cupom com uma chave; a repetição (depois de um tempo esgotado, por exemplo) não abre outro.
print(send({"number": 3, "params": [""]}, "venda-1042-abre")[0])
body, replayed = send({"number": 3, "params": [""]}, "venda-1042-abre")
print(f"{body} (replayed: {replayed})")
