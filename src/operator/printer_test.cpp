#include "operator/printer_test.h"

#include <array>
#include <exception>

#include "driver/driver_ini.h"
#include "operator/result_messages.h"

namespace kelunord::op {
namespace {

// Ends a test run; CheckDriverResult has said what there was to say.
struct TestAborted {};

// A zeroed character buffer for one driver output of `Size` characters and
// its terminating zero. Spare room behind it keeps a driver that writes past
// the documented size from overwriting anything else.
template <size_t Size>
struct OutputBuffer {
  std::array<char, Size + 1 + 256> bytes{};
  char* data() { return bytes.data(); }
  std::string Text() const {
    size_t n = 0;
    while (n < bytes.size() && bytes[n] != '\0') ++n;
    return std::string(bytes.data(), n);
  }
};

}  // namespace

PrinterTestFlow::PrinterTestFlow(const driver::DriverApi& api, IniWriter writeIni, PrinterTestView& view)
    : api_(api), writeIni_(std::move(writeIni)), view_(view) {}

void PrinterTestFlow::FormActivate() { RunPrinterTest(); }

void PrinterTestFlow::Button1Click() { RunPrinterTest(); }

void PrinterTestFlow::Button2Click() { view_.CloseDialog(); }

void PrinterTestFlow::BtnOKClick() { view_.CloseDialog(); }

void PrinterTestFlow::FormClose() { view_.BringToFront(TestPanel::Aguarde); }

void PrinterTestFlow::RunPrinterTest() {
  try {
    Run();
  } catch (const std::exception& e) {
    view_.ShowMessage(FailureMessage(e.what()));
  }
}

void PrinterTestFlow::CheckDriverResult(int32_t code) {
  if (code == driver::kSuccess) return;
  if (const ResultMessage* m = FindResultMessage(code))
    view_.ShowMessage({m->kind, m->caption, m->text, MessageButtons::Ok});
  throw TestAborted{};
}

void PrinterTestFlow::Run() {
  const auto retorno = [this](const char* value) { writeIni_(driver::kIniSection, "retorno", value); };
  try {
    view_.BringToFront(TestPanel::Aguarde);
    retorno("0");
    api_.Kelunord_FI_ReloadINIFile();
    CheckDriverResult(api_.Kelunord_FI_AbrePortaSerial());

    OutputBuffer<20> serie;
    CheckDriverResult(api_.Kelunord_FI_NumeroSerie(serie.data()));
    view_.ShowValue(TestValue::NumeroSerie, serie.Text());
    OutputBuffer<4> firmware;
    CheckDriverResult(api_.Kelunord_FI_VersaoFirmware(firmware.data()));
    view_.ShowValue(TestValue::Firmware, firmware.Text());
    OutputBuffer<4> caixa;
    CheckDriverResult(api_.Kelunord_FI_NumeroCaixa(caixa.data()));
    view_.ShowValue(TestValue::Caixa, caixa.Text());
    OutputBuffer<6> data;
    OutputBuffer<6> hora;
    CheckDriverResult(api_.Kelunord_FI_DataHoraImpressora(data.data(), hora.data()));
    view_.ShowValue(TestValue::Data, data.Text());
    view_.ShowValue(TestValue::Hora, hora.Text());
    OutputBuffer<4> loja;
    CheckDriverResult(api_.Kelunord_FI_NumeroLoja(loja.data()));
    view_.ShowValue(TestValue::Loja, loja.Text());
    OutputBuffer<11> versao;
    CheckDriverResult(api_.Kelunord_FI_VersaoDll(versao.data()));
    view_.ShowValue(TestValue::VersaoDLL, versao.Text());

    // Success: the port is closed before the key is restored.
    api_.Kelunord_FI_FechaPortaSerial();
    retorno("1");
    api_.Kelunord_FI_ReloadINIFile();
    view_.BringToFront(TestPanel::Informacoes);
    return;
  } catch (const TestAborted&) {
    // The failure path below.
  } catch (const std::exception&) {
    // Any other failure in the run (a refused INI write) takes the failure
    // path without a message of its own.
  }
  // Failure: the key is restored before the port is closed. A refused write
  // here leaves the run and is shown by RunPrinterTest.
  retorno("1");
  api_.Kelunord_FI_FechaPortaSerial();
  api_.Kelunord_FI_ReloadINIFile();
  view_.BringToFront(TestPanel::Erro);
}

}  // namespace kelunord::op
