#pragma once
// The program's five windows, created once, the main window first, and
// reused for the whole run.
#include <memory>

#include "ui/principal_deps.h"

namespace kelunord::ui {

class TFormPrincipal;
class TFormAutoTeste;
class TFromAbout;
class TFormConfiguracoes;
class TFormSmartHelp;

class ApplicationForms {
 public:
  explicit ApplicationForms(PrincipalDeps deps);
  ~ApplicationForms();
  ApplicationForms(const ApplicationForms&) = delete;
  ApplicationForms& operator=(const ApplicationForms&) = delete;

  TFormPrincipal& FormPrincipal() { return *principal_; }
  TFormAutoTeste& FormAutoTeste() { return *autoTeste_; }
  TFromAbout& FromAbout() { return *about_; }
  TFormConfiguracoes& FormConfiguracoes() { return *configuracoes_; }
  TFormSmartHelp& FormSmartHelp() { return *smartHelp_; }

 private:
  // The main window goes first: the others must not outlive its references.
  std::unique_ptr<TFormAutoTeste> autoTeste_;
  std::unique_ptr<TFromAbout> about_;
  std::unique_ptr<TFormConfiguracoes> configuracoes_;
  std::unique_ptr<TFormSmartHelp> smartHelp_;
  std::unique_ptr<TFormPrincipal> principal_;
};

}  // namespace kelunord::ui
