#pragma once
// TFormPrincipal on Windows: the main window with its artwork, the tray icon
// and its menu, the shortcut keys F1 to F8, and the polling timer.
#include <windows.h>

#include <memory>
#include <string>

#include "bridge/UnitComandos.h"
#include "bridge/run_control.h"
#include "driver/UnitDeclaracoes.h"
#include "settings/TStatus.h"
#include "winui/UnitAbout.h"
#include "winui/UnitConfiguracoes.h"
#include "winui/UnitInformacoes.h"
#include "winui/tray_icon.h"

namespace kelunord::winui {

inline constexpr const char* kSiteKelunord = "https://www.kelunord.example";
inline constexpr const char* kHelpFile = ".\\ZAROVI32.chm";
inline constexpr const char* kHelpTopic = "UTIL_DRIVER_REMOTO";

// TimerSearchFile: a window timer of the main window.
class WinPollTimer : public bridge::PollTimer {
 public:
  void Attach(HWND window) { window_ = window; }
  void SetEnabled(bool enabled) override;
  bool Enabled() const override { return enabled_; }
  static constexpr UINT_PTR kId = 1;

 private:
  HWND window_ = nullptr;
  bool enabled_ = false;
};

class TFormPrincipal {
 public:
  TFormPrincipal(const driver::DriverApi& api, bool fileWake);
  ~TFormPrincipal();
  TFormPrincipal(const TFormPrincipal&) = delete;
  TFormPrincipal& operator=(const TFormPrincipal&) = delete;

  // The start-up sequence; a failure is shown and the window shown with it.
  void FormCreate();
  HWND Handle() const { return hwnd_; }
  // The shortcut keys, while a key message is meant for the main window.
  bool TranslateShortcut(MSG& msg);

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR ref);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  void CreateChildren();
  void ComposeBackdrop();
  void DrawChild(const DRAWITEMSTRUCT& item);
  void SetHover(int labelId);
  void Command(int id);
  void TrayCallback(LPARAM mouse);
  bool Guarded(void (TFormPrincipal::*handler)());

  void CreateSequence();
  void AddTrayIcon();
  void ShowRunLook(bool running);
  void ImgSTARTClick();
  void ImgSTOPClick();
  void LbConfiguracoesClick();
  void LbTestarImpressoraClick();
  void LbAjudaClick();
  void LbSobreClick();
  void Hep1Click();
  void LbSairClick();
  void LbSiteKelunordClick();
  void TimerSearchFileTimer();
  void ShowFromTray();
  void FormClose();
  void RunPrinterTest();
  bool HidesOnMinimize() const { return status_.ExeMode == 1; }

  const driver::DriverApi& api_;
  settings::TStatus status_;
  bridge::CommandBridge bridge_;
  WinPollTimer timer_;
  bridge::RunControl control_;
  HWND hwnd_ = nullptr;
  HACCEL shortcuts_ = nullptr;
  HMENU popupMenu_ = nullptr;
  HBITMAP menuExitImage_ = nullptr;
  HBITMAP backdrop_ = nullptr;
  HBITMAP startImage_ = nullptr;
  HBITMAP stopImage_ = nullptr;
  UINT taskbarCreated_ = 0;
  int hovered_ = 0;  // the link label lit up, 0 for none
  bool showMainForm_ = true;
  std::unique_ptr<TTrayIcon> tray_;
  TFormConfiguracoes configuracoes_;
  TFormAutoTeste autoTeste_;
  TFromAbout about_;
  TFormSmartHelp smartHelp_;
};

}  // namespace kelunord::winui
