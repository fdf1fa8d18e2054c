// The printer model: command sequences against its rules, its counters and
// totals, its status bits and its memory.
#include <gtest/gtest.h>

#include "model_driver.h"
#include "simulator/status_bits.h"

namespace kelunord::testing {
namespace {

namespace st = simulator::status;

// The defaults describe an accepted command, so such a step needs only its name and parameters.
struct Step {
  std::string function;
  std::vector<std::string> params;
  int32_t result = 1;
  int32_t ack = st::kAccepted;
  int32_t bits = 0;  // status value 2
};

// Two units at 10,00 with no discount make 20,00, the amount on which the payments and totals
// below are built.
const std::vector<std::string> kRice = {"001", "ARROZ", "01", "I", "2", "2", "10,00", "$", "0"};  // 20,00
Step Sell(std::vector<std::string> p = kRice) { return {"VendeItem", p}; }
// A refusal by the printer still returns 1, because the command was carried to it and answered;
// only the status values tell. Fails is for calls whose own result is negative as well.
Step Refused(std::string f, std::vector<std::string> p, int32_t bits) { return {f, p, 1, st::kRefused, bits}; }
Step Fails(std::string f, std::vector<std::string> p, int32_t result, int32_t bits) {
  return {f, p, result, st::kRefused, bits};
}

// The status belongs to the last command, so it is read directly after each call. The checks do
// not stop the sequence, so after one mismatch later steps may fail only as a consequence; look at
// the lowest step number first.
void RunSteps(ModelDriver& m, const std::vector<Step>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + s.function);
    EXPECT_EQ(m.Call(s.function, s.params).result, s.result);
    const auto status = m.Status();
    EXPECT_EQ(status[0], s.ack);
    EXPECT_EQ(status[1], s.bits);
  }
}

struct SequenceCase {
  const char* name;
  std::vector<Step> steps;
};

