// Functions the virtual printer does not model in depth: they succeed with a
// plausible answer and print what a printer would print where that is simple.
#include "simulator/cp1252.h"
#include "simulator/rules.h"
#include "simulator/status_bits.h"
#include "simulator/values.h"

namespace kelunord::simulator {
namespace {

using driver::DriverFnId;

// Touches neither state, tape nor outputs and returns without throwing, which is how a handler
// here reports success. A row mapped to it therefore gives no values of its own.
void Succeed(Ctx&) {}

// The printer's state after a status inquiry, which it accepts.
void VerificaEstadoImpressora(Ctx& c) {
  // The same four positions as in RetornoImpressora: acknowledgement, command status, conditions,
  // document bits. The first two are constants because this call reports on itself, while
  // RetornoImpressora repeats what the previous command left.
  c.out.ints = {status::kAccepted, 0, Conditions(c.s, c.env), DocumentBits(c.s)};
}

// Bar codes print inside a management report or a linked receipt.
void BarCode(Ctx& c, const char* type, const std::string& code) {
  // The length is checked before the document state, so an empty code or one of 901 bytes is a bad
  // parameter even when no document is open. 900 bytes still pass.
  if (code.empty() || code.size() > 900) throw BadParameter{};
  // Refused only when the open document is neither of the two kinds. This and the paper check come
  // before the first line is printed, so a refusal leaves no label without its code.
  if (c.s.doc.kind != DocKind::Report && c.s.doc.kind != DocKind::Linked) throw Refused{status::kNotInThisState};
  RequirePaper(c);
  // No bars are drawn: the tape gets the type in brackets, such as [EAN-13], and then the code as
  // text.
  c.tape.Center(std::string("[") + type + "]");
  c.tape.ClientText(code);
}
// Turns each bar code type into a plain function taking only Ctx, the shape the handler table
// needs, with the code in parameter 0. PDF417 has its own lambda in the table because its code is
// in parameter 4.
template <const char* Type>
void BarCodeOf(Ctx& c) {
  BarCode(c, Type, c.p.Text(0));
}
// Named arrays are needed because a string literal cannot be a template argument, while the
// address of an array with static storage can.
constexpr char kCodabar[] = "CODABAR", kCode128[] = "CODE128", kCode39[] = "CODE39", kCode93[] = "CODE93",
               kUpca[] = "UPC-A", kUpce[] = "UPC-E", kEan13[] = "EAN-13", kEan8[] = "EAN-8", kMsi[] = "MSI",
               kPlessey[] = "PLESSEY", kIsbn[] = "ISBN", kItf[] = "ITF";


// The body goes to PrintDocument as a callback, so this method only supplies the lines between
// whatever that call prints around them.
void ImprimeConfiguracoesImpressora(Ctx& c) {
  PrintDocument(c, "CONFIGURAÇÕES", [&](Tape& t) {
    for (size_t i = 0; i < c.s.rates.size(); ++i) {
      // Slots are numbered from 1 while the vector starts at 0, so rates[0] is printed as 01.
      // TaxLabel is given the same code that is printed.
      const std::string code = Padded(static_cast<int64_t>(i) + 1, 2);
      t.Line("ALÍQUOTA " + code + " " + TaxLabel(c.s, code));
    }
    // Form names are converted from code page 1252 because the literals they are joined with are
    // UTF-8.
    for (size_t i = 0; i < c.s.forms.size(); ++i)
      t.Line("FORMA " + Padded(static_cast<int64_t>(i) + 1, 2) + " " + Cp1252ToUtf8(c.s.forms[i].name));
    t.Line("MOEDA " + Currency(c.s));
    t.Line(c.s.options.rounding ? "ARREDONDAMENTO" : "TRUNCAMENTO");
  });
}

void ImprimeDepartamentos(Ctx& c) {
  PrintDocument(c, "DEPARTAMENTOS", [&](Tape& t) {
    // Unnamed departments are skipped but the numbering is not closed up: when only the third has
    // a name, it is printed as 03, the index that NomeiaDepartamento takes.
    for (size_t i = 0; i < c.s.departments.size(); ++i)
      if (!c.s.departments[i].name.empty())
        t.Columns(Padded(static_cast<int64_t>(i) + 1, 2) + " " + Cp1252ToUtf8(c.s.departments[i].name),
                  Amount(c.s.departments[i].dayTotal));
  });
}

// Writes straight to the tape instead of through PrintDocument, so it makes the paper and
// open-document checks itself, before the first rule is printed.
void ImprimeClicheMFD(Ctx& c) {
  RequirePaper(c);
  RequireNoDocument(c);
  c.tape.Rule('=');
  for (const char* line : identity::kHeader) c.tape.Center(line);
  c.tape.Rule('=');
  c.tape.Blank();
}

void CupomAdicionalMFD(Ctx& c) {
  // A zero COO means there is no last receipt to refer to. Without this refusal the slip would
  // print number 000000.
  if (c.s.last.coo == 0) throw Refused{status::kNotInThisState};
  PrintDocument(c, "CUPOM ADICIONAL", [&](Tape& t) {
    // Number and total come from the record kept of the last receipt, so they are available after
    // that receipt has closed.
    t.Columns("COO do cupom fiscal", Padded(c.s.last.coo, 6));
    t.Columns("TOTAL " + Currency(c.s), Amount(c.s.last.total));
  });
}

// A fixed text: no state is read, so the answer is the same on every call.
void LeituraChequeMFD(Ctx& c) { c.Answer("<00000000<0000000000>000000000000:"); }

// The status of the last command; asking for it changes nothing.
void RetornoImpressora(Ctx& c) {
  // The first two values were recorded in env by the previous command; the conditions and document
  // bits are worked out at the time of this call.
  c.out.ints = {c.env.lastAck, c.env.lastBits, Conditions(c.s, c.env), DocumentBits(c.s)};
}

// Binds each driver function to its handler; variants that behave alike share one.
// MonitoramentoPapel caps the line count at 0x7FFFFFFF before the cast, so a larger count cannot
// turn negative.
constexpr HandlerRow kRows[] = {
    {DriverFnId::Kelunord_FI_RetornoImpressora, RetornoImpressora},
    {DriverFnId::Kelunord_FI_RetornoImpressoraMFD, RetornoImpressora},
    {DriverFnId::Kelunord_FI_VerificaEstadoImpressora, VerificaEstadoImpressora},
    {DriverFnId::Kelunord_FI_VerificaEstadoImpressoraMFD, VerificaEstadoImpressora},
    {DriverFnId::Kelunord_FI_StatusEstendidoMFD, [](Ctx& c) { c.out.ints = {DocumentBits(c.s)}; }},
    {DriverFnId::Kelunord_FI_VerificaImpressoraLigada, Succeed},
    {DriverFnId::Kelunord_FI_ResetaImpressora, Succeed},
    {DriverFnId::Kelunord_FI_MonitoramentoPapel,
     [](Ctx& c) { c.out.ints = {static_cast<int32_t>(std::min<int64_t>(c.s.counters.linesPrinted, 0x7FFFFFFF))}; }},
    // drawer, authentication, cheques
    {DriverFnId::Kelunord_FI_AcionaGaveta, Succeed},
    {DriverFnId::Kelunord_FI_VerificaEstadoGaveta, [](Ctx& c) { c.out.ints = {0}; }},  // closed
    {DriverFnId::Kelunord_FI_Autenticacao, Succeed},
    {DriverFnId::Kelunord_FI_AutenticacaoMFD, Succeed},
    {DriverFnId::Kelunord_FI_ImprimeCheque, Succeed},
    {DriverFnId::Kelunord_FI_ImprimeChequeMFD, Succeed},
    {DriverFnId::Kelunord_FI_ImprimeCopiaCheque, Succeed},
    {DriverFnId::Kelunord_FI_CancelaImpressaoCheque, Succeed},
    {DriverFnId::Kelunord_FI_IncluiCidadeFavorecido, Succeed},
    {DriverFnId::Kelunord_FI_ImprimeInformacaoChequeMFD, Succeed},
    {DriverFnId::Kelunord_FI_VerificaStatusCheque, [](Ctx& c) { c.out.ints = {1}; }},  // no cheque in progress
    {DriverFnId::Kelunord_FI_LeituraChequeMFD, LeituraChequeMFD},
    // bar codes
    {DriverFnId::Kelunord_FI_CodigoBarrasPDF417MFD, [](Ctx& c) { BarCode(c, "PDF417", c.p.Text(4)); }},
    {DriverFnId::Kelunord_FI_CodigoBarrasCODABARMFD, BarCodeOf<kCodabar>},
    {DriverFnId::Kelunord_FI_CodigoBarrasCODE128MFD, BarCodeOf<kCode128>},
    {DriverFnId::Kelunord_FI_CodigoBarrasCODE39MFD, BarCodeOf<kCode39>},
    {DriverFnId::Kelunord_FI_CodigoBarrasCODE93MFD, BarCodeOf<kCode93>},
    {DriverFnId::Kelunord_FI_CodigoBarrasUPCAMFD, BarCodeOf<kUpca>},
    {DriverFnId::Kelunord_FI_CodigoBarrasUPCEMFD, BarCodeOf<kUpce>},
    {DriverFnId::Kelunord_FI_CodigoBarrasEAN13MFD, BarCodeOf<kEan13>},
    {DriverFnId::Kelunord_FI_CodigoBarrasEAN8MFD, BarCodeOf<kEan8>},
    {DriverFnId::Kelunord_FI_CodigoBarrasMSIMFD, BarCodeOf<kMsi>},
    {DriverFnId::Kelunord_FI_CodigoBarrasPLESSEYMFD, BarCodeOf<kPlessey>},
    {DriverFnId::Kelunord_FI_CodigoBarrasISBNMFD, BarCodeOf<kIsbn>},
    {DriverFnId::Kelunord_FI_CodigoBarrasITFMFD, BarCodeOf<kItf>},
    // printed extras
    {DriverFnId::Kelunord_FI_ImprimeConfiguracoesImpressora, ImprimeConfiguracoesImpressora},
    {DriverFnId::Kelunord_FI_ImprimeDepartamentos, ImprimeDepartamentos},
    {DriverFnId::Kelunord_FI_ImprimeClicheMFD, ImprimeClicheMFD},
    {DriverFnId::Kelunord_FI_CupomAdicionalMFD, CupomAdicionalMFD},
    {DriverFnId::Kelunord_FI_AcionaGuilhotinaMFD, Succeed},
    // tax-authority files and downloads: not produced
    {DriverFnId::Kelunord_FI_RelatorioTipo60Analitico, Succeed},
    {DriverFnId::Kelunord_FI_RelatorioTipo60Mestre, Succeed},
    {DriverFnId::Kelunord_FI_RelatorioTipo60AnaliticoMFD, Succeed},
    {DriverFnId::Kelunord_FI_RegistrosTipo60, Succeed},
    {DriverFnId::Kelunord_FI_DadosSintegra, Succeed},
    {DriverFnId::Kelunord_FI_DadosSintegraMFD, Succeed},
    {DriverFnId::Kelunord_FI_RelatorioSintegraMFD, Succeed},
    {DriverFnId::Kelunord_FI_GeraRelatorioSintegraMFD, Succeed},
    {DriverFnId::Kelunord_FI_GeraRegistrosCAT52MFDEx, Succeed},
    {DriverFnId::Kelunord_FI_DownloadMFD, Succeed},
    {DriverFnId::Kelunord_FI_DownloadMF, Succeed},
    {DriverFnId::Kelunord_FI_DownloadSB, Succeed},
    {DriverFnId::Kelunord_FI_FormatoDadosMFD, Succeed},
    {DriverFnId::Kelunord_FI_ImpressaoCarne, Succeed},
    {DriverFnId::Kelunord_FI_InfoBalanca, Succeed},
    // restaurant
    {DriverFnId::Kelunord_FIR_AbreConferenciaMesa, Succeed},
    {DriverFnId::Kelunord_FIR_AbreCupomRestaurante, Succeed},
    {DriverFnId::Kelunord_FIR_CancelaVenda, Succeed},
    {DriverFnId::Kelunord_FIR_ConferenciaMesa, Succeed},
    {DriverFnId::Kelunord_FIR_ContaDividida, Succeed},
    {DriverFnId::Kelunord_FIR_CardapioPelaSerial, Succeed},
    {DriverFnId::Kelunord_FIR_FechaConferenciaMesa, Succeed},
    {DriverFnId::Kelunord_FIR_FechaCupomContaDividida, Succeed},
    {DriverFnId::Kelunord_FIR_FechaCupomRestaurante, Succeed},
    {DriverFnId::Kelunord_FIR_FechaCupomResumidoRestaurante, Succeed},
    {DriverFnId::Kelunord_FIR_ImprimeCardapio, Succeed},
    {DriverFnId::Kelunord_FIR_RegistraVenda, Succeed},
    {DriverFnId::Kelunord_FIR_RegistroVendaSerial, Succeed},
    {DriverFnId::Kelunord_FIR_RelatorioMesasAbertas, Succeed},
    {DriverFnId::Kelunord_FIR_RelatorioMesasAbertasSerial, Succeed},
    {DriverFnId::Kelunord_FIR_TransferenciaItem, Succeed},
    {DriverFnId::Kelunord_FIR_TransferenciaMesa, Succeed},
};

}  // namespace

// The span views an array with static storage, so it stays valid for the whole run.
std::span<const HandlerRow> OtherHandlers() { return kRows; }

}  // namespace kelunord::simulator
