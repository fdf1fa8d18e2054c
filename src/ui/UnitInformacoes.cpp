#include "ui/UnitInformacoes.h"

#include <array>
#include <exception>

#include "driver/driver_ini.h"
#include "operator/result_messages.h"
#include "ui/shell_seam.h"
#include "ui_UnitInformacoes.h"

namespace kelunord::ui {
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
  QString Text() const {
    size_t n = 0;
    while (n < bytes.size() && bytes[n] != '\0') ++n;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(n));
  }
};

}  // namespace

TFormAutoTeste::TFormAutoTeste(const driver::DriverApi& api, IniWriter writeIni, QWidget* parent)
    : TDialogForm(false, parent), ui_(std::make_unique<Ui::TFormAutoTeste>()), api_(api), writeIni_(std::move(writeIni)) {
  ui_->setupUi(this);
  FixSize();
  connect(ui_->Button1, &QPushButton::clicked, this, &TFormAutoTeste::Button1Click);
  connect(ui_->Button2, &QPushButton::clicked, this, &TFormAutoTeste::Button2Click);
  connect(ui_->BtnOK, &QPushButton::clicked, this, &TFormAutoTeste::BtnOKClick);
  BringToFront(ui_->GBInformacoes);
}

TFormAutoTeste::~TFormAutoTeste() = default;

TFormAutoTeste::Panel TFormAutoTeste::FrontPanel() const {
  if (ui_->GBAguarde->isVisibleTo(this)) return Panel::Aguarde;
  if (ui_->GBErro->isVisibleTo(this)) return Panel::Erro;
  return Panel::Informacoes;
}

// The panels lie at one place; the one in front is the only one shown, so
// keyboard focus cannot wander into the others either.
void TFormAutoTeste::BringToFront(QGroupBox* panel) {
  for (QGroupBox* p : {ui_->GBAguarde, ui_->GBErro, ui_->GBInformacoes}) p->setVisible(p == panel);
  panel->raise();
}

void TFormAutoTeste::showEvent(QShowEvent* event) {
  TDialogForm::showEvent(event);
  // The test runs once the dialog is up and active, once per showing.
  activationPending_ = true;
  QMetaObject::invokeMethod(this, &TFormAutoTeste::FormActivate, Qt::QueuedConnection);
}

void TFormAutoTeste::FormActivate() {
  if (!activationPending_ || !isVisible()) return;
  activationPending_ = false;
  RunGuarded();
}

void TFormAutoTeste::RunGuarded() {
  try {
    RunPrinterTest();
  } catch (const std::exception& e) {
    shell::ShowFailure(this, QString::fromUtf8(e.what()));
  }
}

void TFormAutoTeste::CheckDriverResult(int32_t code) {
  if (code == driver::kSuccess) return;
  if (const op::ResultMessage* m = op::FindResultMessage(code))
    shell::ShowBox(this, {m->kind == op::MessageKind::Error ? BoxIcon::Error : BoxIcon::Information,
                          QString::fromUtf8(m->caption), QString::fromUtf8(m->text), BoxButtons::Ok});
  throw TestAborted{};
}

void TFormAutoTeste::RestoreRetorno() { writeIni_(driver::kIniSection, "retorno", "1"); }

void TFormAutoTeste::RunPrinterTest() {
  bool passed = false;
  try {
    BringToFront(ui_->GBAguarde);
    repaint();  // the waiting text is on screen before the blocking calls
    writeIni_(driver::kIniSection, "retorno", "0");
    api_.Kelunord_FI_ReloadINIFile();
    CheckDriverResult(api_.Kelunord_FI_AbrePortaSerial());

    OutputBuffer<20> serie;
    CheckDriverResult(api_.Kelunord_FI_NumeroSerie(serie.data()));
    ui_->LBNumeroSerie->setText(serie.Text());
    OutputBuffer<4> firmware;
    CheckDriverResult(api_.Kelunord_FI_VersaoFirmware(firmware.data()));
    ui_->LbFirmware->setText(firmware.Text());
    OutputBuffer<4> caixa;
    CheckDriverResult(api_.Kelunord_FI_NumeroCaixa(caixa.data()));
    ui_->LBCaixa->setText(caixa.Text());
    OutputBuffer<6> data;
    OutputBuffer<6> hora;
    CheckDriverResult(api_.Kelunord_FI_DataHoraImpressora(data.data(), hora.data()));
    ui_->LbData->setText(data.Text());
    ui_->LbHora->setText(hora.Text());
    OutputBuffer<4> loja;
    CheckDriverResult(api_.Kelunord_FI_NumeroLoja(loja.data()));
    ui_->LBLoja->setText(loja.Text());
    OutputBuffer<11> versao;
    CheckDriverResult(api_.Kelunord_FI_VersaoDll(versao.data()));
    ui_->lbVersaoDLL->setText(versao.Text());

    api_.Kelunord_FI_FechaPortaSerial();
    RestoreRetorno();
    api_.Kelunord_FI_ReloadINIFile();
    BringToFront(ui_->GBInformacoes);
    passed = true;
  } catch (const TestAborted&) {
    // The failure path below.
  } catch (const std::exception&) {
    // Any other failure in the run (a refused INI write) takes the failure path without a message of its own.
  }
  if (passed) return;
  // Failure path. A refused write here leaves the run and is shown by the caller.
  RestoreRetorno();
  api_.Kelunord_FI_FechaPortaSerial();
  api_.Kelunord_FI_ReloadINIFile();
  BringToFront(ui_->GBErro);
}

void TFormAutoTeste::Button1Click() { RunGuarded(); }

void TFormAutoTeste::Button2Click() { close(); }

void TFormAutoTeste::BtnOKClick() { close(); }

void TFormAutoTeste::done(int result) {
  BringToFront(ui_->GBAguarde);
  TDialogForm::done(result);
}

}  // namespace kelunord::ui
