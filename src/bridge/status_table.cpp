#include "bridge/status_table.h"

namespace kelunord::bridge {
namespace {

constexpr StatusBit kBits[] = {
    {2, 1, "not_possible_now", "comando impossível agora (nada aberto, outro documento aberto, etapa errada)"},
    {2, 2, "invalid_parameter", "parâmetro inválido"},
    {2, 4, "tax_rate_unset", "alíquota não programada"},
    {2, 8, "unknown_form", "forma de pagamento, totalizador ou relatório desconhecido"},
    {2, 16, "amount_refused", "valor recusado"},
    {2, 32, "z_pending", "redução Z de dia anterior pendente"},
    {2, 64, "z_done", "redução Z de hoje já feita"},
    {2, 128, "memory_full", "memória fiscal ou tabela cheia"},
    {3, 1, "paper_near_end", "pouco papel"},
    {3, 2, "paper_out", "sem papel"},
    {3, 4, "few_reductions_left", "memória fiscal para 30 reduções ou menos"},
    {3, 8, "fiscal_memory_full", "memória fiscal cheia"},
    {3, 16, "z_pending", "redução Z de dia anterior pendente"},
    {3, 32, "z_done", "redução Z de hoje já feita"},
    {4, 1, "receipt_open", "cupom fiscal aberto"},
    {4, 2, "nonfiscal_open", "comprovante não fiscal aberto"},
    {4, 4, "linked_open", "comprovante vinculado aberto"},
    {4, 8, "report_open", "relatório gerencial aberto"},
    {4, 16, "subtotalled", "cupom totalizado"},
    {4, 32, "paying", "em pagamento"},
    {4, 64, "paid", "pago, aguardando a mensagem"},
    {4, 128, "day_open", "movimento do dia aberto"},
};

// The driver's result codes that mean no printer answered; null words: the
// code alone says it.
struct SilentResult {
  int32_t code;
  const char* words;
};

constexpr SilentResult kSilent[] = {
    {0, nullptr},  // no communication
    {-5, "a porta da impressora não abre"},
    {-6, "impressora desligada ou cabo solto"},
};

const SilentResult* FindSilent(int32_t result) {
  for (const SilentResult& s : kSilent)
    if (s.code == result) return &s;
  return nullptr;
}

}  // namespace

// A view of the constant array, not a copy; it stays valid for the whole run.
std::span<const StatusBit> StatusBits() { return kBits; }

std::vector<std::string> StatusWords(const std::vector<int32_t>& values) {
  std::vector<std::string> words;
  if (values.empty()) return words;
  words.push_back(values[0] == kStatusTaken     ? "comando aceito"
                  : values[0] == kStatusRefused ? "comando recusado"
                                                : "valor 1 = " + std::to_string(values[0]));
  // Index v is zero-based and the table's value numbers are one-based, hence the + 1. The bound of
  // 4 ignores surplus values.
  for (size_t v = 1; v < values.size() && v < 4; ++v) {
    const int value = static_cast<int>(v) + 1;
    uint32_t rest = static_cast<uint32_t>(values[v]);
    for (const StatusBit& b : kBits) {
      if (b.value != value || !(rest & static_cast<uint32_t>(b.bit))) continue;
      words.push_back(b.text);
      rest &= ~static_cast<uint32_t>(b.bit);
    }
    // Whatever is left has no row. Value 3 = 68 gives the text of bit 4 first, then "valor 3, bit
    // 64". Clearing each bit brings rest to zero, which ends the loop.
    for (uint32_t bit = 1; rest; bit <<= 1) {
      if (!(rest & bit)) continue;
      words.push_back("valor " + std::to_string(value) + ", bit " + std::to_string(bit));
      rest &= ~bit;
    }
  }
  return words;
}

bool PrinterAnswered(int32_t result) { return FindSilent(result) == nullptr; }

std::string PrinterSaid(int32_t result) {
  const SilentResult* silent = FindSilent(result);
  if (!silent) return "responde";
  if (silent->words) return silent->words;
  return "não responde (código " + std::to_string(result) + ")";
}

}  // namespace kelunord::bridge
