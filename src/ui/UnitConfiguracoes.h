#pragma once
// TFormConfiguracoes: the settings dialog. It only holds the controls and the
// folder browser; the main window's settings flow fills it and applies it.
#include <memory>

#include "ui/dialog_form.h"

#include "settings/TStatus.h"

namespace Ui {
class TFormConfiguracoes;
}

namespace kelunord::ui {

inline constexpr const char* kFolderBrowserTitle = "Selecione o Diretório";

class TFormConfiguracoes : public TDialogForm {
  Q_OBJECT
 public:
  explicit TFormConfiguracoes(QWidget* parent = nullptr);
  ~TFormConfiguracoes() override;

  // Every control from the settings record.
  void Fill(const settings::TStatus& status);
  // The controls back into the settings record.
  void CopyTo(settings::TStatus& status) const;

  // The watch directory as the field shows it. On Windows the field shows
  // capitals; elsewhere names are case-sensitive and the path keeps its case.
  void SetCaminho(const QString& path);

 public slots:
  void SBDiretorioClick();

 private:
  std::unique_ptr<Ui::TFormConfiguracoes> ui_;
};

}  // namespace kelunord::ui
