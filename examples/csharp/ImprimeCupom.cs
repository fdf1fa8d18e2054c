// Imprime um cupom fiscal inteiro pelo Kelunord MONITOR (POST /v1/receipts)
// com HttpClient. Toda repetição leva a MESMA Idempotency-Key: o monitor
// nunca imprime duas vezes o cupom de uma chave; a repetição recebe a mesma
// resposta.
//
// Uso: dotnet run -- CUPOM.json [CHAVE]
//   KELUNORD_URL         endereço do monitor (padrão http://127.0.0.1:8080, a porta é o HttpPort)
//   KELUNORD_HTTP_TOKEN  o HttpToken do monitor, quando ele tem um
//   CHAVE                a chave da venda (o PDV usa o número da venda); sem ela, uma nova
// Saída: "cupom impresso: COO n, total t, troco c". Código de saída: 0 impresso;
// 1 recusado (nada impresso, ou cancelado na impressora); 2 sem resposta: o
// cupom pode ter sido impresso, repita com a MESMA chave.
using System;
using System.IO;
using System.Linq;
using System.Net;
using System.Net.Http;
using System.Net.Http.Headers;
using System.Text;
using System.Text.Json;
using System.Threading.Tasks;

static class ImprimeCupom
{
    // 409: o cupom desta chave ainda imprime; 503: nada impresso (monitor parado,
    // fila cheia, cupom interrompido sendo conferido); 502/504: um intermediário.
    static readonly HttpStatusCode[] Repetir =
        { HttpStatusCode.Conflict, HttpStatusCode.BadGateway, HttpStatusCode.ServiceUnavailable, HttpStatusCode.GatewayTimeout };
    const int Tentativas = 8;

    static async Task<int> Main(string[] args)
    {
        if (args.Length < 1)
        {
            Console.Error.WriteLine("uso: ImprimeCupom CUPOM.json [CHAVE]");
            return 2;
        }
        string url = (Environment.GetEnvironmentVariable("KELUNORD_URL") ?? "http://127.0.0.1:8080").TrimEnd('/');
        string token = Environment.GetEnvironmentVariable("KELUNORD_HTTP_TOKEN");
        byte[] corpo = File.ReadAllBytes(args[0]);
        string chave = args.Length > 1 ? args[1] : "venda-" + Guid.NewGuid();
        if (args.Length < 2)
            Console.Error.WriteLine($"chave: {chave} (para repetir sem imprimir de novo, dê esta chave)");

        using var cliente = new HttpClient { Timeout = TimeSpan.FromSeconds(60) };
        HttpResponseMessage resposta = null;
        var espera = TimeSpan.FromMilliseconds(250);
        for (int tentativa = 1; ; tentativa++)
        {
            // Um pedido novo a cada tentativa, com o mesmo corpo e a mesma chave.
            var pedido = new HttpRequestMessage(HttpMethod.Post, url + "/v1/receipts")
            {
                Content = new ByteArrayContent(corpo)
            };
            pedido.Content.Headers.ContentType = new MediaTypeHeaderValue("application/json");
            pedido.Headers.Add("Idempotency-Key", chave);
            if (!string.IsNullOrEmpty(token))
                pedido.Headers.Authorization = new AuthenticationHeaderValue("Bearer", token);
            string motivo;
            try
            {
                resposta = await cliente.SendAsync(pedido);
                if (!Repetir.Contains(resposta.StatusCode) || tentativa == Tentativas) break;
                motivo = $"HTTP {(int)resposta.StatusCode}";
            }
            catch (Exception e) when (e is HttpRequestException || e is TaskCanceledException)
            {
                // Sem conexão, ou sem resposta no prazo: a mesma chave de novo nunca imprime duas vezes.
                if (tentativa == Tentativas)
                {
                    Console.Error.WriteLine($"sem resposta ({e.Message}): o cupom pode ter sido impresso; repita com a chave {chave}");
                    return 2;
                }
                motivo = e.Message;
            }
            Console.Error.WriteLine($"{motivo}; nova tentativa com a mesma chave em {espera.TotalMilliseconds} ms");
            await Task.Delay(espera);
            espera = TimeSpan.FromMilliseconds(Math.Min(espera.TotalMilliseconds * 2, 4000));
        }

        string texto = await resposta.Content.ReadAsStringAsync();
        JsonElement r;
        try { r = JsonDocument.Parse(texto).RootElement; }
        catch (JsonException) { r = JsonDocument.Parse("{}").RootElement; }
        string Campo(JsonElement o, string nome) =>
            o.ValueKind == JsonValueKind.Object && o.TryGetProperty(nome, out var v) ? v.ToString() : "";
        int codigo = (int)resposta.StatusCode;
        bool ok = r.ValueKind == JsonValueKind.Object && r.TryGetProperty("ok", out var okv) && okv.ValueKind == JsonValueKind.True;
        if (codigo == 200 && ok)
        {
            bool repeticao = resposta.Headers.TryGetValues("Idempotent-Replayed", out var valores) && valores.Contains("true");
            Console.WriteLine($"cupom impresso: COO {Campo(r, "coo")}, total {Campo(r, "total")}, troco {Campo(r, "change")}" +
                              (repeticao ? " (repetição: nada impresso de novo)" : ""));
            return 0;
        }
        if (codigo == 200)
        {
            var passo = r.ValueKind == JsonValueKind.Object && r.TryGetProperty("failedStep", out var p) ? p : default;
            string porque = passo.ValueKind == JsonValueKind.Object && passo.TryGetProperty("why", out var w)
                ? string.Join("; ", w.EnumerateArray().Select(x => x.ToString())) : "";
            Console.Error.WriteLine($"cupom recusado em {Campo(passo, "text")}: {porque}" +
                                    (Campo(r, "cancelled") == "True" ? " (cancelado na impressora)" : ""));
            return 1;
        }
        if (codigo == 400 || codigo == 401 || codigo == 413 || codigo == 422)
        {
            string detalhe = Campo(r, "detail");
            Console.Error.WriteLine($"cupom recusado (HTTP {codigo}): {(detalhe != "" ? detalhe : Campo(r, "error"))}");
            if (r.ValueKind == JsonValueKind.Object && r.TryGetProperty("errors", out var erros))
                foreach (var e in erros.EnumerateArray())
                    Console.Error.WriteLine($"  {Campo(e, "field")}: {Campo(e, "problem")}");
            return 1;
        }
        Console.Error.WriteLine($"sem resposta final (HTTP {codigo}): o cupom pode ter sido impresso; repita com a chave {chave}");
        return 2;
    }
}
