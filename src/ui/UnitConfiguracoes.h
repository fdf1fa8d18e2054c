#pragma once
// TFormConfiguracoes: the settings dialog, the Qt view of the settings flow
// (operator/settings_view.h). It only holds the controls and the folder
// browser; the main flow fills it and applies it.
#include <memory>

#include "operator/settings_view.h"
#include "operator/texts.h"
#include "settings/TStatus.h"
#include "ui/dialog_form.h"

namespace Ui {
class TFormConfiguracoes;
}

namespace kelunord::ui {

using op::kFolderBrowserTitle;

class TFormConfiguracoes : public TDialogForm, public op::SettingsView {
  Q_OBJECT
 public:
  explicit TFormConfiguracoes(QWidget* parent = nullptr);
  ~TFormConfiguracoes() override;

  void Fill(const op::SettingsControls& controls) override;
  op::SettingsControls Read() const override;
  bool ShowModal() override;
  // The watch directory as the field shows it. On Windows the field shows
  // capitals; elsewhere names are case-sensitive and the path keeps its case.
  void SetCaminho(const std::string& path) override;
  std::optional<std::string> PickFolder(const std::string& title, const std::string& startAt) override;

  // Every control from the settings record.
  void Fill(const settings::TStatus& status) { Fill(op::ControlsFrom(status)); }

 public slots:
  void SBDiretorioClick();

 private:
  std::unique_ptr<Ui::TFormConfiguracoes> ui_;
};

}  // namespace kelunord::ui
