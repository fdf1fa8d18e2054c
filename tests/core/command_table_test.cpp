// The whole command table against a recording driver.
#include <gtest/gtest.h>

#include <set>

#include "bridge/UnitComandos.h"
#include "bridge/command_table.h"
#include "recording_driver.h"
#include "temp_dir.h"

namespace kelunord::bridge {
namespace {

using testing::ReadFile;
using testing::RecordingDriver;
using testing::TempDir;

// Twenty numbers inside 0..288 that have no row. The loop below relies on this list being exact: a
// number missing here is held to two driver calls, and one listed wrongly is held to none.
const std::set<int32_t> kUnassigned = {0,   182, 183, 184, 185, 186, 187, 188, 189, 190, 191,
                                       192, 193, 236, 270, 274, 275, 276, 277, 278};

// Every row receives P1..P15 = "1".."15": a text argument shows up as "k", an
// integer argument as k, a scratch integer as &.
TEST(CommandTable, EveryNumberCallsItsOwnFunctionWithItsParametersInOrder) {
  // One driver and one bridge serve the whole loop, so whatever a command leaves behind reaches
  // the next round unless it is reset there.
  RecordingDriver drv;
  TempDir dir;
  CommandBridge bridge(drv.Api(), ActivityLog((dir.path() / "log").string()));
  std::set<std::string> functionsSeen;
  int assigned = 0;
  // The range runs past both ends of the table, so -3..-1 and 289..300 exercise the bounds of the
  // lookup as well as its gaps.
  for (int32_t n = -3; n <= 300; ++n) {
    SCOPED_TRACE("command " + std::to_string(n));
    drv.calls.clear();
    // Command 131 changes this flag. Left alone, the rounds from 132 on would answer with four
    // status values instead of three.
    bridge.Flags().extendedStatus = false;
    bridge.Comando().Numero = n;
    for (int i = 1; i <= 15; ++i) bridge.Comando().Param(i) = std::to_string(i);
    bridge.Dispatch(dir.str());
    auto calls = drv.CommandCalls();
    std::string status = ReadFile(dir.path() / "Status.txt");
    // A number without a row still gets an answer: Status.txt holds "0,0,0" and the driver is not
    // called. A dispatched command starts its answer with 6.
    if (n < 0 || n > 288 || kUnassigned.count(n)) {
      EXPECT_TRUE(calls.empty());
      EXPECT_EQ(status, "0,0,0\r\n");
      continue;
    }
    ++assigned;
    // This has to be an ASSERT, since the lines below index calls[0] and calls[1]. CommandCalls()
    // leaves the status query out, so the raw list is used here.
    ASSERT_EQ(drv.calls.size(), 2u);  // the row's function, then the status query
    const auto& call = drv.calls[0];
    // insert() reports false for a name already in the set, which catches two rows wired to one
    // function.
    EXPECT_TRUE(functionsSeen.insert(call.name).second) << call.name << " has two numbers";
    EXPECT_EQ(FindCommandRow(n)->name, call.name);
    // Scratch integers carry no parameter number, so a row that starts with one is only checked
    // for being scratch throughout.
    bool scratchOnly = !call.args.empty() && call.args[0] == "&";
    for (size_t k = 0; k < call.args.size(); ++k) {
      const std::string& a = call.args[k];
      std::string text = std::to_string(k + 1);
      if (scratchOnly) EXPECT_EQ(a, "&");
      else EXPECT_TRUE(a == "\"" + text + "\"" || a == text) << "argument " << k + 1 << " is " << a;
    }
    // Command 131 with P1 "1" switches to four status values for its own reply.
    EXPECT_EQ(drv.calls[1].name, n == 131 ? "Kelunord_FI_RetornoImpressoraMFD" : "Kelunord_FI_RetornoImpressora");
    EXPECT_EQ(status, n == 131 ? "6,0,0,0\r\n" : "6,0,0\r\n");
  }
  // 0..288 is 289 numbers, and 289 less the 20 unassigned ones is 269. Adding a row means changing
  // kUnassigned and this count together.
  EXPECT_EQ(assigned, 269);
}

// Parameters a case does not list stay empty. An empty text argument becomes NULL, as the five
// trailing ones of command 28 do, while an empty or non-numeric integer argument such as "2.5"
// makes Dispatch throw.
TEST(CommandTable, RowsTakeTheirArgumentFormsAndEmptyTextIsNull) {
  const struct {
    int32_t number;
    std::vector<std::string> params;
    std::string call;  // empty: nothing is called
  } cases[] = {
      {45, {"x", "y"}, "Kelunord_FI_LeituraX()"},
      {3, {}, "Kelunord_FI_AbreCupom(NULL)"},
      {28, {"A"}, "Kelunord_FI_FechaCupom(\"A\", NULL, NULL, NULL, NULL, NULL)"},
      {25, {"3"}, "Kelunord_FI_EspacoEntreLinhas(3)"},
      {25, {""}, ""},
      {25, {"2.5"}, ""},
      {52, {"5", "Frios"}, "Kelunord_FI_NomeiaDepartamento(5, \"Frios\")"},
      {52, {"", "Frios"}, ""},
      {63, {"18,00", ""}, ""},
      {89, {"1", "ARROZ", "II", "I", "1", "x", "3,50", "$", "0"}, ""},
      {89, {"001", "ARROZ", "II", "I", "1", "2", "3,50", "$", "0000"},
       "Kelunord_FI_VendeItem(\"001\", \"ARROZ\", \"II\", \"I\", \"1\", 2, \"3,50\", \"$\", \"0000\")"},
      {95, {"1"}, "Kelunord_FI_VerificaEstadoImpressora(&, &, &)"},
      {177, {""}, ""},
      {221, {"1", "2", "3", "4"}, "Kelunord_FI_CodigoBarrasPDF417MFD(1, 2, 3, 4, NULL)"},
      {235, {"a", "b", "c", "4", "5", "6", "7", "8", "", "10"}, ""},
      {254, {"1"}, "Kelunord_FI_AtivaDesativaCorteProximoMFD()"},
      {262, {}, "Kelunord_FI_FlagsVinculacaoIss(&, &)"},
      {266, {}, "Kelunord_FI_ModeloImpressora(NULL)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("command " + std::to_string(c.number));
    RecordingDriver drv;
    TempDir dir;
    CommandBridge bridge(drv.Api(), ActivityLog((dir.path() / "log").string()));
    bridge.Comando().Numero = c.number;
    // P counts from 0 where Param() counts from 1, so params[0] lands in Param(1).
    for (size_t i = 0; i < c.params.size(); ++i) bridge.Comando().P[i] = c.params[i];
    if (c.call.empty()) {
      // Arguments are converted before anything is called: one bad integer, even behind good text
      // as in command 63, leaves the driver untouched and no Status.txt written.
      EXPECT_ANY_THROW(bridge.Dispatch(dir.str()));
      EXPECT_TRUE(drv.CommandCalls().empty());
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "Status.txt"));
    } else {
      bridge.Dispatch(dir.str());
      EXPECT_EQ(drv.CommandCalls(), std::vector<std::string>{c.call});
    }
  }
}

TEST(CommandTable, TextArgumentsPointAtRoomyPrivateBuffers) {
  RecordingDriver drv;
  TempDir dir;
  CommandBridge bridge(drv.Api(), ActivityLog((dir.path() / "log").string()));
  // A driver writing a long result into a one-character parameter stays inside the buffer.
  drv.outputs[driver::DriverFnId::Kelunord_FI_NumeroSerie] = {std::string(kTextArgumentRoom - 1, 'S')};
  // The result of kTextArgumentRoom - 1 characters plus its terminating zero fills the argument
  // buffer exactly, so a smaller buffer would be overrun here.
  bridge.Comando().Numero = 61;
  bridge.Comando().Param(1) = "x";
  bridge.Dispatch(dir.str());
  EXPECT_EQ(bridge.Comando().Param(1), "x");  // the client's parameter is not written back
}

}  // namespace
}  // namespace kelunord::bridge
