using System;
using System.Net.Http;
using System.Text;
using System.Threading.Tasks;

class Exemplo
{
    static readonly HttpClient Client = new HttpClient { BaseAddress = new Uri("http://127.0.0.1:8080") };

    static async Task<(string Body, string Replayed)> Send(string json, string key = null)
    {
        using var request = new HttpRequestMessage(HttpMethod.Post, "/v1/requests")
        {
            Content = new StringContent(json, Encoding.UTF8, "application/json")
        };
        if (key != null) request.Headers.Add("Idempotency-Key", key);
        using var reply = await Client.SendAsync(request);
        var replayed = reply.Headers.TryGetValues("Idempotent-Replayed", out var values) ? string.Join(",", values) : null;
        return (await reply.Content.ReadAsStringAsync(), replayed);
    }

    static async Task Main()
    {
        // Um pedido: leitura X (comando 45).
        Console.WriteLine((await Send("{\"number\": 45}")).Body);
        // Abre o cupom com uma chave; a repetição (depois de um tempo esgotado, por exemplo) não abre outro.
        const string abre = "{\"number\": 3, \"params\": [\"\"]}";
        Console.WriteLine((await Send(abre, "venda-1042-abre")).Body);
        var retry = await Send(abre, "venda-1042-abre");
        Console.WriteLine($"{retry.Body} (replayed: {retry.Replayed})");
    }
}
