program ImprimeCupom;
// Imprime um cupom fiscal inteiro pelo Kelunord MONITOR (POST /v1/receipts)
// com TNetHTTPClient. Toda repetição leva a MESMA Idempotency-Key: o monitor
// nunca imprime duas vezes o cupom de uma chave; a repetição recebe a mesma
// resposta.
//
// Uso: ImprimeCupom CUPOM.json [CHAVE]
//   KELUNORD_URL         endereço do monitor (padrão http://127.0.0.1:8080, a porta é o HttpPort)
//   KELUNORD_HTTP_TOKEN  o HttpToken do monitor, quando ele tem um
//   CHAVE                a chave da venda (o PDV usa o número da venda); sem ela, uma nova
// Saída: "cupom impresso: COO n, total t, troco c". Código de saída: 0 impresso;
// 1 recusado (nada impresso, ou cancelado na impressora); 2 sem resposta: o
// cupom pode ter sido impresso, repita com a MESMA chave.

{$APPTYPE CONSOLE}

uses
  System.SysUtils, System.Classes, System.JSON, System.Net.URLClient, System.Net.HttpClient,
  System.Net.HttpClientComponent;

const
  Tentativas = 8;

// 409: o cupom desta chave ainda imprime; 503: nada impresso (monitor parado,
// fila cheia, cupom interrompido sendo conferido); 502/504: um intermediário.
function DeveRepetir(Codigo: Integer): Boolean;
begin
  Result := (Codigo = 409) or (Codigo = 502) or (Codigo = 503) or (Codigo = 504);
end;

function Campo(Obj: TJSONValue; const Nome: string): string;
var
  V: TJSONValue;
begin
  Result := '';
  if Obj is TJSONObject then
  begin
    V := TJSONObject(Obj).GetValue(Nome);
    if V <> nil then
      Result := V.Value;
  end;
end;

function Imprime: Integer;
var
  Url, Token, Chave, Motivo, Texto, Porque: string;
  Cliente: TNetHTTPClient;
  Corpo: TMemoryStream;
  Cabecalhos: TNetHeaders;
  Resposta: IHTTPResponse;
  Json, Passo, Erros: TJSONValue;
  Tentativa, Espera, Codigo, I: Integer;
begin
  if ParamCount < 1 then
  begin
    Writeln(ErrOutput, 'uso: ImprimeCupom CUPOM.json [CHAVE]');
    Exit(2);
  end;
  Url := GetEnvironmentVariable('KELUNORD_URL');
  if Url = '' then
    Url := 'http://127.0.0.1:8080';
  Token := GetEnvironmentVariable('KELUNORD_HTTP_TOKEN');
  if ParamCount > 1 then
    Chave := ParamStr(2)
  else
  begin
    Chave := 'venda-' + Copy(TGUID.NewGuid.ToString, 2, 36);
    Writeln(ErrOutput, 'chave: ', Chave, ' (para repetir sem imprimir de novo, dê esta chave)');
  end;
  Cabecalhos := [TNameValuePair.Create('Idempotency-Key', Chave)];
  if Token <> '' then
    Cabecalhos := Cabecalhos + [TNameValuePair.Create('Authorization', 'Bearer ' + Token)];

  Cliente := TNetHTTPClient.Create(nil);
  Corpo := TMemoryStream.Create;
  Json := nil;
  try
    Corpo.LoadFromFile(ParamStr(1));
    Cliente.ContentType := 'application/json';
    Cliente.ConnectionTimeout := 10000;
    Cliente.ResponseTimeout := 60000;
    Espera := 250;
    Resposta := nil;
    for Tentativa := 1 to Tentativas do
    begin
      Corpo.Position := 0;  // o mesmo corpo em cada tentativa, com a mesma chave
      try
        Resposta := Cliente.Post(Url + '/v1/receipts', Corpo, nil, Cabecalhos);
        if not DeveRepetir(Resposta.StatusCode) or (Tentativa = Tentativas) then
          Break;
        Motivo := 'HTTP ' + IntToStr(Resposta.StatusCode);
      except
        // Sem conexão, ou sem resposta no prazo: a mesma chave de novo nunca imprime duas vezes.
        on E: ENetHTTPException do
        begin
          if Tentativa = Tentativas then
          begin
            Writeln(ErrOutput, 'sem resposta (', E.Message, '): o cupom pode ter sido impresso; repita com a chave ', Chave);
            Exit(2);
          end;
          Motivo := E.Message;
        end;
      end;
      Writeln(ErrOutput, Motivo, '; nova tentativa com a mesma chave em ', Espera, ' ms');
      Sleep(Espera);
      if Espera < 4000 then
        Espera := Espera * 2;
    end;

    Codigo := Resposta.StatusCode;
    Texto := Resposta.ContentAsString(TEncoding.UTF8);
    Json := TJSONObject.ParseJSONValue(Texto);
    if (Codigo = 200) and (Campo(Json, 'ok') = 'true') then
    begin
      Write('cupom impresso: COO ', Campo(Json, 'coo'), ', total ', Campo(Json, 'total'), ', troco ',
        Campo(Json, 'change'));
      if Resposta.HeaderValue['Idempotent-Replayed'] = 'true' then
        Write(' (repetição: nada impresso de novo)');
      Writeln;
      Exit(0);
    end;
    if Codigo = 200 then
    begin
      Passo := nil;
      if Json is TJSONObject then
        Passo := TJSONObject(Json).GetValue('failedStep');
      Porque := '';
      if (Passo is TJSONObject) and (TJSONObject(Passo).GetValue('why') is TJSONArray) then
        for I := 0 to TJSONArray(TJSONObject(Passo).GetValue('why')).Count - 1 do
          Porque := Porque + TJSONArray(TJSONObject(Passo).GetValue('why')).Items[I].Value + '; ';
      Write(ErrOutput, 'cupom recusado em ', Campo(Passo, 'text'), ': ', Porque);
      if Campo(Json, 'cancelled') = 'true' then
        Write(ErrOutput, '(cancelado na impressora)');
      Writeln(ErrOutput);
      Exit(1);
    end;
    if (Codigo = 400) or (Codigo = 401) or (Codigo = 413) or (Codigo = 422) then
    begin
      Writeln(ErrOutput, 'cupom recusado (HTTP ', Codigo, '): ', Campo(Json, 'detail'), Campo(Json, 'error'));
      if Json is TJSONObject then
      begin
        Erros := TJSONObject(Json).GetValue('errors');
        if Erros is TJSONArray then
          for I := 0 to TJSONArray(Erros).Count - 1 do
            Writeln(ErrOutput, '  ', Campo(TJSONArray(Erros).Items[I], 'field'), ': ',
              Campo(TJSONArray(Erros).Items[I], 'problem'));
      end;
      Exit(1);
    end;
    Writeln(ErrOutput, 'sem resposta final (HTTP ', Codigo, '): o cupom pode ter sido impresso; repita com a chave ', Chave);
    Result := 2;
  finally
    Json.Free;
    Corpo.Free;
    Cliente.Free;
  end;
end;

begin
  ExitCode := Imprime;
end.
