// The console twin kelunord-monitor.com in a command prompt's console, read
// back from the console's screen: its own texts and the registry's accented
// values (Windows-1252) on one line read right in a Portuguese console (code
// page 850), and a pipe gets the same lines in UTF-8. Needs a display: Wine
// gives a console a screen only there.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "child_process.h"
#include "platform/dir_lock.h"
#include "platform/paths.h"
#include "raw_registry.h"
#include "temp_dir.h"

namespace kelunord::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsPath = "Software\\Kelunord\\VuvAvirer";

// A command prompt's console, held open by a waiting cmd.exe, which this
// process attaches to.
class PromptConsole {
 public:
  PromptConsole() {
    STARTUPINFOW start{};
    start.cb = sizeof start;
    std::wstring command = L"cmd.exe /k";
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr, &start,
                        &prompt_))
      return;
    FreeConsole();
    attached_ = WaitUntil([&] { return AttachConsole(prompt_.dwProcessId) != FALSE; });
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    screen_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, 0, nullptr);
  }
  ~PromptConsole() {
    if (screen_ != INVALID_HANDLE_VALUE) CloseHandle(screen_);
    if (attached_) FreeConsole();
    if (prompt_.hProcess) {
      TerminateProcess(prompt_.hProcess, 0);
      CloseHandle(prompt_.hProcess);
      CloseHandle(prompt_.hThread);
    }
  }
  bool Ready() const { return attached_ && screen_ != INVALID_HANDLE_VALUE; }

  // Runs a program with this console as its output; its exit code.
  DWORD Run(const fs::path& exe, const std::wstring& args) {
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = start.hStdError = screen_;
    PROCESS_INFORMATION child{};
    std::wstring command = L"\"" + exe.wstring() + L"\" " + args;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child))
      return static_cast<DWORD>(-1);
    WaitForSingleObject(child.hProcess, 60000);
    DWORD code = static_cast<DWORD>(-1);
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return code;
  }

  // The screen buffer's text, row after row at the full width: a line the
  // console wrapped reads on unbroken.
  std::wstring Screen() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen_, &info)) return {};
    std::wstring text(static_cast<size_t>(info.dwSize.X) * static_cast<size_t>(info.dwSize.Y), L' ');
    DWORD got = 0;
    ReadConsoleOutputCharacterW(screen_, text.data(), static_cast<DWORD>(text.size()), COORD{0, 0}, &got);
    text.resize(got);
    return text;
  }

 private:
  PROCESS_INFORMATION prompt_{};
  bool attached_ = false;
  HANDLE screen_ = INVALID_HANDLE_VALUE;
};

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST(ConsoleTwin, AccentsReadRightInAPortugueseConsoleAndAsUtf8InAPipe) {
  const std::string ansiDir = "C:\\INTEGRA\xC7\xC3O-console";  // as the registry holds it
  const std::wstring wideDir = L"C:\\INTEGRA\u00C7\u00C3O-console";
  const std::string utf8Dir = "C:\\INTEGRAÇÃO-console";
  const bool created = CreateDirectoryA(ansiDir.c_str(), nullptr) != FALSE;
  const auto pathBefore = ReadRaw(kSettingsPath, "Path");
  // The refused monitor leaves the driver INI keys to the one serving: put back as found.
  const fs::path ini = platform::SystemDirectory() + "\\zarovi32.ini";
  const std::optional<std::string> iniBefore = fs::exists(ini) ? std::optional<std::string>(ReadFile(ini)) : std::nullopt;
  ASSERT_TRUE(WriteRaw(kSettingsPath, "Path", REG_SZ, SzBytes(ansiDir)));
  const fs::path monitor = platform::ExecutableDir() / "kelunord-monitor.com";
  {
    // Another monitor serves the directory: the console twin says so and ends.
    platform::DirectoryLock other(ansiDir);
    {
      PromptConsole console;
      ASSERT_TRUE(console.Ready());
      SetConsoleOutputCP(850);
      EXPECT_EQ(console.Run(monitor, L"--headless"), 1u);
      const std::wstring shown = console.Screen();
      std::string screen(shown.size() * 3, '\0');  // for a failure's message
      screen.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, shown.data(), static_cast<int>(shown.size()),
                                                             screen.data(), static_cast<int>(screen.size()), nullptr,
                                                             nullptr)));
      screen.erase(screen.find_last_not_of(' ') + 1);
      SCOPED_TRACE(screen);
      auto on = [&](const std::wstring& text) { return shown.find(text) != std::wstring::npos; };
      EXPECT_TRUE(on(L"Kelunord MONITOR: watch directory " + wideDir + L" (" + wideDir + L")"));
      EXPECT_TRUE(on(L"Outro Kelunord MONITOR j\u00E1 atende o diret\u00F3rio \"" + wideDir + L"\""));
      EXPECT_EQ(console.Run(monitor, L"--settings"), 0u);
      EXPECT_NE(console.Screen().find(L"Path=" + wideDir + L" "), std::wstring::npos);
    }
    std::string out, err;
    EXPECT_EQ(RunProgram(monitor, {"--headless"}, &out, &err), 1);
    EXPECT_NE(WithoutCarriageReturns(out).find("Kelunord MONITOR: watch directory " + utf8Dir + " (" + utf8Dir + ")\n"),
              std::string::npos)
        << out;
    EXPECT_NE(WithoutCarriageReturns(err).find("Outro Kelunord MONITOR já atende o diretório \"" + utf8Dir + "\"\n"),
              std::string::npos)
        << err;
  }
  if (iniBefore) WriteFile(ini, *iniBefore);
  else fs::remove(ini);
  if (pathBefore) WriteRaw(kSettingsPath, "Path", pathBefore->type, pathBefore->bytes);
  else DeleteRaw(kSettingsPath, "Path");
  DeleteFileA((ansiDir + "\\KelunordMonitor.lock").c_str());
  if (created) RemoveDirectoryA(ansiDir.c_str());
}

}  // namespace
}  // namespace kelunord::testing
