/*
 * Translates numeric result codes into the title, icon and text of a message box. One constant
 * table holds them; callers either walk it whole as a span or look up a single code. Both hand out
 * views into static storage, so nothing is copied or freed.
 */
#include "ui/result_messages.h"

#include <array>

namespace kelunord::ui {
namespace {

constexpr const char* kErro = "Erro";
constexpr const char* kAtencao = "Atenção";

// The size must match the rows: a larger number would add zero-filled entries with code 0 and null
// texts.
constexpr std::array<ResultMessage, 15> kMessages{{
    {0, kErro, BoxIcon::Error, "Erro de Comunicação !"},
    {-1, kErro, BoxIcon::Error, "Erro de Execução na Função. Verifique!"},
    {-2, kErro, BoxIcon::Error, "Parâmetro Inválido !"},
    {-3, kAtencao, BoxIcon::Information, "Alíquota não programada !"},
    {-4, kAtencao, BoxIcon::Information, "Arquivo ZaroVI32.INI não encontrado. Verifique!"},
    {-5, kErro, BoxIcon::Error, "Erro ao Abrir a Porta de Comunicação"},
    {-6, kAtencao, BoxIcon::Information, "Impressora Desligada ou Desconectada"},
    {-7, kAtencao, BoxIcon::Information, "Banco Não Cadastrado no Arquivo ZaroVI32.ini"},
    {-8, kErro, BoxIcon::Error, "Erro ao Criar ou Gravar no Arquivo Retorno.txt ou Status.txt"},
    {-18, kAtencao, BoxIcon::Information, "Não foi possível abrir arquivo INTPOS.001 !"},
    {-19, kAtencao, BoxIcon::Information, "Parâmetro diferentes !"},
    {-20, kAtencao, BoxIcon::Information, "Transação cancelada pelo Operador !"},
    {-21, kAtencao, BoxIcon::Information, "A Transação não foi aprovada !"},
    {-22, kAtencao, BoxIcon::Information, "Não foi possível terminal a Impressão !"},
    {-23, kAtencao, BoxIcon::Information, "Não foi possível terminal a Operação !"},
}};

}  // namespace

std::span<const ResultMessage> ResultMessages() { return kMessages; }

// For -6 the loop passes 0 to -5 and returns the seventh row. Codes without a row, such as 1 or
// -9, give nullptr, which callers must check.
const ResultMessage* FindResultMessage(int32_t code) {
  for (const ResultMessage& m : kMessages)
    if (m.code == code) return &m;
  return nullptr;
}

}  // namespace kelunord::ui
