#pragma once
// TFormConfiguracoes: the settings dialog, the settings flow's view. It holds
// the controls and the folder browser; the flow fills it, shows it and applies
// what it read back.
#include <windows.h>

#include <optional>
#include <string>

#include "operator/settings_view.h"
#include "winui/dialog_window.h"

namespace kelunord::winui {

class TFormConfiguracoes : public DialogWindow, public op::SettingsView {
 public:
  TFormConfiguracoes();
  void SetOwner(HWND owner) { owner_ = owner; }

  // op::SettingsView. Texts are in the ANSI code page, as the settings record
  // holds them; the watch-directory field shows and reads back capitals.
  void Fill(const op::SettingsControls& controls) override { values_ = controls; }
  op::SettingsControls Read() const override { return values_; }
  bool ShowModal() override { return Run(owner_) == IDOK; }
  void SetCaminho(const std::string& path) override;
  std::optional<std::string> PickFolder(const std::string& title, const std::string& startAt) override;

 protected:
  void OnInit() override;
  bool OnCommand(int id, int code) override;
  HBRUSH DialogBrush() const override;
  bool HasCancelButton() const override { return true; }

 private:
  void ReadBack();
  HWND owner_ = nullptr;
  op::SettingsControls values_;
};

}  // namespace kelunord::winui
