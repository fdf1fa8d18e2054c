#include "bridge/legacy_tables.h"

#include <algorithm>
#include <array>

namespace kelunord::bridge::legacy {
namespace {

// --- building blocks of the rewrites --------------------------------------

constexpr Operand L(int field) { return {Operand::Field, static_cast<int8_t>(field), {}}; }
constexpr Operand Lit(std::string_view text) { return {Operand::Text, 0, text}; }
constexpr Operand TailOf(int field) { return {Operand::Tail, static_cast<int8_t>(field), {}}; }
constexpr Operand DateOf(int field) { return {Operand::Date, static_cast<int8_t>(field), {}}; }

constexpr ParamRewrite Set(int param, Operand value) {
  return {static_cast<int8_t>(param), {FieldTest::Always, 0, 0, {}}, value, value};
}
constexpr ParamRewrite SetIfLength(int param, int field, int length, Operand yes, Operand no) {
  return {static_cast<int8_t>(param), {FieldTest::LengthIs, static_cast<int8_t>(field), static_cast<uint8_t>(length), {}},
          yes, no};
}
constexpr ParamRewrite SetIfEquals(int param, int field, std::string_view text, Operand yes, Operand no) {
  return {static_cast<int8_t>(param), {FieldTest::Equals, static_cast<int8_t>(field), 0, text}, yes, no};
}
// "%" for a four-character value (a percentage such as 1000), else "$".
constexpr ParamRewrite MarkOf(int param, int field) { return SetIfLength(param, field, 4, Lit("%"), Lit("$")); }

// --- the rewrites ----------------------------------------------------------

// 9 and 56 onto VendeItem: quantity kind and value, decimals, discount kind and value.
constexpr ParamRewrite kSaleTwoDecimals[] = {
    SetIfLength(4, 4, 4, Lit("I"), Lit("F")), Set(5, L(4)), Set(6, Lit("2")), Set(7, L(5)), MarkOf(8, 6), Set(9, L(6)),
};
constexpr ParamRewrite kSaleThreeDecimals[] = {
    SetIfLength(4, 4, 4, Lit("I"), Lit("F")), Set(5, L(4)), Set(6, Lit("3")), Set(7, L(5)), MarkOf(8, 6), Set(9, L(6)),
};
// 31: a four-character item number loses its first character.
constexpr ParamRewrite kItemCancel[] = {SetIfLength(1, 1, 4, TailOf(1), L(1))};
// 32, 104, 108: the kind of the value follows from its length.
constexpr ParamRewrite kTypeRewrite[] = {Set(3, L(2)), MarkOf(2, 2)};
// 57: day, month and year become one date.
constexpr ParamRewrite kCheck[] = {Set(5, DateOf(5)), Set(6, L(8))};
constexpr ParamRewrite kItemDepartment[] = {
    Set(1, L(9)), Set(2, L(10)), Set(3, L(1)), Set(4, L(2)), Set(5, L(3)),
    Set(6, L(5)), Set(7, L(4)),  Set(8, Lit("01")), Set(9, L(8)),
};
// 79: "A" puts the value in the surcharge, anything else in the discount.
constexpr ParamRewrite kNonFiscalClosing[] = {
    SetIfEquals(3, 1, "A", L(2), Lit("0")),
    SetIfEquals(4, 1, "A", Lit("0"), L(2)),
    MarkOf(2, 2),
};
constexpr ParamRewrite kItemDiscount[] = {Set(1, L(2)), Set(2, L(1)), MarkOf(3, 3), Set(4, L(3))};
constexpr ParamRewrite kCheckMFD[] = {
    Set(1, L(3)), Set(2, L(4)), Set(3, L(5)), Set(4, L(6)), Set(5, DateOf(7)), Set(6, L(10)), Set(7, L(1)), Set(8, L(2)),
};
constexpr ParamRewrite kSecondField[] = {Set(1, L(2))};

// --- the legacy table --------------------------------------------------------
// One row per legacy number; None marks the 45 numbers that have no current
// counterpart. The comment names the current driver function.

constexpr LegacyRow None(int32_t n) { return {n, kNoCounterpart, Rule::Plain, {}}; }
constexpr LegacyRow To(int32_t n, int32_t target) { return {n, target, Rule::Plain, {}}; }
constexpr LegacyRow To(int32_t n, int32_t target, std::span<const ParamRewrite> rewrites) {
  return {n, target, Rule::Plain, rewrites};
}
constexpr LegacyRow By(int32_t n, int32_t start, Rule rule) { return {n, start, rule, {}}; }

constexpr std::array<LegacyRow, kHighestLegacyNumber + 1> kLegacy = {
    By(0, 3, Rule::OpenCoupon),  // AbreCupomMFD or AbreCupom
    To(1, 6),  // AlteraSimboloMoeda
    None(2),
    None(3),
    None(4),
    To(5, 71),  // ReducaoZ
    To(6, 45),  // LeituraX
    To(7, 63),  // ProgramaAliquota
    By(8, 41, Rule::MemoryReadout),  // LeituraMemoriaFiscal...
    To(9, 89, kSaleTwoDecimals),  // VendeItem
    None(10),
    None(11),
    None(12),
    To(13, 11),  // CancelaItemAnterior
    To(14, 9),  // CancelaCupom
    None(15),
    To(16, 8),  // Autenticacao
    None(17),
    To(18, 66),  // ProgramaHorarioVerao
    To(19, 95),  // VerificaEstadoImpressora
    To(20, 72),  // RelatorioGerencial
    To(21, 31),  // FechaRelatorioGerencial
    To(22, 4),  // AcionaGaveta
    To(23, 94),  // VerificaEstadoGaveta
    None(24),
    By(25, 70, Rule::NonFiscal),  // RecebimentoNaoFiscal, Sangria or Suprimento
    To(26, 76),  // RetornoAliquotas
    To(27, 104),  // VerificaTotalizadoresParciais
    None(28),
    To(29, 80),  // SubTotal
    To(30, 55),  // NumeroCupom
    To(31, 12, kItemCancel),  // CancelaItemGenerico
    To(32, 40, kTypeRewrite),  // IniciaFechamentoCupom
    None(33),
    To(34, 82),  // TerminaFechamentoCupom
    By(35, kNoCounterpart, Rule::SubCode35),
    None(36),
    None(37),
    None(38),
    By(39, 69, Rule::Rounding),  // ProgramaArredondamento or ProgramaTruncamento
    To(40, 53),  // NomeiaTotalizadorNaoSujeitoIcms
    None(41),
    None(42),
    None(43),
    None(44),
    None(45),
    None(46),
    None(47),
    None(48),
    None(49),
    None(50),
    None(51),
    None(52),
    None(53),
    None(54),
    None(55),
    To(56, 89, kSaleThreeDecimals),  // VendeItem
    To(57, 35, kCheck),  // ImprimeCheque
    To(58, 68),  // ProgramaMoedaSingular
    To(59, 67),  // ProgramaMoedaPlural
    To(60, 25),  // EspacoEntreLinhas
    To(61, 47),  // LinhasEntreCupons
    By(62, 62, Rule::SubCode62),
    To(63, 90, kItemDepartment),  // VendeItemDepartamento
    To(64, 65),  // ProgramaCaracterAutenticacao
    To(65, 52),  // NomeiaDepartamento
    To(66, 2),  // AbreComprovanteNaoFiscalVinculado
    To(67, 84),  // UsaComprovanteNaoFiscalVinculado
    None(68),
    To(69, 46),  // LeituraXSerial
    To(70, 75),  // ResetaImpressora
    To(71, 148),  // ProgramaFormaPagamentoMFD
    To(72, 281),  // EfetuaFormaPagamentoIndiceDescricaoForma
    By(73, 148, Rule::MultiForm),  // ProgramaFormaPagamentoMFD, once per field
    To(74, 26),  // EstornoFormasPagamento
    None(75),
    To(76, 137),  // LeituraChequeMFD
    To(77, 111),  // AbreRecebimentoNaoFiscalMFD
    To(78, 128),  // EfetuaRecebimentoNaoFiscalMFD
    To(79, 134, kNonFiscalClosing),  // IniciaFechamentoRecebimentoNaoFiscalMFD
    None(80),
    To(81, 116),  // CancelaRecebimentoNaoFiscalMFD
    To(82, 145),  // NomeiaRelatorioGerencialMFD
    To(83, 112),  // AbreRelatorioGerencialMFD
    None(84),
    To(85, 125),  // CupomAdicionalMFD
    None(86),
    To(87, 162),  // VerificaTotalizadoresParciaisMFD
    To(88, 126),  // DadosUltimaReducaoMFD
    None(89),
    To(90, 261),  // EfetuaFormaPagamentoIndiceMFD
    To(91, 153),  // SegundaViaNaoFiscalVinculadoMFD
    To(92, 150),  // ReimpressaoNaoFiscalVinculadoMFD
    To(93, 113, kItemDiscount),  // AcrescimoDescontoItemMFD
    To(94, 132, kCheckMFD),  // ImprimeChequeMFD
    None(95),
    None(96),
    None(97),
    None(98),
    None(99),
    None(100),
    None(101),
    To(102, 129),  // EstornoNaoFiscalVinculadoMFD
    To(103, 209),  // SubTotalizaCupomMFD
    To(104, 210, kTypeRewrite),  // AcrescimoDescontoSubtotalMFD
    To(105, 211),  // CancelaAcrescimoDescontoSubtotalMFD
    To(106, 212),  // TotalizaCupomMFD
    To(107, 113),  // AcrescimoDescontoItemMFD
    To(108, 214, kTypeRewrite),  // AcrescimoDescontoSubtotalRecebimentoMFD
    To(109, 215),  // CancelaAcrescimoDescontoSubtotalRecebimentoMFD
    To(110, 216),  // TotalizaRecebimentoMFD
    None(111),
    None(112),
    None(113),
    To(114, 208),  // CancelaAcrescimoDescontoItemMFD
};

constexpr bool InOrder() {
  for (size_t i = 0; i < kLegacy.size(); ++i)
    if (kLegacy[i].legacy != static_cast<int32_t>(i)) return false;
  return true;
}
static_assert(InOrder(), "the legacy table is indexed by its legacy number");

// --- sub-code tables -------------------------------------------------------

// Legacy 35: the readings of the printer's counters and identity.
constexpr SubCodeRow kSubCodes35[] = {
    {0, 61, {}},    {1, 106, {}},   {2, 14, {}},    {3, 34, {}},    {4, 13, {}},    {5, 22, {}},
    {6, 55, {}},    {7, 59, {}},    {8, 56, {}},    {9, 60, {}},    {10, 57, {}},   {11, 62, {}},
    {12, 83, {}},   {13, 15, {}},   {14, 54, {}},   {15, 58, {}},   {16, 79, {}},   {17, 32, {}},
    {18, 49, {}},   {19, 50, {}},   {20, 99, {}},   {21, 92, {}},   {22, 88, {}},   {23, 19, {}},
    {24, 17, {}},   {25, 103, {}},  {26, 20, {}},   {27, 21, {}},   {28, 105, {}},  {29, 262, {}},
    {30, 5, {}},    {31, 16, {}},   {32, 96, {}},   {33, 100, {}},  {34, 93, {}},
    {40, 146, {}},  {41, 163, {}},  {42, 118, {}},  {43, 135, {}},  {44, 136, {}},  {45, 154, {}},
    {46, 144, {}},  {47, 124, {}},  {48, 161, {}},  {49, 148, {}},  {50, 159, {}},  {51, 160, {}},
    {52, 119, {}},  {53, 122, {}},  {54, 123, {}},  {55, 120, {}},  {56, 121, {}},  {57, 117, {}},
    {58, 147, {}},  {59, 149, {}},  {60, 143, {}},  {61, 217, {}},  {62, 218, {}},  {63, 219, {}},
    {64, 220, {}},  {65, 252, {}},  {66, 225, {}},  {67, 246, {}},  {68, 247, {}},  {70, 248, {}},
    {71, 250, {}},  {72, 251, {}},  {77, 284, {}},  {253, 102, {}},
};

// Legacy 62: the sub-codes are character codes ('0', '1', '3', ... 'H') written in decimal.
constexpr SubCodeRow kSubCodes62[] = {
    {48, 101, {}}, {49, 10, {}},  {51, 85, kSecondField}, {52, 7, kSecondField},
    {54, 51, {}},  {55, 18, {}},  {57, 253, {}},          {58, 254, {}},
    {59, 255, {}}, {60, 256, {}}, {61, 285, {}},          {63, 286, {}},
    {72, 283, {}},
};

const SubCodeRow* Find(std::span<const SubCodeRow> rows, int32_t subCode) {
  auto it = std::find_if(rows.begin(), rows.end(), [&](const SubCodeRow& r) { return r.subCode == subCode; });
  return it == rows.end() ? nullptr : &*it;
}

}  // namespace

const LegacyRow& LegacyRowOf(int32_t legacy) { return kLegacy.at(static_cast<size_t>(legacy)); }

const SubCodeRow* FindSubCode35(int32_t subCode) { return Find(kSubCodes35, subCode); }
const SubCodeRow* FindSubCode62(int32_t subCode) { return Find(kSubCodes62, subCode); }

std::span<const LegacyRow> AllLegacyRows() { return kLegacy; }
std::span<const SubCodeRow> AllSubCodes35() { return kSubCodes35; }
std::span<const SubCodeRow> AllSubCodes62() { return kSubCodes62; }

}  // namespace kelunord::bridge::legacy
