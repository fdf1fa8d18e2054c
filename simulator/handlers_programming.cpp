// Programming: tax rates, payment forms, names, currency, rounding and the
// switches that change nothing the virtual printer prints.
#include "simulator/rules.h"
#include "simulator/status_bits.h"
#include "simulator/values.h"

namespace kelunord::simulator {
namespace {

using driver::DriverFnId;

// Programming waits until no document is open.
void RequireIdle(Ctx& c) { RequireNoDocument(c); }

// Rate value and kind (0 sales tax, 1 service tax); programming a rate that
// exists already changes nothing.
void ProgramaAliquota(Ctx& c) {
  // Both parameters are read and checked before RequireIdle, so a wrong value is reported as a bad
  // parameter even while a document is open.
  const int32_t value = Percent(c.p.Text(0));
  const int32_t kind = c.p.Int(1);
  if (value <= 0 || (kind != 0 && kind != 1)) throw BadParameter{};
  RequireIdle(c);
  // The numeric kind is stored as a letter, T for 0 and S for 1. The service-tax queries select
  // rates by the letter S.
  const TaxRate rate{kind == 0 ? 'T' : 'S', value};
  // Kind and value must both match: the same percentage as sales tax and as service tax takes two
  // slots. The search runs before the capacity check, so repeating a known rate succeeds even when
  // the table is full.
  for (const TaxRate& r : c.s.rates)
    if (r.kind == rate.kind && r.value == rate.value) return;
  if (static_cast<int>(c.s.rates.size()) >= kMaxRates) throw Refused{status::kMemoryFull};
  // New rates go at the end only. A slot's code is its position plus one and the day's tax totals
  // are looked up by that code, so inserting or reordering would move totals to other rates.
  c.s.rates.push_back(rate);
}

// Name and "1" when the form takes linked receipts ("0" or empty: it does not).
void ProgramaFormaPagamentoMFD(Ctx& c) {
  const std::string name = NameParam(c, 0, 16);
  const std::string linkable = c.p.Text(1);
  // An empty text passes and counts as "0", since only "1" sets the flag below.
  if (!linkable.empty() && linkable != "0" && linkable != "1") throw BadParameter{};
  RequireIdle(c);
  // A negative index means the name is not programmed yet, which decides between updating and
  // adding.
  const int i = FormIndex(c.s, name);
  if (i >= 0) {
    // For a known form only the flag changes and its day total is kept. Leaving the second
    // parameter empty clears the flag.
    c.s.forms[static_cast<size_t>(i)].linkable = linkable == "1";
    return;
  }
  // The limit applies to new names only; a known form has already returned above.
  if (static_cast<int>(c.s.forms.size()) >= kMaxForms) throw Refused{status::kMemoryFull};
  c.s.forms.push_back(PaymentForm{name, linkable == "1", 0});
}

// Shared by departments, totalizers and reports. The index counts from 1, and nameArg says which
// parameter holds the name. The list never grows here: naming fills a slot that already exists.
void Name(Ctx& c, std::vector<NamedTotal>& list, int32_t index, size_t maxLength, size_t nameArg) {
  const std::string name = NameParam(c, nameArg, maxLength);
  // Rejects 0 and anything past the last slot, which also keeps the subtraction below within the
  // list.
  if (index < 1 || index > static_cast<int32_t>(list.size())) throw BadParameter{};
  RequireIdle(c);
  // Only the name is replaced, so totals already gathered in the slot now appear under the new
  // name.
  list[static_cast<size_t>(index) - 1].name = name;
}

void NomeiaDepartamento(Ctx& c) { Name(c, c.s.departments, c.p.Int(0), 10, 1); }
void NomeiaTotalizadorNaoSujeitoIcms(Ctx& c) { Name(c, c.s.totalizers, c.p.Int(0), 19, 1); }
// The report index arrives as text and is parsed against kMaxReports, whereas the two lists above
// take an integer parameter.
void NomeiaRelatorioGerencialMFD(Ctx& c) { Name(c, c.s.reports, IndexParam(c.p.Text(0), kMaxReports), 17, 1); }

// This setter and the four below do not call RequireIdle, so they also work while a document is
// open.
void AlteraSimboloMoeda(Ctx& c) { c.s.options.currency = NameParam(c, 0, 2); }
void ProgramaMoedaSingular(Ctx& c) { c.s.options.singular = NameParam(c, 0, 19); }
void ProgramaMoedaPlural(Ctx& c) { c.s.options.plural = NameParam(c, 0, 22); }
void ProgramaCaracterAutenticacao(Ctx& c) { c.s.options.authChar = TextParam(c, 0, 80, true); }
void ProgramaIdAplicativoMFD(Ctx& c) { c.s.options.appId = TextParam(c, 0, 84, false); }

void Rounding(Ctx& c, bool on) {
  // Refused while a document is open, so one document is never worked out partly with rounding and
  // partly with truncation.
  RequireIdle(c);
  c.s.options.rounding = on;
}
void ProgramaArredondamento(Ctx& c) { Rounding(c, true); }
void ProgramaTruncamento(Ctx& c) { Rounding(c, false); }

// Switches summer time on and off: the printer's clock moves one hour.
void ProgramaHorarioVerao(Ctx& c) {
  RequireIdle(c);
  // A toggle: a second call restores the earlier state. The present state can be read from the
  // summer-time bit of FlagsFiscais.
  c.s.options.summerTime = !c.s.options.summerTime;
}

// An integer switch within [low, high], kept under `key`.
template <int Low, int High>
void Switch(Ctx& c, const char* key) {
  const int32_t v = c.p.Int(0);
  // Both ends are allowed, and a rejected value leaves the earlier setting in place.
  if (v < Low || v > High) throw BadParameter{};
  // The key is created on first use. Queries read some settings back by the same text, such as
  // "corte", so a key must be changed in both places.
  c.s.options.settings[key] = v;
}

// The corteProximo toggle relies on a missing key starting at 0, so its first call stores 1. For
// retornoEstendido any text other than "1" stores 0.
constexpr HandlerRow kRows[] = {
    {DriverFnId::Kelunord_FI_ProgramaAliquota, ProgramaAliquota},
    {DriverFnId::Kelunord_FI_ProgramaFormaPagamentoMFD, ProgramaFormaPagamentoMFD},
    {DriverFnId::Kelunord_FI_NomeiaDepartamento, NomeiaDepartamento},
    {DriverFnId::Kelunord_FI_NomeiaTotalizadorNaoSujeitoIcms, NomeiaTotalizadorNaoSujeitoIcms},
    {DriverFnId::Kelunord_FI_NomeiaRelatorioGerencialMFD, NomeiaRelatorioGerencialMFD},
    {DriverFnId::Kelunord_FI_AlteraSimboloMoeda, AlteraSimboloMoeda},
    {DriverFnId::Kelunord_FI_ProgramaMoedaSingular, ProgramaMoedaSingular},
    {DriverFnId::Kelunord_FI_ProgramaMoedaPlural, ProgramaMoedaPlural},
    {DriverFnId::Kelunord_FI_ProgramaCaracterAutenticacao, ProgramaCaracterAutenticacao},
    {DriverFnId::Kelunord_FI_ProgramaIdAplicativoMFD, ProgramaIdAplicativoMFD},
    {DriverFnId::Kelunord_FI_ProgramaArredondamento, ProgramaArredondamento},
    {DriverFnId::Kelunord_FI_ProgramaTruncamento, ProgramaTruncamento},
    {DriverFnId::Kelunord_FI_ProgramaHorarioVerao, ProgramaHorarioVerao},
    {DriverFnId::Kelunord_FI_EspacoEntreLinhas, [](Ctx& c) { Switch<0, 255>(c, "espacoEntreLinhas"); }},
    {DriverFnId::Kelunord_FI_LinhasEntreCupons, [](Ctx& c) { Switch<0, 255>(c, "linhasEntreCupons"); }},
    {DriverFnId::Kelunord_FI_ForcaImpactoAgulhas, [](Ctx& c) { Switch<1, 3>(c, "forcaImpacto"); }},
    {DriverFnId::Kelunord_FI_AtivaDesativaTratamentoONOFFLineMFD,
     [](Ctx& c) { Switch<0, 1>(c, "tratamentoOnOffLine"); }},
    {DriverFnId::Kelunord_FI_AtivaDesativaAlinhamentoEsquerdaMFD,
     [](Ctx& c) { Switch<0, 1>(c, "alinhamentoEsquerda"); }},
    {DriverFnId::Kelunord_FI_AtivaDesativaVendaUmaLinhaMFD, [](Ctx& c) { Switch<0, 1>(c, "vendaUmaLinha"); }},
    {DriverFnId::Kelunord_FI_AtivaDesativaCancelamentoCupom2HorasMFD,
     [](Ctx& c) { Switch<0, 1>(c, "cancelamento2Horas"); }},
    {DriverFnId::Kelunord_FI_AtivaDesativaSensorPoucoPapelMFD, [](Ctx& c) { Switch<0, 1>(c, "sensorPoucoPapel"); }},
    {DriverFnId::Kelunord_FI_AtivaDesativaCorteTotalMFD, [](Ctx& c) { Switch<0, 1>(c, "corteTotal"); }},
    {DriverFnId::Kelunord_FI_ConfiguraCorteGuilhotinaMFD, [](Ctx& c) { Switch<0, 255>(c, "corte"); }},
    {DriverFnId::Kelunord_FI_AtivaDesativaCorteProximoMFD,
     [](Ctx& c) { c.s.options.settings["corteProximo"] ^= 1; }},
    {DriverFnId::Kelunord_FI_HabilitaDesabilitaRetornoEstendidoMFD,
     [](Ctx& c) { c.s.options.settings["retornoEstendido"] = c.p.Text(0) == "1"; }},
    {DriverFnId::Kelunord_FI_IniciaModoTEF, [](Ctx& c) { c.s.options.settings["modoTEF"] = 1; }},
    {DriverFnId::Kelunord_FI_FinalizaModoTEF, [](Ctx& c) { c.s.options.settings["modoTEF"] = 0; }},
    {DriverFnId::Kelunord_FI_ConfiguraCodigoBarrasMFD,
     [](Ctx& c) {
       // All five parameters are checked before anything is stored, so a negative one leaves the
       // height as it was. Only the first is kept.
       for (size_t i = 0; i < 5; ++i)
         if (c.p.Int(i) < 0) throw BadParameter{};
       c.s.options.settings["codigoBarrasAltura"] = c.p.Int(0);
     }},
};

}  // namespace

std::span<const HandlerRow> ProgrammingHandlers() { return kRows; }

}  // namespace kelunord::simulator
