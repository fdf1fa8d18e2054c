#pragma once
// TFromAbout, the about box, and TFormSmartHelp, the shortcut list.
#include "winui/modal_dialog.h"

namespace kelunord::winui {

class TFromAbout : public ModalDialog {
 public:
  TFromAbout();
  ~TFromAbout() override;

 protected:
  void OnInit() override;
  bool OnCommand(int id, int code) override;
  bool TextColour(int id, COLORREF& colour) const override;
  HBRUSH ControlBrush(int id) const override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override;

 private:
  void lblSiteClick();
  void lblEmailClick();
  HBRUSH bannerBrush_;
};

class TFormSmartHelp : public ModalDialog {
 public:
  TFormSmartHelp();

 protected:
  void OnInit() override;
  bool OnCommand(int id, int code) override;
};

}  // namespace kelunord::winui
