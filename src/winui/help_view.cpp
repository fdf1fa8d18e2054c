#include "winui/help_view.h"

#include <htmlhelp.h>

#include "operator/help_choice.h"
#include "operator/message_view.h"
#include "operator/texts.h"
#include "platform/paths.h"
#include "winui/ansi_text.h"
#include "winui/win_shell.h"

namespace kelunord::winui {
namespace {

// The help file as the program names it (".\ZAROVI32.chm"): a name with a
// directory part is taken against the current directory.
std::string HelpFile() {
  char full[MAX_PATH] = {};
  return GetFullPathNameA(op::kHelpFile, MAX_PATH, full, nullptr) ? full : op::kHelpFile;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// HTML Help's entry, from the system's hhctrl.ocx, loaded when first asked for.
using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
HtmlHelpFn HtmlHelpEntry() {
  static HtmlHelpFn entry = [] {
    HMODULE module = LoadLibraryA("hhctrl.ocx");
    return module ? reinterpret_cast<HtmlHelpFn>(reinterpret_cast<void*>(GetProcAddress(module, "HtmlHelpA")))
                  : nullptr;
  }();
  return entry;
}

}  // namespace

void WinHelp::ShowTopic(const std::string& topic) {
  const std::string file = HelpFile();
  if (Exists(file)) {
    const std::string request = op::HelpTopicRequest(file, topic);
    if (HtmlHelpFn htmlHelp = HtmlHelpEntry()) htmlHelp(owner_, request.c_str(), HH_DISPLAY_TOPIC, 0);
    return;
  }
  const op::HelpChoice choice = op::ChooseHelp(file, topic, op::HelpPageDirs(platform::ExecutableDir()));
  if (choice.kind == op::HelpChoice::Kind::NotFound) {
    ShowMessageBox(owner_, op::HelpNotFoundMessage(choice));
    return;
  }
  OpenWithShell(owner_, choice.path.string());
}

// Only HTML Help has an index; with our pages the topic's page is shown.
void WinHelp::ShowKeyword(const std::string& keyword) {
  const std::string file = HelpFile();
  if (!Exists(file)) return;
  const std::string ansiKeyword = Ansi(keyword);
  if (HtmlHelpFn htmlHelp = HtmlHelpEntry())
    htmlHelp(owner_, file.c_str(), HH_DISPLAY_INDEX, reinterpret_cast<DWORD_PTR>(ansiKeyword.c_str()));
}

void WinShell::Open(const std::string& target) { OpenWithShell(owner_, target); }

}  // namespace kelunord::winui
