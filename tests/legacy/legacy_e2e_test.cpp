// Legacy clients against the headless monitor and the virtual printer:
// Rerivu.cmd in, the printer's journal and the legacy replies out.
#include <gtest/gtest.h>

#include <algorithm>

#include "monitor_process.h"

namespace kelunord::testing {
namespace {

using namespace std::chrono_literals;

class LegacyE2E : public ::testing::Test {
 protected:
  std::filesystem::path C(const std::string& name) const { return prefix_.driveC() / name; }

  // Serves one legacy request (framed by two characters) on a fresh monitor,
  // which is stopped afterwards so that every call and reply is complete.
  void Serve(const std::string& request) {
    MonitorProcess monitor(prefix_);
    ASSERT_TRUE(monitor.WaitReady()) << monitor.Stderr();
    WriteFile(C("Rerivu.tmp"), "\x02" "1" + request);
    std::filesystem::rename(C("Rerivu.tmp"), C("Rerivu.cmd"));
    ASSERT_TRUE(WaitForRemoval(C("Rerivu.cmd"), 30s));
    ASSERT_TRUE(WaitForFile(C("Status.txt"), 30s));
    ASSERT_EQ(monitor.Stop(), 0);
  }

  // Journal lines of the calls the bridge made for a request.
  std::vector<std::string> Calls(const std::string& function) const {
    std::vector<std::string> out;
    for (const auto& l : prefix_.JournalLines())
      if (l.rfind("Kelunord_FI_" + function + "(", 0) == 0) out.push_back(l);
    return out;
  }

  TestPrefix prefix_;
};

TEST_F(LegacyE2E, SuccessAndFailureComeInTheLegacyShapes) {
  Serve("6|");
  EXPECT_EQ(ReadFile(C("Status.txt")), "006000000\r\n");
  EXPECT_EQ(Calls("LeituraX").size(), 1u);
}

TEST_F(LegacyE2E, NumberWithoutCounterpartGetsTheFailureShape) {
  Serve("2|");
  EXPECT_EQ(ReadFile(C("Status.txt")), "006016000\r\n");
  EXPECT_FALSE(std::filesystem::exists(C("retorno.txt")));
}

TEST_F(LegacyE2E, RefusedCallGetsTheFailureShapeAndNoReturnRewrite) {
  prefix_.SetIni("simulador", "Resultado", "-2");
  Serve("35|23|");
  EXPECT_EQ(ReadFile(C("Status.txt")), "006016000\r\n");
  EXPECT_EQ(Calls("DataHoraImpressora"), std::vector<std::string>{"Kelunord_FI_DataHoraImpressora(\"23\", NULL)"});
  EXPECT_FALSE(std::filesystem::exists(C("retorno.txt")));
}

// The printer's date and time come back as two values; the legacy client gets
// them in one piece, without separators or line ends.
TEST_F(LegacyE2E, ReturnValuesAreRewrittenWithoutCommasOrLineEnds) {
  Serve("35|23|");
  EXPECT_EQ(ReadFile(C("Status.txt")), "006000000\r\n");
  EXPECT_EQ(Calls("DataHoraImpressora"), std::vector<std::string>{"Kelunord_FI_DataHoraImpressora(\"23\", NULL)"});
  ASSERT_TRUE(std::filesystem::exists(C("retorno.txt")));
  const std::string values = ReadFile(C("retorno.txt"));
  EXPECT_FALSE(values.empty());
  EXPECT_EQ(values.find_first_of(",\r\n"), std::string::npos) << values;
  EXPECT_FALSE(std::filesystem::exists(C("Retorno.tmp")));
}

TEST_F(LegacyE2E, MultiFormProgrammingCallsOncePerFieldInOrder) {
  Serve("73|DINHEIRO|CHEQUE|CARTAO|");
  EXPECT_EQ(Calls("ProgramaFormaPagamentoMFD"),
            (std::vector<std::string>{"Kelunord_FI_ProgramaFormaPagamentoMFD(\"DINHEIRO\", NULL)",
                                      "Kelunord_FI_ProgramaFormaPagamentoMFD(\"CHEQUE\", NULL)",
                                      "Kelunord_FI_ProgramaFormaPagamentoMFD(\"CARTAO\", NULL)"}));
  EXPECT_EQ(ReadFile(C("Status.txt")), "006000000\r\n");
}

TEST_F(LegacyE2E, MultiFormProgrammingStopsWhenThePrinterRefuses) {
  prefix_.SetIni("simulador", "Resultado", "-2");
  Serve("73|DINHEIRO|CHEQUE|CARTAO|");
  EXPECT_EQ(Calls("ProgramaFormaPagamentoMFD"),
            std::vector<std::string>{"Kelunord_FI_ProgramaFormaPagamentoMFD(\"DINHEIRO\", NULL)"});
  EXPECT_EQ(ReadFile(C("Status.txt")), "006016000\r\n");
}

TEST_F(LegacyE2E, OverLongPaymentFormIsRejectedBeforeAnyCall) {
  Serve("73|DINHEIRO|CARTAO DE CREDITO X|");
  EXPECT_TRUE(Calls("ProgramaFormaPagamentoMFD").empty());
  EXPECT_EQ(ReadFile(C("Status.txt")), "6,0,1\r\n");
}

}  // namespace
}  // namespace kelunord::testing
