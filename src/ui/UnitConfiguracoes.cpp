#include "ui/UnitConfiguracoes.h"

#include <filesystem>
#include <system_error>

#include "platform/paths.h"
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

// Where the program's path lies on this host; the browser would start in the
// working directory at a folder that is not there, so the nearest one that is.
QString StartFolder(const std::string& programPath) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::absolute(platform::ToHostPath(programPath), ec).lexically_normal();
  while (!ec && !std::filesystem::is_directory(dir, ec) && dir.has_relative_path()) {
    ec.clear();
    dir = dir.parent_path();
  }
  return QString::fromStdString(dir.string());
}

}  // namespace

TFormConfiguracoes::TFormConfiguracoes(QWidget* parent)
    : TDialogForm(true, parent), ui_(std::make_unique<Ui::TFormConfiguracoes>()) {
  ui_->setupUi(this);
  FixSize();
  UseButtonHighlightBackground(this);
  connect(ui_->SBDiretorio, &QToolButton::clicked, this, &TFormConfiguracoes::SBDiretorioClick);
}

TFormConfiguracoes::~TFormConfiguracoes() = default;

void TFormConfiguracoes::SetCaminho(const std::string& path) {
  const QString text = QString::fromStdString(path);
  // On Windows c:\spool becomes C:\SPOOL in the field, and Read returns that upper-case text
  // rather than the path given here.
  ui_->EdCaminho->setText(kPathShownInCapitals ? text.toUpper() : text);
}

void TFormConfiguracoes::Fill(const op::SettingsControls& c) {
  ui_->CBInicializa->setChecked(c.CBInicializa);
  ui_->cbAutoExecutar->setChecked(c.cbAutoExecutar);
  SetCaminho(c.EdCaminho);
  // If the box is not editable, a text that matches no entry leaves the current selection
  // unchanged.
  ui_->cbPorta->setCurrentText(QString::fromStdString(c.cbPorta));
  ui_->cbGerarLog->setChecked(c.cbGerarLog);
  if (c.rbRelogio) ui_->rbRelogio->setChecked(true);
  else ui_->rbJanela->setChecked(true);
}

op::SettingsControls TFormConfiguracoes::Read() const {
  // Values are matched by position, so this order must follow the members of op::SettingsControls.
  // Four of them are flags, and swapping two would still compile.
  return {ui_->CBInicializa->isChecked(),      ui_->cbAutoExecutar->isChecked(),
          ui_->cbGerarLog->isChecked(),        ui_->EdCaminho->text().toStdString(),
          ui_->cbPorta->currentText().toStdString(), ui_->rbRelogio->isChecked()};
}

bool TFormConfiguracoes::ShowModal() { return exec() == QDialog::Accepted; }

std::optional<std::string> TFormConfiguracoes::PickFolder(const std::string& title, const std::string& startAt) {
  if (auto folder = shell::BrowseFolder(this, QString::fromStdString(title), StartFolder(startAt)))
    return folder->toStdString();
  return std::nullopt;
}

void TFormConfiguracoes::SBDiretorioClick() { op::SBDiretorioClick(*this); }

}  // namespace kelunord::ui
