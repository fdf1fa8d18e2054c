#pragma once
// The help and the shell's "open" as the main flow asks for them.
#include <windows.h>

#include <string>

#include "operator/main_view.h"

namespace kelunord::winui {

// HTML Help for the maker's help file where it exists (a topic, the index at
// a keyword); otherwise our help pages in the browser, or a message that says
// where the help was looked for.
class WinHelp : public op::HelpView {
 public:
  void SetOwner(HWND owner) { owner_ = owner; }
  void ShowTopic(const std::string& topic) override;
  void ShowKeyword(const std::string& keyword) override;

 private:
  HWND owner_ = nullptr;
};

class WinShell : public op::ShellView {
 public:
  void SetOwner(HWND owner) { owner_ = owner; }
  void Open(const std::string& target) override;

 private:
  HWND owner_ = nullptr;
};

}  // namespace kelunord::winui
