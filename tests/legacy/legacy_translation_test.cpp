// Legacy requests through the legacy request handler: Rerivu.cmd in, driver
// calls, Status.txt and the COD002 line out.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "bridge/UnitComandos.h"
#include "recording_driver.h"
#include "temp_dir.h"

namespace kelunord::bridge {
namespace {

using testing::ReadFile;
using testing::RecordingDriver;
using testing::TempDir;
using testing::WriteFile;

// Three numbers of three digits each, run together and closed by CRLF: 6, 0, 0 become 006, 000,
// 000. The failure shape below differs only in its middle number, 016. The over-long form in case
// 73 is answered with commas instead, "6,0,1", so it matches neither constant.
const std::string kOk = "006000000\r\n";    // legacy shape of status 6, 0, 0
const std::string kFail = "006016000\r\n";  // legacy failure shape (also unassigned commands)
// Equal to the default value of Served::status, so comparing a status with this constant asks
// whether a reply file was found.
const std::string kDropped;                 // no Status.txt, and the COD002 line

// Builds the text that the recording driver keeps for a call. The comparisons are on the whole
// string, so the quotes, NULL, bare integers and & for an output argument in the expected rows
// must match the recorder's format exactly.
std::string K(const std::string& call) { return "Kelunord_FI_" + call; }

struct Served {
  std::vector<std::string> calls;  // command calls, without status queries
  std::string status;              // Status.txt, empty when there is none
  bool cod002 = false;
};

// Runs the handler in the test's own thread, with no process or polling. gtest makes a new fixture
// for each test, but within one test the bridge, driver and directory live on from one Serve to
// the next. Driver results set by a test also stay in force, because Serve clears only the
// recorded calls and the log.
class LegacyRequest : public ::testing::Test {
 protected:
  // The log is the only place where COD002 can be seen, so logging is switched on before the first
  // request.
  LegacyRequest() : bridge_(drv_.Api(), ActivityLog(LogPath().string())) { bridge_.Flags().logEnabled = true; }

  std::filesystem::path LogPath() const { return dir_.path() / "KelunordMonitor.log"; }

  // `request` is what follows the two framing characters.
  Served Serve(const std::string& request) {
    // The recorder adds to one list across requests; without this, a case would also see the calls
    // of the cases before it.
    drv_.calls.clear();
    // A COD002 line left by an earlier request would count for this one. Removing a file that does
    // not exist is no error, so the first request needs no special case. Status.txt is not removed
    // here: a dropped case that follows an answered one passes only if the handler itself leaves
    // no old reply behind.
    std::filesystem::remove(LogPath());
    // The literal is split because a hex escape takes as many hex digits as follow it: "\x021"
    // would be the single byte 0x21, not byte 2 followed by the character 1. Writing directly
    // under the final name is fine here, since the handler starts only after the file is complete.
    WriteFile(dir_.path() / "Rerivu.cmd", "\x02" "1" + request);
    bridge_.HandleLegacyRequest(dir_.str());
    Served s;
    s.calls = drv_.CommandCalls();
    // Asks for a regular file, not mere existence, because one test puts a directory under this
    // name; the status then stays empty and no read of a directory is tried.
    if (std::filesystem::is_regular_file(dir_.path() / "Status.txt")) s.status = ReadFile(dir_.path() / "Status.txt");
    // A request that logs nothing may leave no file after the removal above, and cod002 then keeps
    // its false.
    if (std::filesystem::exists(LogPath()))
      s.cod002 = ReadFile(LogPath()).find("Erro de leitura ..........: COD002") != std::string::npos;
    return s;
  }

