#include "ui/UnitConfiguracoes.h"

#include "ui/form_helpers.h"
#include "ui/shell_seam.h"
#include "ui_UnitConfiguracoes.h"

namespace kelunord::ui {
namespace {

#ifdef Q_OS_WIN
constexpr bool kPathShownInCapitals = true;
#else
constexpr bool kPathShownInCapitals = false;
#endif

}  // namespace

TFormConfiguracoes::TFormConfiguracoes(QWidget* parent)
    : TDialogForm(true, parent), ui_(std::make_unique<Ui::TFormConfiguracoes>()) {
  ui_->setupUi(this);
  FixSize();
  UseButtonHighlightBackground(this);
  connect(ui_->SBDiretorio, &QToolButton::clicked, this, &TFormConfiguracoes::SBDiretorioClick);
}

TFormConfiguracoes::~TFormConfiguracoes() = default;

void TFormConfiguracoes::SetCaminho(const QString& path) {
  ui_->EdCaminho->setText(kPathShownInCapitals ? path.toUpper() : path);
}

void TFormConfiguracoes::Fill(const settings::TStatus& status) {
  ui_->CBInicializa->setChecked(status.RunAtStartup);
  ui_->cbAutoExecutar->setChecked(status.AutoStart);
  SetCaminho(QString::fromStdString(status.Path));
  ui_->cbPorta->setCurrentText(QString::fromStdString(status.COM));
  ui_->cbGerarLog->setChecked(status.ArqLog);
  if (status.ExeMode == 1) ui_->rbRelogio->setChecked(true);
  else ui_->rbJanela->setChecked(true);
}

void TFormConfiguracoes::CopyTo(settings::TStatus& status) const {
  status.RunAtStartup = ui_->CBInicializa->isChecked();
  status.AutoStart = ui_->cbAutoExecutar->isChecked();
  status.ArqLog = ui_->cbGerarLog->isChecked();
  status.Path = ui_->EdCaminho->text().toStdString();
  status.COM = ui_->cbPorta->currentText().toStdString();
  status.ExeMode = ui_->rbRelogio->isChecked() ? 1 : 2;
}

void TFormConfiguracoes::SBDiretorioClick() {
  if (auto folder = shell::BrowseFolder(this, QString::fromUtf8(kFolderBrowserTitle))) SetCaminho(*folder);
}

}  // namespace kelunord::ui
