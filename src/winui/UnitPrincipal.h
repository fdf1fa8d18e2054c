#pragma once
// TFormPrincipal on Windows: the main window with its artwork, the tray icon
// and its menu, the shortcut keys F1 to F8, and the polling timer. It is the
// main flow's view; the flow (operator/main_flow.h) decides what happens, on
// the dependencies the window is given.
#include <windows.h>

#include <memory>

#include "operator/double_click.h"
#include "operator/main_flow.h"
#include "winui/UnitAbout.h"
#include "winui/UnitConfiguracoes.h"
#include "winui/UnitInformacoes.h"
#include "winui/help_view.h"
#include "winui/principal_deps.h"
#include "winui/principal_menus.h"
#include "winui/principal_wakes.h"
#include "winui/tray_icon.h"

namespace kelunord::winui {

class TFormPrincipal : public op::MainView {
 public:
  explicit TFormPrincipal(PrincipalDeps deps);
  ~TFormPrincipal() override;
  TFormPrincipal(const TFormPrincipal&) = delete;
  TFormPrincipal& operator=(const TFormPrincipal&) = delete;

  // The start-up sequence (the flow's FormCreate), then the wakes.
  void FormCreate();
  HWND Handle() const { return hwnd_; }
  // The shortcut keys, while a key message is meant for the main window.
  bool TranslateShortcut(MSG& msg) { return menus_.TranslateShortcut(hwnd_, msg); }
  bool Running() const { return flow_->Running(); }

  // op::MainView
  op::MessageAnswer ShowMessage(const op::Message& message) override;
  void ShowRunLook(op::RunLook look) override;
  void CentreWindow() override;
  void ShowWindow() override;
  void RestoreWindow() override;
  void HideWindow() override;
  void CloseWindow() override;
  void EndApplication() override {}
  void ModalToFront() override;

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR ref);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  void CreateChildren();
  void ComposeBackdrop();
  void DrawChild(const DRAWITEMSTRUCT& item);
  void SetHover(int labelId);
  void Command(int id);

  HWND hwnd_ = nullptr;
  WinPollTimer timer_;
  PrincipalMenus menus_;
  HBITMAP backdrop_ = nullptr;
  HBITMAP startImage_ = nullptr;
  HBITMAP stopImage_ = nullptr;
  UINT taskbarCreated_ = 0;
  op::DoubleClickAsOne presses_;
  int hovered_ = 0;  // the link label lit up, 0 for none
  std::unique_ptr<TTrayIcon> tray_;
  WinHelp help_;
  WinShell shell_;
  TFormConfiguracoes configuracoes_;
  TFormAutoTeste autoTeste_;
  TFromAbout about_;
  TFormSmartHelp smartHelp_;
  std::unique_ptr<op::MainFlow> flow_;
  bool fileWakeWanted_;
  JobWakes wakes_;  // last: its thread ends before what it waits on goes
};

}  // namespace kelunord::winui
