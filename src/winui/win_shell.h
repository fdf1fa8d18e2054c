#pragma once
// What the windows hand to the system: message boxes, the folder browser and
// the shell's "open". Texts given as UTF-8 are the program's own; texts that
// come from settings or from the operator are already in the ANSI code page
// (see ansi_text.h).
#include <windows.h>

#include <optional>
#include <string>

#include "operator/message_view.h"

namespace kelunord::winui {

// A message box of the operator flows (MessageBoxA), owned by owner: its
// kind's icon, OK or Yes and No; closing a Yes/No box answers No.
op::MessageAnswer ShowMessageBox(HWND owner, const op::Message& message);

// The shell's folder browser, rooted at the desktop, file-system folders only,
// nothing preselected; the chosen folder, or nothing when cancelled.
std::optional<std::string> BrowseFolder(HWND owner, const std::string& title);

// Opens a web address, a "mailto:" address or a file with the system's
// handler for it; the outcome is not examined.
void OpenWithShell(HWND owner, const std::string& target);

}  // namespace kelunord::winui
