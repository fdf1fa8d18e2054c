#pragma once
// TFormAutoTeste: the printer test. Each showing runs the test: waiting panel,
// the driver queries, then the results panel or the failure panel.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "driver/UnitDeclaracoes.h"
#include "ui/dialog_form.h"

class QGroupBox;

namespace Ui {
class TFormAutoTeste;
}

namespace kelunord::ui {

class TFormAutoTeste : public TDialogForm {
  Q_OBJECT
 public:
  using IniWriter = std::function<void(const std::string& section, const std::string& key, const std::string& value)>;

  TFormAutoTeste(const driver::DriverApi& api, IniWriter writeIni, QWidget* parent = nullptr);
  ~TFormAutoTeste() override;

  enum class Panel { Aguarde, Erro, Informacoes };
  // The panel in front.
  Panel FrontPanel() const;

 public slots:
  void FormActivate();
  void RunPrinterTest();
  void Button1Click();
  void Button2Click();
  void BtnOKClick();

 protected:
  void showEvent(QShowEvent* event) override;

 public:
  void done(int result) override;  // FormClose: every close passes here

 private:
  // Returns for code 1; otherwise shows the code's message, if it has one,
  // and aborts the test run.
  void CheckDriverResult(int32_t code);
  void BringToFront(QGroupBox* panel);
  // A run whose failure path itself failed shows that failure's text.
  void RunGuarded();
  void RestoreRetorno();

  std::unique_ptr<Ui::TFormAutoTeste> ui_;
  const driver::DriverApi& api_;
  IniWriter writeIni_;
  bool activationPending_ = false;
};

}  // namespace kelunord::ui
