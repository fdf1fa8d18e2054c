/*
 * Declares two modal dialogs that are opened through op::ModalDialog::ShowModal, each run over the
 * owner window that SetOwner stored beforehand.
 */
#pragma once
// TFromAbout, the about box, and TFormSmartHelp, the shortcut list.
#include <windows.h>

#include "operator/main_view.h"
#include "winui/dialog_window.h"

namespace kelunord::winui {

class TFromAbout : public DialogWindow, public op::ModalDialog {
 public:
  TFromAbout();
  ~TFromAbout() override;
  void SetOwner(HWND owner) { owner_ = owner; }
  // Comes back only when the dialog has ended; the result of Run is dropped, as the box leaves the
  // caller nothing to decide.
  void ShowModal() override { Run(owner_); }

 protected:
  void OnInit() override;
  bool OnCommand(int id, int code) override;
  bool TextColour(int id, COLORREF& colour) const override;
  HBRUSH ControlBrush(int id) const override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override;

 private:
  void lblSiteClick();
  void lblEmailClick();
  HWND owner_ = nullptr;
  // Owned by this object from constructor to destructor.
  HBRUSH bannerBrush_;
};

class TFormSmartHelp : public DialogWindow, public op::ModalDialog {
 public:
  TFormSmartHelp();
  void SetOwner(HWND owner) { owner_ = owner; }
  void ShowModal() override { Run(owner_); }

 protected:
  void OnInit() override;
  bool OnCommand(int id, int code) override;

 private:
  HWND owner_ = nullptr;
};

}  // namespace kelunord::winui
