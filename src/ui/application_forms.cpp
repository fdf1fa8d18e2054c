#include "ui/application_forms.h"

#include "ui/UnitAbout.h"
#include "ui/UnitConfiguracoes.h"
#include "ui/UnitInformacoes.h"
#include "ui/UnitPrincipal.h"
#include "ui/UnitSmartHelp.h"

namespace kelunord::ui {

// All five exist before the main window's start-up runs: a message shown
// during start-up runs the loop, and the tray menu can then already ask for
// the other windows.
ApplicationForms::ApplicationForms(PrincipalDeps deps) {
  const driver::DriverApi& api = *deps.api;
  auto writeIni = deps.ini.write;
  principal_ = std::make_unique<TFormPrincipal>(std::move(deps));
  autoTeste_ = std::make_unique<TFormAutoTeste>(api, std::move(writeIni));
  about_ = std::make_unique<TFromAbout>();
  configuracoes_ = std::make_unique<TFormConfiguracoes>();
  smartHelp_ = std::make_unique<TFormSmartHelp>();
  principal_->AttachForms(autoTeste_.get(), about_.get(), configuracoes_.get(), smartHelp_.get());
}

ApplicationForms::~ApplicationForms() { principal_.reset(); }

}  // namespace kelunord::ui