// Each case is a command sequence with the result and status values 1 and 2
// that every step must give.
TEST(PrinterModel, CommandSequences) {
  // Percentages have two implied decimals: "1000" is 10,00 %. In the closing case 20,00 less 10 %
  // leaves 18,00, so a cheque of 20,00 is too much, one of 10,00 leaves 8,00 open, and 50,00 in
  // cash covers that with change. An item discount equal to the item's value is refused. In the
  // non-fiscal receipt 5,00 less 1,00 leaves the 4,00 that is paid. The refused steps inside a
  // sequence matter too: the steps after them show that a refusal leaves the document where it
  // was.
  const std::vector<SequenceCase> cases = {
      {"a sale with no receipt open is refused", {Refused("VendeItem", kRice, st::kNotInThisState)}},
      {"a whole sale",
       {{"AbreCupom", {}}, Sell(), {"IniciaFechamentoCupom", {"D", "$", "0"}}, {"EfetuaFormaPagamento", {"Dinheiro", "50,00"}},
        {"TerminaFechamentoCupom", {"Obrigado"}}}},
      {"malformed values give -2",
       {{"AbreCupom", {}},
        Fails("VendeItem", {"001", "ARROZ", "01", "I", "1,5", "2", "10,00", "$", "0"}, -2, st::kInvalidParameter),
        Fails("VendeItem", {"001", "ARROZ", "01", "I", "1", "2", "1.234,56", "$", "0"}, -2, st::kInvalidParameter),
        Fails("VendeItem", {"001", "ARROZ", "01", "X", "1", "2", "1,00", "$", "0"}, -2, st::kInvalidParameter),
        Fails("VendeItem", {"001", "ARROZ", "01", "I", "1", "4", "1,00", "$", "0"}, -2, st::kInvalidParameter),
        Fails("VendeItem", {"001", "ARROZ", "01", "I", "1", "2", "-1,00", "$", "0"}, -2, st::kInvalidParameter),
        Fails("VendeItem", {"", "ARROZ", "01", "I", "1", "2", "1,00", "$", "0"}, -2, st::kInvalidParameter),
        Sell()}},
      {"a description over 29 characters gives -2, a longer one announced first is taken",
       {{"AbreCupom", {}},
        Fails("VendeItem", {"001", std::string(30, 'A'), "01", "I", "1", "2", "1,00", "$", "0"}, -2,
              st::kInvalidParameter),
        {"AumentaDescricaoItem", {std::string(120, 'B')}}, Sell()}},
      {"tax codes: fixed codes need no programming, others must be programmed",
       {{"AbreCupom", {}}, Sell({"1", "A", "II", "I", "1", "2", "1,00", "$", "0"}),
        Sell({"2", "B", "1800", "I", "1", "2", "1,00", "$", "0"}), Sell({"3", "C", "05,00", "I", "1", "2", "1,00", "$", "0"}),
        Fails("VendeItem", {"4", "D", "09", "I", "1", "2", "1,00", "$", "0"}, -3, st::kRateNotProgrammed),
        Fails("VendeItem", {"5", "E", "2500", "I", "1", "2", "1,00", "$", "0"}, -3, st::kRateNotProgrammed),
        Fails("VendeItem", {"6", "F", "T18", "I", "1", "2", "1,00", "$", "0"}, -2, st::kInvalidParameter),
        {"ProgramaAliquota", {"2500", "0"}, 1, st::kRefused, st::kNotInThisState},  // not while a receipt is open
        {"CancelaCupom", {}}, {"ProgramaAliquota", {"2500", "0"}}, {"AbreCupom", {}},
        Sell({"5", "E", "2500", "I", "1", "2", "1,00", "$", "0"})}},
      {"programmed payment forms, with or without linked receipts",
       {Fails("ProgramaFormaPagamentoMFD", {"Vale\r\nRefeicao", ""}, -2, st::kInvalidParameter),
        Fails("ProgramaFormaPagamentoMFD", {"Vale", "2"}, -2, st::kInvalidParameter),
        {"ProgramaFormaPagamentoMFD", {"Vale", "1"}}, {"AbreCupom", {}}, Sell(),
        {"IniciaFechamentoCupom", {"D", "$", "0"}}, {"EfetuaFormaPagamento", {"vale", "20,00"}},
        {"TerminaFechamentoCupom", {""}}, {"AbreComprovanteNaoFiscalVinculado", {"VALE", "", ""}},
        {"FechaComprovanteNaoFiscalVinculado", {}}}},
      {"item cancellations and discounts",
       {{"AbreCupom", {}}, Sell(), Refused("CancelaItemGenerico", {"002"}, st::kInvalidParameter),
        Fails("CancelaItemGenerico", {"dois"}, -2, st::kInvalidParameter), {"CancelaItemGenerico", {"001"}},
        Refused("CancelaItemAnterior", {}, st::kNotInThisState),
        Refused("VendeItem", {"1", "A", "01", "I", "1", "2", "5,00", "$", "5,00"}, st::kAmountRefused),
        {"VendeItem", {"1", "A", "01", "I", "1", "2", "5,00", "%", "1000"}},
        {"AcrescimoDescontoItemMFD", {"002", "A", "$", "1,00"}},
        Refused("AcrescimoDescontoItemMFD", {"002", "A", "$", "1,00"}, st::kNotInThisState)}},
      {"the closing steps come in order",
       {{"AbreCupom", {}}, Refused("IniciaFechamentoCupom", {"D", "$", "0"}, st::kNotInThisState), Sell(),
        Refused("EfetuaFormaPagamento", {"Dinheiro", "20,00"}, st::kNotInThisState),
        {"IniciaFechamentoCupom", {"D", "%", "1000"}},  // 18,00
        Refused("VendeItem", kRice, st::kNotInThisState),
        Refused("EfetuaFormaPagamento", {"Vale", "1,00"}, st::kUnknownName),
        Refused("EfetuaFormaPagamento", {"Cheque", "20,00"}, st::kAmountRefused),  // no change from a cheque
        {"EfetuaFormaPagamento", {"Cheque", "10,00"}},
        Refused("TerminaFechamentoCupom", {"x"}, st::kNotInThisState),
        {"EfetuaFormaPagamento", {"Dinheiro", "50,00"}},  // change from cash
        Refused("EfetuaFormaPagamento", {"Dinheiro", "1,00"}, st::kNotInThisState),
        {"TerminaFechamentoCupom", {"x"}}}},
      {"the last receipt can be cancelled once, until the next one",
       {{"AbreCupom", {}}, Sell(), {"FechaCupomResumido", {"Dinheiro", ""}}, {"CancelaCupom", {}},
        Refused("CancelaCupom", {}, st::kNotInThisState), {"AbreCupom", {}}, Sell(),
        {"FechaCupom", {"Dinheiro", "D", "$", "1,00", "", "fim"}}, {"AbreCupom", {}},
        {"CancelaCupomMFD", {"", "", ""}},  // the open one
        Refused("CancelaCupom", {}, st::kNotInThisState)}},
      {"linked receipts follow a card payment of the last receipt",
       {{"AbreCupom", {}}, Sell(), {"IniciaFechamentoCupom", {"A", "$", "0"}},
        {"EfetuaFormaPagamento", {"Cartao Credito", "15,00"}}, {"EfetuaFormaPagamento", {"Dinheiro", "5,00"}},
        {"TerminaFechamentoCupom", {""}},
        Refused("AbreComprovanteNaoFiscalVinculado", {"Dinheiro", "", ""}, st::kUnknownName),
        Refused("AbreComprovanteNaoFiscalVinculado", {"Cartao Credito", "16,00", ""}, st::kAmountRefused),
        Refused("AbreComprovanteNaoFiscalVinculado", {"Cartao Credito", "", "000099"}, st::kInvalidParameter),
        {"AbreComprovanteNaoFiscalVinculado", {"Cartao Credito", "", ""}},
        {"UsaComprovanteNaoFiscalVinculado", {"Autorizado 1234"}}, {"FechaComprovanteNaoFiscalVinculado", {}},
        Refused("AbreComprovanteNaoFiscalVinculado", {"Cartao Credito", "", ""}, st::kUnknownName),  // once per payment
        {"SegundaViaNaoFiscalVinculadoMFD", {}}}},
      {"non-fiscal documents",
       {{"Suprimento", {"100,00", "Dinheiro"}}, {"Sangria", {"30,00"}}, Fails("Sangria", {"abc"}, -2, st::kInvalidParameter),
        {"RecebimentoNaoFiscal", {"01", "12,00", ""}}, Refused("RecebimentoNaoFiscal", {"07", "12,00", ""}, st::kUnknownName),
        {"AbreRecebimentoNaoFiscalMFD", {"", "", ""}}, {"EfetuaRecebimentoNaoFiscalMFD", {"Recebimento", "5,00"}},
        Refused("VendeItem", kRice, st::kNotInThisState), {"IniciaFechamentoRecebimentoNaoFiscalMFD", {"D", "$", "0", "1,00"}},
        {"EfetuaFormaPagamento", {"Dinheiro", "4,00"}}, {"FechaRecebimentoNaoFiscalMFD", {"ok"}}}},
      {"management reports",
       {{"RelatorioGerencial", {"linha 1"}}, {"RelatorioGerencial", {"linha 2"}},
        Refused("AbreCupom", {}, st::kNotInThisState), {"CodigoBarrasEAN13MFD", {"7891000100103"}},
        {"FechaRelatorioGerencial", {}}, Refused("UsaRelatorioGerencialMFD", {"x"}, st::kNotInThisState),
        Refused("AbreRelatorioGerencialMFD", {"05"}, st::kUnknownName), {"NomeiaRelatorioGerencialMFD", {"05", "Caixa"}},
        {"AbreRelatorioGerencialMFD", {"05"}}, {"UsaRelatorioGerencialMFD", {"texto"}}, {"FechaRelatorioGerencial", {}}}},
      {"the Z reduction closes the day and is refused with a document open",
       {{"AbreCupom", {}}, Refused("ReducaoZ", {"", ""}, st::kNotInThisState), {"CancelaCupom", {}},
        Fails("ReducaoZ", {"310226", ""}, -2, st::kInvalidParameter), {"ReducaoZ", {"", ""}},
        Refused("ReducaoZ", {"", ""}, st::kDayClosed), Refused("AbreCupom", {}, st::kDayClosed),
        Refused("Suprimento", {"1,00", ""}, st::kDayClosed), {"LeituraX", {}}, {"RelatorioGerencial", {"ok"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new driver for each case, with its own directory, state file and clock, so no case
    // inherits a document or a programmed rate.
    ModelDriver m;
    RunSteps(m, c.steps);
  }
}

// A morning's work, then every counter and total the queries report.
TEST(PrinterModel, CountersAndTotalsFollowTheDocuments) {
  ModelDriver m;
  // The first receipt comes to 20,00 + 3,00 - 0,30 + 0,70 = 23,40, since the milk is cancelled. It
  // is paid with 30,00, which gives 6,60 change. The second receipt is cancelled while still open.
  RunSteps(m, {
                  {"Suprimento", {"50,00", ""}},
                  {"AbreCupom", {}},
                  Sell(),                                                         // 20,00 at 18 %
                  {"VendeItem", {"2", "LEITE", "II", "F", "1,500", "3", "4,000", "$", "0"}},  // 6,00 exempt
                  {"CancelaItemAnterior", {}},
                  {"VendeItem", {"3", "PAO", "NN", "I", "3", "2", "1,00", "%", "1000"}},      // 3,00 - 0,30
                  {"IniciaFechamentoCupom", {"A", "$", "0,70"}},                              // 23,40
                  {"EfetuaFormaPagamento", {"Cartao Debito", "20,00"}},
                  {"EfetuaFormaPagamento", {"Dinheiro", "10,00"}},                            // change 6,60
                  {"TerminaFechamentoCupom", {""}},
                  {"AbreCupom", {}},
                  Sell(),
                  {"CancelaCupom", {}},
                  {"Sangria", {"5,00"}},
              });
  // Amounts are digit strings with two implied decimals. The four documents (cash in, two
  // receipts, cash out) give number 000004; cancelling takes no number of its own. The grand total
  // is the gross sales plus the surcharge, 49,00 + 0,70, and is not reduced by cancellations or
  // discounts. Cash shows 10,00 - 6,60 = 3,40, so the money put in and taken out is not counted as
  // payment. The tax is 18 % of 20,00.
  const std::vector<std::pair<std::vector<std::string>, std::string>> expected = {
      {{"NumeroCupom"}, "000004"},
      {{"ContadorCupomFiscalMFD"}, "000002"},
      {{"NumeroOperacoesNaoFiscais"}, "000002"},
      {{"NumeroCuponsCancelados"}, "0001"},
      {{"VendaBruta"}, "00000000004900"},      // 20 + 6 + 3 + 20 (cancelled receipt)
      {{"Cancelamentos"}, "00000000002600"},   // the cancelled item and the cancelled receipt
      {{"Descontos"}, "00000000000030"},
      {{"Acrescimos"}, "00000000000070"},
      {{"GrandeTotal"}, "000000000000004970"},
      {{"ValorPagoUltimoCupom"}, "00000000003000"},
      {{"ValorFormaPagamento", "Dinheiro"}, "00000000000340"},
      {{"ValorFormaPagamento", "cartao debito"}, "00000000002000"},
      {{"DataMovimento"}, "100326"},
      {{"InicioFimCOOsMFD"}, "000004"},
      {{"ReducoesRestantesMFD"}, "1825"},
      {{"TotalIcmsCupom"}, "00000000000360"},
  };
  for (const auto& [call, value] : expected) {
    SCOPED_TRACE(call[0]);
    // The first text is the function and the rest are its parameters. If the call fails, Value
    // returns the result code as text, so the comparison shows it.
    EXPECT_EQ(m.Value(call[0], {call.begin() + 1, call.end()}), value);
  }
  const std::string partial = m.Value("VerificaTotalizadoresParciais");
  // Only one rice counts here, as the cancelled receipt has been taken out again.
  EXPECT_EQ(partial.substr(0, 15), "00000000002000,");  // rate 01
  // The pao counts with its discount, 3,00 - 0,30 = 2,70, and the zeros after it show that nothing
  // else slipped in. The receipt's surcharge of 0,70 is in neither this total nor that of rate 01.
  EXPECT_NE(partial.find(",00000000000270,00000000000000,00000000000000,"), std::string::npos);  // NN after II, FF
}

// Status value 4 follows the document through its stages; value 3 shows the day.
TEST(PrinterModel, StatusBitsFollowTheReceipt) {
  ModelDriver m;
  // Each pair holds a step and the document bits expected after it. LeituraX opens no movement, so
  // the bits stay 0; the first receipt sets the movement bit, which then stays on after the
  // receipt is closed. The payment of 20,00 covers the whole sale, which is why the stage moves on
  // from paying to waiting for the message.
  const std::vector<std::pair<Step, int32_t>> steps = {
      {{"LeituraX", {}}, 0},
      {{"AbreCupom", {}}, st::kFiscalOpen | st::kMovementOpen},
      {Sell(), st::kFiscalOpen | st::kMovementOpen},
      {{"SubTotalizaCupomMFD", {}}, st::kFiscalOpen | st::kSubtotalled | st::kMovementOpen},
      {{"TotalizaCupomMFD", {}}, st::kFiscalOpen | st::kPaying | st::kMovementOpen},
      {{"EfetuaFormaPagamento", {"Dinheiro", "20,00"}}, st::kFiscalOpen | st::kAwaitingMessage | st::kMovementOpen},
      {{"TerminaFechamentoCupom", {""}}, st::kMovementOpen},
      {{"AbreRelatorioGerencialMFD", {"01"}}, st::kReportOpen | st::kMovementOpen},
      {{"FechaRelatorioGerencial", {}}, st::kMovementOpen},
  };
  for (const auto& [step, documentBits] : steps) {
    SCOPED_TRACE(step.function);
    // The table is one running receipt, so a step that fails makes the rest meaningless and the
    // test stops there.
    ASSERT_EQ(m.Call(step.function, step.params).result, 1);
    EXPECT_EQ(m.Status(), (std::array<int32_t, 4>{st::kAccepted, 0, 0, documentBits}));
  }
  // No printer command is needed for this to show: Status is itself a call, and ModelDriver passes
  // config on before each call.
  m.config.paperNearEnd = true;
  EXPECT_EQ(m.Status()[2], st::kPaperNearEnd);
  m.config.paperOut = true;
  // The result is 1 even without paper. The refusal shows in the status, where the near-end and
  // paper-out bits are both set and the document bits still say that no receipt is open.
  EXPECT_EQ(m.Call("AbreCupom").result, 1);
  EXPECT_EQ(m.Status(), (std::array<int32_t, 4>{st::kRefused, st::kNotInThisState, st::kPaperNearEnd | st::kPaperOut,
                                                st::kMovementOpen}));
}

// A day with movement left open blocks the next day's sales until its Z.
TEST(PrinterModel, ReductionPendingFromAnEarlierDay) {
  ModelDriver m;
  // The receipt is closed but its day is not: there is movement on 10 March without a Z.
  RunSteps(m, {{"AbreCupom", {}}, Sell(), {"FechaCupomResumido", {"Dinheiro", ""}}});
  // Only the clock moves. The state still belongs to the earlier day, and the model has to notice
  // the difference by itself at the next command.
  m.NextDay();
  RunSteps(m, {Refused("AbreCupom", {}, st::kReductionPending), Refused("Sangria", {"1,00"}, st::kReductionPending)});
  EXPECT_EQ(m.Status()[2], st::kReductionIsPending);
  RunSteps(m, {{"ReducaoZ", {"", ""}}, {"AbreCupom", {}}});  // the pending Z leaves today open
  EXPECT_EQ(m.Value("DadosUltimaReducao").substr(0, 12), "0001,000002,");
  // The reduction runs on 11 March but carries the date of the movement it closes.
  EXPECT_EQ(m.Value("DataMovimentoUltimaReducaoMFD"), "100326");
  EXPECT_EQ(m.Value("DataMovimento"), "110326");
  // The daily total starts again from zero, while the grand total below keeps the 20,00 of the day
  // before.
  EXPECT_EQ(m.Value("VendaBruta"), "00000000000000");
  EXPECT_EQ(m.Value("GrandeTotal"), "000000000000002000");
}

// The fiscal memory holds a fixed number of reductions; once full, no more
// fiscal movement and no more reductions.
TEST(PrinterModel, FullFiscalMemoryRefusesMovement) {
  ModelDriver m;
  // A new printer has room for 1825 reductions, so the test writes a state with room for two and
  // restarts the model on it instead of running them all.
  simulator::PrinterState s = simulator::NewPrinterState(m.now);
  s.capacity = 2;
  WriteFile(m.statePath(), simulator::SerializeState(s));
  m.Restart();
  // A Z needs no sales before it. After this one a single place is left, which sets the near-full
  // bit.
  EXPECT_EQ(m.Call("ReducaoZ", {"", ""}).result, 1);
  EXPECT_EQ(m.Status()[2], st::kMemoryNearFull | st::kDayIsClosed);
  // A second Z on the same date would be refused because the day is closed, so the clock has to
  // move first.
  m.NextDay();
  EXPECT_EQ(m.Call("ReducaoZ", {"", ""}).result, 1);
  m.NextDay();
  // The refusals now name the memory and not the day, since this is a new date. A reading adds
  // nothing to the memory and still works.
  RunSteps(m, {Refused("ReducaoZ", {"", ""}, st::kMemoryFull), Refused("AbreCupom", {}, st::kMemoryFull),
               {"LeituraX", {}}});
  // The day-closed bit has gone with the change of date; both memory bits stay.
  EXPECT_EQ(m.Status()[2], st::kMemoryNearFull | st::kMemoryIsFull);
  EXPECT_EQ(m.Value("ReducoesRestantesMFD"), "0000");
}

// Without paper every step that would print is refused (21, reason 1) and
// changes nothing, neither the memory nor the tape: the receipt stays open at
// the same step and goes on once paper is back. Steps that print nothing are
// taken as usual.
TEST(PrinterModel, PaperOutRefusesWhatWouldPrintAndKeepsTheReceipt) {
  ModelDriver m;
  // One continuous session. Each step is first tried without paper; those that print are then
  // repeated with paper, so each takes effect exactly once.
  const struct {
    Step step;
    bool prints;
  } steps[] = {
      {{"AbreCupom", {}}, true},
      {Sell(), true},
      {{"UsaUnidadeMedida", {"KG"}}, false},
      {Sell(), true},
      {{"CancelaItemAnterior", {}}, true},
      {{"NumeroCupom", {}}, false},
      {{"SubTotalizaCupomMFD", {}}, true},
      {{"TotalizaCupomMFD", {}}, true},
      {{"EfetuaFormaPagamento", {"Dinheiro", "50,00"}}, true},
      {{"TerminaFechamentoCupom", {"Obrigado"}}, true},
      {{"AbreCupom", {}}, true},
      {Sell(), true},
      {{"CancelaCupom", {}}, true},
      {{"LeituraX", {}}, true},
  };
  for (const auto& [step, prints] : steps) {
    SCOPED_TRACE(step.function);
    // Only the document bits, before[3], are used later. After a step that prints nothing, the
    // paper is still out when this is read, so the paper bits here say nothing reliable.
    const auto before = m.Status();
    // Taken before the attempt, so that a refused command can be shown to have saved and printed
    // nothing.
    const std::string state = ReadFile(m.statePath()), tape = m.Tape();
    m.config.paperOut = true;
    EXPECT_EQ(m.Call(step.function, step.params).result, 1);
    const auto status = m.Status();
    if (prints) {
      EXPECT_EQ(status, (std::array<int32_t, 4>{st::kRefused, st::kNotInThisState, st::kPaperOut, before[3]}));
      // Comparing the whole file also catches a counter or total that moved without showing in the
      // status.
      EXPECT_EQ(ReadFile(m.statePath()), state);
      EXPECT_EQ(m.Tape(), tape);
    } else {
      EXPECT_EQ(status[0], st::kAccepted);
      // The step has already been applied without paper, so it is not repeated. paperOut stays
      // set, which does no harm because the next round sets it anyway.
      continue;
    }
    // The same call with the same parameters now goes through, which shows that the refusal left
    // the receipt at its earlier stage.
    m.config.paperOut = false;
    EXPECT_EQ(m.Call(step.function, step.params).result, 1);
    EXPECT_EQ(m.Status()[0], st::kAccepted);
    EXPECT_NE(m.Tape(), tape);
  }
  const std::string tape = m.Tape();
  // The unit KG was set while the paper was out and applies to the sale after it: item 001 still
  // shows UN and item 002 shows KG.
  EXPECT_NE(tape.find("001 001 ARROZ\n2 UN X"), std::string::npos);
  EXPECT_NE(tape.find("002 001 ARROZ\n2 KG X"), std::string::npos);
  EXPECT_NE(tape.find("CUPOM FISCAL CANCELADO"), std::string::npos);
  // Two receipts and one reading make three documents. Had the refused attempts taken numbers,
  // this would be higher.
  EXPECT_EQ(m.Value("NumeroCupom"), "000003");
}

TEST(PrinterModel, RestartKeepsTheOpenReceiptAndCounters) {
  ModelDriver m;
  RunSteps(m, {{"AbreCupom", {}}, Sell()});
  m.Restart();
  // The second sale joins the receipt opened before the restart, so the payment is 20,00 + 20,00 =
  // 40,00 and the receipt keeps its number, 000001.
  RunSteps(m, {Sell(), {"FechaCupomResumido", {"Dinheiro", "fim"}}});
  EXPECT_EQ(m.Value("ValorPagoUltimoCupom"), "00000000004000");
  EXPECT_EQ(m.Value("NumeroCupom"), "000001");
}

// A printer killed while saving leaves its temporary beside the state file:
// the next load removes those (ordinary files of its own temporary names
// only), never what a link points at, nor anything else in the directory.
TEST(PrinterModel, LoadingRemovesStaleSaveTemporariesOnly) {
  namespace fs = std::filesystem;
  ModelDriver m;
  // Gives the printer a valid state file of its own before the leftovers are put beside it.
  m.Call("LeituraX");
  const fs::path dir = m.statePath().parent_path();
  TempDir outside;
  WriteFile(outside.path() / "alvo", "alvo");
  WriteFile(dir / ".kelunord-AbC123", "");  // empty, as a kill right after the temporary was made leaves it
  // A temporary cut off in the middle of a value. It is removed like the empty one and never taken
  // for the state.
  WriteFile(dir / ".kelunord-xYz789", "kelunord virtual printer state 1\ncoo=");
  // The name fits the pattern, but this is a link. Neither the link nor the file it points at may
  // be touched.
  fs::create_symlink(outside.path() / "alvo", dir / ".kelunord-Lnk456");
  // Near misses of the pattern, which is the prefix followed by six characters. The first two have
  // a longer prefix, the third has only five characters, and the last is the tape.
  const char* kept[] = {".kelunord-send-Ab12Cd", ".kelunord-ini-Ab12Cd", ".kelunord-AbC12", "bobina.txt"};
  for (const char* name : kept) WriteFile(dir / name, "x");
  m.Restart();
  // Shows that the real state file was still read properly with the leftovers around it.
  EXPECT_EQ(m.Call("LeituraX").result, 1);
  EXPECT_FALSE(fs::exists(dir / ".kelunord-AbC123"));
  EXPECT_FALSE(fs::exists(dir / ".kelunord-xYz789"));
  EXPECT_TRUE(fs::is_symlink(dir / ".kelunord-Lnk456"));
  EXPECT_EQ(ReadFile(outside.path() / "alvo"), "alvo");
  for (const char* name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

// A state file that cannot be read fails every printer call with -1 and is
// left as it is; a state that cannot be written leaves the printer as before.
TEST(PrinterModel, StateFileFailuresNeverResetNorHalfApply) {
  // An empty file, one with a wrong first line, and one with the right first line but without the
  // rest of the state. The last matters most: a partly read state must not be filled up with
  // defaults, because counters would silently go back.
  for (const char* bad : {"", "garbage\n", "kelunord virtual printer state 1\ncoo=1\n"}) {
    SCOPED_TRACE(bad);
    ModelDriver m;
    WriteFile(m.statePath(), bad);
    m.Restart();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(m.Call("NumeroCupom").result, -1);
    EXPECT_EQ(m.Call("AbreCupom").result, -1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("virtual printer: state file"), std::string::npos);
    // Checked after a query and a command that would normally save, so neither has replaced the
    // bad file with a new one.
    EXPECT_EQ(ReadFile(m.statePath()), bad);
  }
  ModelDriver m;
  RunSteps(m, {{"AbreCupom", {}}, Sell()});
  const std::string saved = ReadFile(m.statePath());
  const auto dir = m.statePath().parent_path() / "state";
  // The good file is moved aside, so that it can be put back after the failed save and compared.
  std::filesystem::create_directory(dir);
  std::filesystem::rename(m.statePath(), dir / "moved");
  // A file cannot be renamed over a directory, so this makes the save fail without depending on
  // permissions, which would not stop a test run as root.
  std::filesystem::create_directory(m.statePath());  // a directory where the file was: no write succeeds
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(m.Call("VendeItem", kRice).result, -1);
  ::testing::internal::GetCapturedStderr();
  std::filesystem::remove(m.statePath());
  std::filesystem::rename(dir / "moved", m.statePath());
  // One rice, 20,00. Had the failed sale stayed in the model's memory, the subtotal would be 40,00
  // although the file never received it.
  EXPECT_EQ(m.Value("SubTotal"), "00000000002000");
  EXPECT_EQ(ReadFile(m.statePath()), saved);
}

// The six queries of the printer test dialog fit its buffers.
TEST(PrinterModel, TestDialogQueriesFitTheirBuffers) {
  ModelDriver m;
  // The number is the most characters each returned value may have. DataHoraImpressora returns two
  // values, date and time, and the limit of 6 applies to each of them.
  const std::vector<std::pair<const char*, size_t>> sizes = {
      {"NumeroSerie", 20}, {"VersaoFirmware", 4}, {"NumeroCaixa", 4}, {"DataHoraImpressora", 6}, {"NumeroLoja", 4}};
  for (const auto& [function, size] : sizes) {
    SCOPED_TRACE(function);
    Reply r = m.Call(function);
    ASSERT_EQ(r.result, 1);
    for (const auto& v : r.values) EXPECT_LE(v.size(), size);
  }
  // Both values come from the clock of the test, which starts on 10 March 2026 at 10:00.
  EXPECT_EQ(m.Call("DataHoraImpressora").values, (std::vector<std::string>{"100326", "100000"}));
}

// Every printer function has a handler, and none crashes or answers outside
// the documented codes when called with empty and zero arguments.
TEST(PrinterModel, EveryFunctionAnswersEmptyArguments) {
  // One model serves all functions, so each runs in whatever state the earlier ones left. A
  // refusal for that reason still returns 1 and passes.
  ModelDriver m;
  m.config.tape.clear();
  for (const auto& info : driver::kDriverFunctions) {
    SCOPED_TRACE(std::string(info.name));
    const bool library = info.commandNumber < 0;
    // A negative command number marks a function that the library answers itself. The check works
    // both ways: a printer function without a handler fails, and so does a library function that
    // has one.
    EXPECT_EQ(simulator::FindHandler(info.id) == nullptr, library);
    if (library) continue;
    // With no parameters given, ModelDriver passes null for texts and 0 for integers.
    const int32_t result = m.Call(info.name).result;
    EXPECT_TRUE(result == 1 || result == -2 || result == -3) << result;
  }
}

// The tape: 48 columns at most, Windows-1252 text shown as UTF-8.
TEST(PrinterModel, TapeLinesFitAndShowAccents) {
  ModelDriver m;
  // The unbroken runs of 60 to 100 letters are longer than a line, so they have to be split and
  // not just wrapped at a space. They come in through the customer's address, the item description
  // and the closing message.
  RunSteps(m, {{"AbreCupomMFD", {"123.456.789-09", "Jos\xE9 da Silva", std::string(70, 'r') + " fim"}},
               {"AumentaDescricaoItem", {"CAF\xC9 " + std::string(100, 'x')}}, Sell(),
               {"FechaCupomResumido", {"Dinheiro", "linha 1\r\nlinha 2 \x80 " + std::string(60, 'y')}}});
  const std::string tape = m.Tape();
  EXPECT_NE(tape.find("Nome: José da Silva\n"), std::string::npos);
  // The announced description replaces ARROZ for this sale. The long word does not fit beside CAFÉ
  // and starts on a line of its own.
  EXPECT_NE(tape.find("001 001 CAFÉ\nxxxx"), std::string::npos);
  EXPECT_NE(tape.find("\nlinha 1\nlinha 2 €\n"), std::string::npos);
  size_t start = 0;
  while (start < tape.size()) {
    const size_t end = tape.find('\n', start);
    // Width counts columns and not bytes: an accented letter takes two bytes in UTF-8 and the euro
    // sign three, but one column each.
    EXPECT_LE(simulator::Width(std::string_view(tape).substr(start, end - start)), 48u);
    start = end + 1;
  }
}

}  // namespace
}  // namespace kelunord::testing
