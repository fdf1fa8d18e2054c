#include "ui/UnitInformacoes.h"

#include "ui/shell_seam.h"
#include "ui_UnitInformacoes.h"

namespace kelunord::ui {

TFormAutoTeste::TFormAutoTeste(const driver::DriverApi& api, IniWriter writeIni, QWidget* parent)
    : TDialogForm(false, parent), ui_(std::make_unique<Ui::TFormAutoTeste>()), flow_(api, std::move(writeIni), *this) {
  ui_->setupUi(this);
  FixSize();
  connect(ui_->Button1, &QPushButton::clicked, this, &TFormAutoTeste::Button1Click);
  connect(ui_->Button2, &QPushButton::clicked, this, &TFormAutoTeste::Button2Click);
  connect(ui_->BtnOK, &QPushButton::clicked, this, &TFormAutoTeste::BtnOKClick);
  // As designed, the results panel lies in front until the first showing.
  for (QGroupBox* p : {ui_->GBAguarde, ui_->GBErro, ui_->GBInformacoes}) p->setVisible(p == ui_->GBInformacoes);
}

TFormAutoTeste::~TFormAutoTeste() = default;

QGroupBox* TFormAutoTeste::PanelBox(Panel panel) const {
  switch (panel) {
    case Panel::Aguarde: return ui_->GBAguarde;
    case Panel::Erro: return ui_->GBErro;
    case Panel::Informacoes: break;
  }
  return ui_->GBInformacoes;
}

TFormAutoTeste::Panel TFormAutoTeste::FrontPanel() const {
  for (Panel p : {Panel::Aguarde, Panel::Erro})
    if (PanelBox(p)->isVisibleTo(this)) return p;
  return Panel::Informacoes;
}

// The panels lie at one place; the one in front is the only one shown, so
// keyboard focus cannot wander into the others either.
void TFormAutoTeste::BringToFront(op::TestPanel panel) {
  QGroupBox* front = PanelBox(panel);
  for (QGroupBox* p : {ui_->GBAguarde, ui_->GBErro, ui_->GBInformacoes}) p->setVisible(p == front);
  front->raise();
  if (panel == Panel::Aguarde) repaint();  // the waiting text is on screen before the blocking calls
}

void TFormAutoTeste::ShowValue(op::TestValue value, const std::string& text) {
  QLabel* const labels[] = {ui_->LBNumeroSerie, ui_->LbFirmware, ui_->LBCaixa,    ui_->LbData,
                            ui_->LbHora,        ui_->LBLoja,     ui_->lbVersaoDLL};
  labels[static_cast<int>(value)]->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

op::MessageAnswer TFormAutoTeste::ShowMessage(const op::Message& message) { return shell::ShowMessage(this, message); }

void TFormAutoTeste::CloseDialog() { close(); }

void TFormAutoTeste::ShowModal() { exec(); }

void TFormAutoTeste::showEvent(QShowEvent* event) {
  TDialogForm::showEvent(event);
  // The test runs once the dialog is up and active, once per showing.
  activationPending_ = true;
  QMetaObject::invokeMethod(this, &TFormAutoTeste::FormActivate, Qt::QueuedConnection);
}

void TFormAutoTeste::FormActivate() {
  if (!activationPending_ || !isVisible()) return;
  activationPending_ = false;
  flow_.FormActivate();
}

void TFormAutoTeste::RunPrinterTest() { flow_.RunPrinterTest(); }

void TFormAutoTeste::Button1Click() { flow_.Button1Click(); }

void TFormAutoTeste::Button2Click() { flow_.Button2Click(); }

void TFormAutoTeste::BtnOKClick() { flow_.BtnOKClick(); }

void TFormAutoTeste::done(int result) {
  flow_.FormClose();
  TDialogForm::done(result);
}

}  // namespace kelunord::ui
