#pragma once
// What the windows hand to the system: message boxes, the folder browser and
// the shell's "open". Texts given as UTF-8 are the program's own; texts that
// come from settings or from the operator are already in the ANSI code page
// (see ansi_text.h).
#include <windows.h>

#include <optional>
#include <string>

namespace kelunord::winui {

inline constexpr const char* kAppTitle = "Kelunord MONITOR";

enum class BoxIcon { Error, Information };

// A message box with one OK button, of the kind given.
void ShowMessage(HWND owner, BoxIcon icon, const std::string& caption, const std::string& text);
// The error kind: caption "Error", one OK button.
void ShowError(HWND owner, const std::string& text);
// The information kind with "Yes" and "No": true for Yes.
bool AskYesNo(HWND owner, const std::string& text);
// The default box for a failure that leaves a handler: its own text under the
// program's title.
void ShowFailure(HWND owner, const std::string& text);

// The shell's folder browser, rooted at the desktop, file-system folders only,
// nothing preselected; the chosen folder, or nothing when cancelled.
std::optional<std::string> BrowseFolder(HWND owner, const std::string& title);

// Opens a web address, a "mailto:" address or a file with the system's
// handler for it; the outcome is not examined.
void OpenWithShell(HWND owner, const std::string& target);

}  // namespace kelunord::winui