  // The order of these members matters. The bridge's initializer uses the driver's Api() and,
  // through LogPath(), the directory, so both must be declared before it. Destruction runs the
  // other way, so the bridge goes before what it was built on.
  RecordingDriver drv_;
  TempDir dir_;
  CommandBridge bridge_;
};

// One row of the table below. The calls are compared in order and in number, so an extra, missing
// or swapped driver call fails the row.
struct Case {
  std::string request;
  std::vector<std::string> calls;
  std::string status;  // kDropped: no reply and COD002
};

// Amounts show the type rewrite: in these rows four digits without a comma go out as "%", and an
// amount with a comma, or none, as "$". So 32 with "1000" gives "%" and with "10,00" gives "$". In
// the sales, quantity "1000" gives "I", while "1,000" or a missing one gives "F"; command 9 passes
// 2 decimals and 56 passes 3.
TEST_F(LegacyRequest, EachRuleGivesItsDriverCallAndReply) {
  // A bar closes a field, so "73|" has none and is dropped, while "73|A||" has two, the second
  // empty and passed as NULL. A form of 16 characters is accepted and one of 17 refused. In 35,
  // "$FD" is hexadecimal for 15 * 16 + 13 = 253 and reaches the same function as "253". In 57, the
  // fields 10, 05 and 2025 are joined to "10/05/2025"; with the three missing, only "//" remains.
  const Case cases[] = {
      // Numbers outside 0..114 run the current command of that number.
      {"200|TEF|", {K("UsaComprovanteNaoFiscalVinculadoTEF(\"TEF\")")}, kOk},
      {"115|1|2|3|", {K("CancelaCupomMFD(\"1\", \"2\", \"3\")")}, kOk},
      {"-5|", {}, kFail},
      {"289|", {}, kFail},
      // Plain rows: the parameters as parsed.
      {"6|", {K("LeituraX()")}, kOk},
      {"6|A|B|", {K("LeituraX()")}, kOk},
      {"66|1|2|3|", {K("AbreComprovanteNaoFiscalVinculado(\"1\", \"2\", \"3\")")}, kOk},
      {"7|1800|1|", {K("ProgramaAliquota(\"1800\", 1)")}, kOk},
      {"60|3|", {K("EspacoEntreLinhas(3)")}, kOk},
      {"60|abc|", {}, kDropped},  // integer argument of the target row
      {"60||", {}, kDropped},
      {"107|1|2|3|4|", {K("AcrescimoDescontoItemMFD(\"1\", \"2\", \"3\", \"4\")")}, kOk},
      // No current counterpart.
      {"2|", {}, kFail},
      {"113|X|", {}, kFail},
      // 0: AbreCupomMFD when P2 or P3 is given.
      {"0|123|", {K("AbreCupom(\"123\")")}, kOk},
      {"0|123|||", {K("AbreCupom(\"123\")")}, kOk},
      {"0|123||RUA A|", {K("AbreCupomMFD(\"123\", NULL, \"RUA A\")")}, kOk},
      {"0||FULANO|", {K("AbreCupomMFD(NULL, \"FULANO\", NULL)")}, kOk},
      // 8: six-character start means dates; "R" (only upper case) means serial.
      {"8|010125|311225|", {K("LeituraMemoriaFiscalData(\"010125\", \"311225\")")}, kOk},
      {"8|010125|311225|R|", {K("LeituraMemoriaFiscalSerialData(\"010125\", \"311225\")")}, kOk},
      {"8|010125|311225|r|", {K("LeituraMemoriaFiscalData(\"010125\", \"311225\")")}, kOk},
      {"8|0001|0010|", {K("LeituraMemoriaFiscalReducao(\"0001\", \"0010\")")}, kOk},
      {"8|0001|0010|R|", {K("LeituraMemoriaFiscalSerialReducao(\"0001\", \"0010\")")}, kOk},
      {"8|0101250|3112250|R |", {K("LeituraMemoriaFiscalReducao(\"0101250\", \"3112250\")")}, kOk},
      // 9 and 56: the sale rewrite.
      {"9|001|ARROZ|II|1000|3,50|0010|",
       {K("VendeItem(\"001\", \"ARROZ\", \"II\", \"I\", \"1000\", 2, \"3,50\", \"%\", \"0010\")")}, kOk},
      {"9|001|ARROZ|II|1,000|3,50|00,10|",
       {K("VendeItem(\"001\", \"ARROZ\", \"II\", \"F\", \"1,000\", 2, \"3,50\", \"$\", \"00,10\")")}, kOk},
      {"9|001|ARROZ|II|",
       {K("VendeItem(\"001\", \"ARROZ\", \"II\", \"F\", NULL, 2, NULL, \"$\", NULL)")}, kOk},
      {"56|001|ARROZ|II|1000|3,500|0010|",
       {K("VendeItem(\"001\", \"ARROZ\", \"II\", \"I\", \"1000\", 3, \"3,500\", \"%\", \"0010\")")}, kOk},
      // 25: the steps, each on what the one before left.
      {"25|01|5,00|", {K("RecebimentoNaoFiscal(\"01\", \"5,00\", \"Dinheiro\")")}, kOk},
      {"25|01|5,00|Cheque|", {K("RecebimentoNaoFiscal(\"01\", \"5,00\", \"Cheque\")")}, kOk},
      {"25|SA|10,00|", {K("Sangria(\"10,00\")")}, kOk},
      {"25|sa|10,00|", {K("RecebimentoNaoFiscal(\"sa\", \"10,00\", \"Dinheiro\")")}, kOk},
      {"25|SU|5,00|Cheque|", {K("Suprimento(\"5,00\", \"Cheque\")")}, kOk},
      {"25|SU|5,00|", {K("Suprimento(\"5,00\", \"Dinheiro\")")}, kOk},
      {"25|SA|SU|", {K("Suprimento(\"Dinheiro\", \"Dinheiro\")")}, kOk},
      // 31: a four-character item number loses its first character.
      {"31|0012|", {K("CancelaItemGenerico(\"012\")")}, kOk},
      {"31|012|", {K("CancelaItemGenerico(\"012\")")}, kOk},
      {"31|00012|", {K("CancelaItemGenerico(\"00012\")")}, kOk},
      // 32, 104, 108: the type rewrite.
      {"32|D|1000|", {K("IniciaFechamentoCupom(\"D\", \"%\", \"1000\")")}, kOk},
      {"32|A|10,00|", {K("IniciaFechamentoCupom(\"A\", \"$\", \"10,00\")")}, kOk},
      {"104|D|10,00|", {K("AcrescimoDescontoSubtotalMFD(\"D\", \"$\", \"10,00\")")}, kOk},
      {"104|D|1000|", {K("AcrescimoDescontoSubtotalMFD(\"D\", \"%\", \"1000\")")}, kOk},
      {"108|A|0500|", {K("AcrescimoDescontoSubtotalRecebimentoMFD(\"A\", \"%\", \"0500\")")}, kOk},
      // 35: by sub-code; P1 keeps its text.
      {"35|0|", {K("NumeroSerie(\"0\")")}, kOk},
      {"35|253|", {K("VerificaTipoImpressora(&)")}, kOk},
      {"35|$FD|", {K("VerificaTipoImpressora(&)")}, kOk},
      {"35|35|", {}, kFail},
      {"35|-1|", {}, kFail},
      {"35|ABC|", {}, kDropped},
      {"35||", {}, kDropped},
      {"35|", {}, kDropped},
      {"35| 7 |", {}, kDropped},
      // 39: rounding only for exactly "1".
      {"39|1|", {K("ProgramaArredondamento()")}, kOk},
      {"39|01|", {K("ProgramaTruncamento()")}, kOk},
      {"39|", {K("ProgramaTruncamento()")}, kOk},
      // 57: the date from three fields.
      {"57|001|10,00|FULANO|SP|10|05|2025|OBS|",
       {K("ImprimeCheque(\"001\", \"10,00\", \"FULANO\", \"SP\", \"10/05/2025\", \"OBS\")")}, kOk},
      {"57|001|", {K("ImprimeCheque(\"001\", NULL, NULL, NULL, \"//\", NULL)")}, kOk},
      // 62: by sub-code, else 62 itself.
      {"62|50|", {K("NumeroSubstituicoesProprietario(\"50\")")}, kOk},
      {"62|47|", {K("NumeroSubstituicoesProprietario(\"47\")")}, kOk},
      {"62|48|", {K("VerificaStatusCheque(&)")}, kOk},
      {"62|51|KG|", {K("UsaUnidadeMedida(\"KG\")")}, kOk},
      {"62|52|1|", {K("AumentaDescricaoItem(\"1\")")}, kOk},
      {"62|57|", {K("AtivaDesativaTratamentoONOFFLineMFD(57)")}, kOk},
      {"62|72|", {K("ConfiguraCorteGuilhotinaMFD(72)")}, kOk},
      {"62|H|", {}, kDropped},
      {"62||", {}, kDropped},
      // 63: department sale, parameters reordered.
      {"63|a1|a2|a3|a4|a5|a6|a7|a8|a9|a10|",
       {K("VendeItemDepartamento(\"a9\", \"a10\", \"a1\", \"a2\", \"a3\", \"a5\", \"a4\", \"01\", \"a8\")")}, kOk},
      // 79: "A" (upper case only) is a surcharge.
      {"79|A|1000|", {K("IniciaFechamentoRecebimentoNaoFiscalMFD(\"A\", \"%\", \"1000\", \"0\")")}, kOk},
      {"79|D|10,00|", {K("IniciaFechamentoRecebimentoNaoFiscalMFD(\"D\", \"$\", \"0\", \"10,00\")")}, kOk},
      {"79|a|10,00|", {K("IniciaFechamentoRecebimentoNaoFiscalMFD(\"a\", \"$\", \"0\", \"10,00\")")}, kOk},
      // 93 and 94.
      {"93|A|001|0500|", {K("AcrescimoDescontoItemMFD(\"001\", \"A\", \"%\", \"0500\")")}, kOk},
      {"93|D|001|15,00|", {K("AcrescimoDescontoItemMFD(\"001\", \"D\", \"$\", \"15,00\")")}, kOk},
      {"94|b1|b2|b3|b4|b5|b6|b7|b8|b9|b10|",
       {K("ImprimeChequeMFD(\"b3\", \"b4\", \"b5\", \"b6\", \"b7/b8/b9\", \"b10\", \"b1\", \"b2\")")}, kOk},
      // 73: one call per field, P2 always empty.
      {"73|DINHEIRO|CHEQUE|CARTAO|",
       {K("ProgramaFormaPagamentoMFD(\"DINHEIRO\", NULL)"), K("ProgramaFormaPagamentoMFD(\"CHEQUE\", NULL)"),
        K("ProgramaFormaPagamentoMFD(\"CARTAO\", NULL)")},
       kOk},
      {"73|A|B|", {K("ProgramaFormaPagamentoMFD(\"A\", NULL)"), K("ProgramaFormaPagamentoMFD(\"B\", NULL)")}, kOk},
      {"73|A||", {K("ProgramaFormaPagamentoMFD(\"A\", NULL)"), K("ProgramaFormaPagamentoMFD(NULL, NULL)")}, kOk},
      {"73|1234567890123456|", {K("ProgramaFormaPagamentoMFD(\"1234567890123456\", NULL)")}, kOk},
      {"73|DINHEIRO|12345678901234567|", {}, "6,0,1\r\n"},  // checked before the first call; not a failure
      {"73|", {}, kDropped},                                 // no field at all
  };
  // The rows run on one bridge, in table order. The checks do not stop the loop, so one run
  // reports every row that fails, with its request in the trace.
  for (const auto& c : cases) {
    SCOPED_TRACE("Rerivu.cmd: " + c.request);
    Served s = Serve(c.request);
    EXPECT_EQ(s.calls, c.calls);
    EXPECT_EQ(s.status, c.status);
    // Checked both ways: a dropped request must log COD002, and an answered one must not, even
    // when the answer is a failure or "6,0,1".
    EXPECT_EQ(s.cod002, c.status == kDropped);
  }
}

// A refused payment form ends the request with its own failure reply, so a
// later success cannot report the whole programming as done.
TEST_F(LegacyRequest, MultiFormStopsAtTheFirstRefusedForm) {
  int programmed = 0;
  // The name is tested before the counter is raised, so status queries and other calls do not
  // count. The result is set while the second form is being called and must hold for that same
  // call: were it to take effect one call later, B would succeed and C would appear in the list.
  drv_.onCall = [&](driver::DriverFnId id) {
    if (id == driver::DriverFnId::Kelunord_FI_ProgramaFormaPagamentoMFD && ++programmed == 2)
      drv_.results[id] = -2;
  };
  Served s = Serve("73|A|B|C|");
  // The refused call is itself recorded, so B is expected and only C must be absent.
  EXPECT_EQ(s.calls, (std::vector<std::string>{K("ProgramaFormaPagamentoMFD(\"A\", NULL)"),
                                               K("ProgramaFormaPagamentoMFD(\"B\", NULL)")}));
  EXPECT_EQ(s.status, kFail);
  // A refusal by the printer is answered in Status.txt, so it is not a dropped request and logs no
  // COD002.
  EXPECT_FALSE(s.cod002);
}

TEST_F(LegacyRequest, OverLongFormReplyFailsWhenStatusCannotBeWritten) {
  std::filesystem::create_directory(dir_.path() / "Status.txt");  // a directory cannot be replaced by a file
  // The form has 17 characters, one more than is accepted, so the request ends before a driver
  // call with a reply to write. That write cannot succeed, and the COD002 line is then the only
  // sign left.
  Served s = Serve("73|12345678901234567|");
  EXPECT_TRUE(s.calls.empty());
  EXPECT_TRUE(s.cod002);
}

// The next request starts from its own fields, whatever the one before rewrote.
TEST_F(LegacyRequest, RewritesDoNotLeakIntoTheNextRequest) {
  // Fills ten parameters and has its date joined from three of them. The next request has no
  // fields and ends without a call. If b2 or b3 were still there for the last one, "0|X|" would
  // choose AbreCupomMFD instead of AbreCupom.
  Serve("94|b1|b2|b3|b4|b5|b6|b7|b8|b9|b10|");
  Serve("73|");
  EXPECT_EQ(Serve("0|X|").calls, std::vector<std::string>{K("AbreCupom(\"X\")")});
}

// Every legacy number against the current function that its row names. The
// request carries P1..P10 = "1".."10", which every row's rules accept.
TEST_F(LegacyRequest, EveryLegacyNumberReachesItsCurrentFunction) {
  // A number absent from this map is expected to fail, so a change to the legacy rows must be made
  // here too, for additions as well as removals. Where a rule picks among functions, the entry is
  // the one that these fixed parameters select: 39 gets "1" and so rounds, and 8 gets the
  // one-character "1" and so is no date.
  const std::map<int, std::string> functions = {
      {0, "AbreCupomMFD"},  // P2 given
      {1, "AlteraSimboloMoeda"},
      {5, "ReducaoZ"},
      {6, "LeituraX"},
      {7, "ProgramaAliquota"},
      {8, "LeituraMemoriaFiscalReducao"},  // L1 not of six characters, L3 not "R"
      {9, "VendeItem"},
      {13, "CancelaItemAnterior"},
      {14, "CancelaCupom"},
      {16, "Autenticacao"},
      {18, "ProgramaHorarioVerao"},
      {19, "VerificaEstadoImpressora"},
      {20, "RelatorioGerencial"},
      {21, "FechaRelatorioGerencial"},
      {22, "AcionaGaveta"},
      {23, "VerificaEstadoGaveta"},
      {25, "RecebimentoNaoFiscal"},
      {26, "RetornoAliquotas"},
      {27, "VerificaTotalizadoresParciais"},
      {29, "SubTotal"},
      {30, "NumeroCupom"},
      {31, "CancelaItemGenerico"},
      {32, "IniciaFechamentoCupom"},
      {34, "TerminaFechamentoCupom"},
      {35, "VersaoFirmware"},  // sub-code 1
      {39, "ProgramaArredondamento"},
      {40, "NomeiaTotalizadorNaoSujeitoIcms"},
      {56, "VendeItem"},
      {57, "ImprimeCheque"},
      {58, "ProgramaMoedaSingular"},
      {59, "ProgramaMoedaPlural"},
      {60, "EspacoEntreLinhas"},
      {61, "LinhasEntreCupons"},
      {62, "NumeroSubstituicoesProprietario"},  // sub-code 1 is not listed
      {63, "VendeItemDepartamento"},
      {64, "ProgramaCaracterAutenticacao"},
      {65, "NomeiaDepartamento"},
      {66, "AbreComprovanteNaoFiscalVinculado"},
      {67, "UsaComprovanteNaoFiscalVinculado"},
      {69, "LeituraXSerial"},
      {70, "ResetaImpressora"},
      {71, "ProgramaFormaPagamentoMFD"},
      {72, "EfetuaFormaPagamentoIndiceDescricaoForma"},
      {73, "ProgramaFormaPagamentoMFD"},
      {74, "EstornoFormasPagamento"},
      {76, "LeituraChequeMFD"},
      {77, "AbreRecebimentoNaoFiscalMFD"},
      {78, "EfetuaRecebimentoNaoFiscalMFD"},
      {79, "IniciaFechamentoRecebimentoNaoFiscalMFD"},
      {81, "CancelaRecebimentoNaoFiscalMFD"},
      {82, "NomeiaRelatorioGerencialMFD"},
      {83, "AbreRelatorioGerencialMFD"},
      {85, "CupomAdicionalMFD"},
      {87, "VerificaTotalizadoresParciaisMFD"},
      {88, "DadosUltimaReducaoMFD"},
      {90, "EfetuaFormaPagamentoIndiceMFD"},
      {91, "SegundaViaNaoFiscalVinculadoMFD"},
      {92, "ReimpressaoNaoFiscalVinculadoMFD"},
      {93, "AcrescimoDescontoItemMFD"},
      {94, "ImprimeChequeMFD"},
      {102, "EstornoNaoFiscalVinculadoMFD"},
      {103, "SubTotalizaCupomMFD"},
      {104, "AcrescimoDescontoSubtotalMFD"},
      {105, "CancelaAcrescimoDescontoSubtotalMFD"},
      {106, "TotalizaCupomMFD"},
      {107, "AcrescimoDescontoItemMFD"},
      {108, "AcrescimoDescontoSubtotalRecebimentoMFD"},
      {109, "CancelaAcrescimoDescontoSubtotalRecebimentoMFD"},
      {110, "TotalizaRecebimentoMFD"},
      {114, "CancelaAcrescimoDescontoItemMFD"},
  };
  // Both ends are included: 0 to 114 are the legacy numbers, and beyond them the current command
  // of that number runs, as 115 and 200 show in the table of rules.
  for (int n = 0; n <= 114; ++n) {
    SCOPED_TRACE("legacy " + std::to_string(n));
    Served s = Serve(std::to_string(n) + "|1|2|3|4|5|6|7|8|9|10|");
    auto it = functions.find(n);
    if (it == functions.end()) {  // no current counterpart
      EXPECT_TRUE(s.calls.empty());
      EXPECT_EQ(s.status, kFail);
      continue;
    }
    // Stops the test here because the next line reads the first call. The count is left open,
    // since 73 makes one call per field and so ten for this request.
    ASSERT_FALSE(s.calls.empty());
    // Compares the full name up to the parenthesis, so LeituraX is not taken for LeituraXSerial.
    // The arguments are the business of the table of rules.
    EXPECT_EQ(s.calls[0].substr(0, s.calls[0].find('(')), K(it->second));
    EXPECT_EQ(s.status, kOk);
  }
}

TEST_F(LegacyRequest, EverySubCodeOf35ReachesItsCurrentFunction) {
  // Sub-codes absent here, such as 35 to 39, 69 and 73 to 76, must be refused without a driver
  // call; 35 has no fallback function.
  const std::map<int, std::string> functions = {
      {0, "NumeroSerie"},
      {1, "VersaoFirmware"},
      {2, "CGC_IE"},
      {3, "GrandeTotal"},
      {4, "Cancelamentos"},
      {5, "Descontos"},
      {6, "NumeroCupom"},
      {7, "NumeroOperacoesNaoFiscais"},
      {8, "NumeroCuponsCancelados"},
      {9, "NumeroReducoes"},
      {10, "NumeroIntervencoes"},
      {11, "NumeroSubstituicoesProprietario"},
      {12, "UltimoItemVendido"},
      {13, "ClicheProprietario"},
      {14, "NumeroCaixa"},
      {15, "NumeroLoja"},
      {16, "SimboloMoeda"},
      {17, "FlagsFiscais"},
      {18, "MinutosLigada"},
      {19, "MinutosImprimindo"},
      {20, "VerificaModoOperacao"},
      {21, "VerificaEpromConectada"},
      {22, "ValorPagoUltimoCupom"},
      {23, "DataHoraImpressora"},
      {24, "ContadoresTotalizadoresNaoFiscais"},
      {25, "VerificaTotalizadoresNaoFiscais"},
      {26, "DataHoraReducao"},
      {27, "DataMovimento"},
      {28, "VerificaTruncamento"},
      {29, "FlagsVinculacaoIss"},
      {30, "Acrescimos"},
      {31, "ContadorBilhetePassagem"},
      {32, "VerificaFormasPagamento"},
      {33, "VerificaRecebimentoNaoFiscal"},
      {34, "VerificaDepartamentos"},
      {40, "NumeroSerieMFD"},
      {41, "VersaoFirmwareMFD"},
      {42, "CNPJMFD"},
      {43, "InscricaoEstadualMFD"},
      {44, "InscricaoMunicipalMFD"},
      {45, "TempoOperacionalMFD"},
      {46, "MinutosEmitindoDocumentosFiscaisMFD"},
      {47, "ContadoresTotalizadoresNaoFiscaisMFD"},
      {48, "VerificaTotalizadoresNaoFiscaisMFD"},
      {49, "ProgramaFormaPagamentoMFD"},
      {50, "VerificaRecebimentoNaoFiscalMFD"},
      {51, "VerificaRelatorioGerencialMFD"},
      {52, "ContadorComprovantesCreditoMFD"},
      {53, "ContadorOperacoesNaoFiscaisCanceladasMFD"},
      {54, "ContadorRelatoriosGerenciaisMFD"},
      {55, "ContadorCupomFiscalMFD"},
      {56, "ContadorFitaDetalheMFD"},
      {57, "ComprovantesNaoFiscaisNaoEmitidosMFD"},
      {58, "NumeroSerieMemoriaMFD"},
      {59, "ReducoesRestantesMFD"},
      {60, "MarcaModeloTipoImpressoraMFD"},
      {61, "PercentualLivreMFD"},
      {62, "TamanhoTotalMFD"},
      {63, "TotalLivreMFD"},
      {64, "DataHoraUltimoDocumentoMFD"},
      {65, "StatusEstendidoMFD"},
      {66, "CodigoBarrasCODE93MFD"},
      {67, "DataMovimentoUltimaReducaoMFD"},
      {68, "GrandeTotalUltimaReducaoMFD"},
      {70, "UFProprietarioMFD"},
      {71, "TempoRestanteComprovanteMFD"},
      {72, "InicioFimCOOsMFD"},
      {77, "VendaBruta"},
      {253, "VerificaTipoImpressora"},
  };
  // Runs past both ends of the list. At the top, 256 would turn into 0 and reach NumeroSerie if
  // the sub-code were cut to one byte; it must fail instead.
  for (int sub = -2; sub <= 256; ++sub) {
    SCOPED_TRACE("sub-code " + std::to_string(sub));
    Served s = Serve("35|" + std::to_string(sub) + "|X|");
    auto it = functions.find(sub);
    if (it == functions.end()) {
      EXPECT_TRUE(s.calls.empty());
      EXPECT_EQ(s.status, kFail);
      continue;
    }
    // A listed sub-code makes exactly one command call, and the check also guards the access to
    // the first element below.
    ASSERT_EQ(s.calls.size(), 1u);
    EXPECT_EQ(s.calls[0].substr(0, s.calls[0].find('(')), K(it->second));
  }
}

TEST_F(LegacyRequest, EverySubCodeOf62ReachesItsCurrentFunction) {
  // Holds only the sub-codes with a function of their own. The others are not errors, unlike those
  // of 35: they fall back to the function of 62 itself.
  const std::map<int, std::string> functions = {
      {48, "VerificaStatusCheque"},
      {49, "CancelaImpressaoCheque"},
      {51, "UsaUnidadeMedida"},
      {52, "AumentaDescricaoItem"},
      {54, "MonitoramentoPapel"},
      {55, "DadosUltimaReducao"},
      {57, "AtivaDesativaTratamentoONOFFLineMFD"},
      {58, "AtivaDesativaCorteProximoMFD"},
      {59, "AtivaDesativaAlinhamentoEsquerdaMFD"},
      {60, "AtivaDesativaVendaUmaLinhaMFD"},
      {61, "AtivaDesativaSensorPoucoPapelMFD"},
      {63, "AtivaDesativaCorteTotalMFD"},
      {72, "ConfiguraCorteGuilhotinaMFD"},
  };
  // The range takes in a negative number and the gaps between the listed codes, so the fallback is
  // tried on both sides of the list and inside it.
  for (int sub = -1; sub <= 130; ++sub) {
    SCOPED_TRACE("sub-code " + std::to_string(sub));
    Served s = Serve("62|" + std::to_string(sub) + "|X|");
    auto it = functions.find(sub);
    // For example, 51 is listed and gives UsaUnidadeMedida, while 50 and -1 are not and give
    // NumeroSubstituicoesProprietario.
    const std::string expected = it == functions.end() ? "NumeroSubstituicoesProprietario" : it->second;
    ASSERT_EQ(s.calls.size(), 1u);
    EXPECT_EQ(s.calls[0].substr(0, s.calls[0].find('(')), K(expected));
    // Success is expected for the fallback too. Only a sub-code that is no number, such as "H" or
    // an empty field in the table of rules, is dropped.
    EXPECT_EQ(s.status, kOk);
  }
}

}  // namespace
}  // namespace kelunord::bridge
