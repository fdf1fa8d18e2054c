/*
 * Maps result codes to message box contents through one constant table. Both functions hand out
 * the table's own entries rather than copies, and these stay valid for the whole run of the
 * program.
 */
#include "operator/result_messages.h"

#include <array>

namespace kelunord::op {
namespace {

constexpr const char* kErro = "Erro";
constexpr const char* kAtencao = "Atenção";

// Codes must stay unique, because the lookup stops at the first match. The size is written by
// hand: a row too many fails to compile, a row too few leaves a trailing entry with code 0 and
// null texts.
constexpr std::array<ResultMessage, 15> kMessages{{
    {0, kErro, MessageKind::Error, "Erro de Comunicação !"},
    {-1, kErro, MessageKind::Error, "Erro de Execução na Função. Verifique!"},
    {-2, kErro, MessageKind::Error, "Parâmetro Inválido !"},
    {-3, kAtencao, MessageKind::Information, "Alíquota não programada !"},
    {-4, kAtencao, MessageKind::Information, "Arquivo ZaroVI32.INI não encontrado. Verifique!"},
    {-5, kErro, MessageKind::Error, "Erro ao Abrir a Porta de Comunicação"},
    {-6, kAtencao, MessageKind::Information, "Impressora Desligada ou Desconectada"},
    {-7, kAtencao, MessageKind::Information, "Banco Não Cadastrado no Arquivo ZaroVI32.ini"},
    {-8, kErro, MessageKind::Error, "Erro ao Criar ou Gravar no Arquivo Retorno.txt ou Status.txt"},
    {-18, kAtencao, MessageKind::Information, "Não foi possível abrir arquivo INTPOS.001 !"},
    {-19, kAtencao, MessageKind::Information, "Parâmetro diferentes !"},
    {-20, kAtencao, MessageKind::Information, "Transação cancelada pelo Operador !"},
    {-21, kAtencao, MessageKind::Information, "A Transação não foi aprovada !"},
    {-22, kAtencao, MessageKind::Information, "Não foi possível terminal a Impressão !"},
    {-23, kAtencao, MessageKind::Information, "Não foi possível terminal a Operação !"},
}};

}  // namespace

std::span<const ResultMessage> ResultMessages() { return kMessages; }

const ResultMessage* FindResultMessage(int32_t code) {
  // Bound by reference, so that &m points into the table and outlives the loop.
  for (const ResultMessage& m : kMessages)
    if (m.code == code) return &m;
  return nullptr;
}

}  // namespace kelunord::op
