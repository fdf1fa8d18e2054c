program Exemplo;

{$APPTYPE CONSOLE}

uses
  System.Classes, System.SysUtils, System.Net.HttpClient, System.Net.HttpClientComponent, System.Net.URLClient;

const
  URL = 'http://127.0.0.1:8080/v1/requests';

function Send(Client: TNetHTTPClient; const Json, Key: string; out Replayed: string): string;
var
  Body: TStringStream;
  Headers: TNetHeaders;
  Reply: IHTTPResponse;
begin
  Body := TStringStream.Create(Json, TEncoding.UTF8);
  try
    Headers := [TNameValuePair.Create('Content-Type', 'application/json')];
    if Key <> '' then
      Headers := Headers + [TNameValuePair.Create('Idempotency-Key', Key)];
    Reply := Client.Post(URL, Body, nil, Headers);
    Replayed := Reply.HeaderValue['Idempotent-Replayed'];
    Result := Reply.ContentAsString(TEncoding.UTF8);
  finally
    Body.Free;
  end;
end;

var
  Client: TNetHTTPClient;
  Replayed: string;
begin
  Client := TNetHTTPClient.Create(nil);
  try
    // Um pedido: leitura X (comando 45).
    Writeln(Send(Client, '{"number": 45}', '', Replayed));
    // Abre o cupom com uma chave; a repetição (depois de um tempo esgotado, por exemplo) não abre outro.
    Writeln(Send(Client, '{"number": 3, "params": [""]}', 'venda-1042-abre', Replayed));
    Write(Send(Client, '{"number": 3, "params": [""]}', 'venda-1042-abre', Replayed));
    Writeln(' (replayed: ' + Replayed + ')');
  finally
    Client.Free;
  end;
end.
