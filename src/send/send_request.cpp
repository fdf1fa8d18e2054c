#include "send/send_request.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/case_insensitive.h"
#include "platform/dir_watch.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/publish.h"
#include "settings/settings_store.h"

namespace kelunord::send {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kCurrentFile = "Zarovi32.cmd";
constexpr const char* kLegacyFile = "Rerivu.cmd";
constexpr const char* kStatusFile = "Status.txt";
constexpr const char* kReturnFile = "Retorno.txt";  // also the legacy retorno.txt: names match without case
constexpr const char* kLegacyReturnTmp = "retorno.tmp";

bool ParseTimeout(const std::string& text, int& ms) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, ms);
  return ec == std::errc() && p == end && ms > 0;
}

bool ExistsCaseless(const fs::path& dir, const char* name) {
  std::error_code ec;
  return fs::exists(platform::ResolveCaseless(dir / name), ec);
}

std::string ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits for a condition on the directory: woken by the directory watch where
// there is one, and looking again every few milliseconds where events do not
// come (network shares) or are not watched (removals).
class DirectoryWaiter {
 public:
  explicit DirectoryWaiter(const fs::path& dir) {
    try {
      watch_ = std::make_unique<platform::DirectoryWatch>();
      if (watch_->Watch(dir) != platform::DirectoryWatch::Arm::Armed) watch_.reset();
    } catch (const std::exception&) {
      watch_.reset();
    }
  }

  template <typename Pred>
  bool Until(Clock::time_point deadline, Pred done) {
    for (;;) {
      if (done()) return true;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return done();
      int slice = static_cast<int>(std::min<int64_t>(left, watch_ ? 20 : 2));
      if (!watch_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(slice));
      } else if (watch_->WaitFor(slice)) {
        watch_->Take();
      }
    }
  }

 private:
  std::unique_ptr<platform::DirectoryWatch> watch_;
};

// Removes every entry that matches one of the names without regard to case.
void RemoveStale(const fs::path& dir, std::initializer_list<const char*> names) {
  std::vector<fs::path> stale;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string n = entry.path().filename().string();
    for (const char* name : names)
      if (platform::EqualsIgnoringAsciiCase(n, name)) stale.push_back(entry.path());
  }
  for (const fs::path& p : stale) {
    std::error_code ec;
    if (!fs::remove(p, ec) && ec) throw std::runtime_error("cannot remove the old reply " + p.string());
  }
}

std::string WithoutLineEnd(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// CR LF line ends become this terminal's "\n"; the bytes stay as they are.
std::string AsTerminalLines(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

}  // namespace

SendOptions ParseSendOptions(int argc, char** argv) {
  SendOptions o;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a.rfind("--", 0) != 0 && a != "-h") break;  // NUMBER
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--legacy") {
      o.legacy = true;
    } else if (a == "--dir" && i + 1 < argc) {
      o.dir = argv[++i];
    } else if (a.rfind("--dir=", 0) == 0) {
      o.dir = a.substr(6);
    } else if ((a == "--timeout" && i + 1 < argc) || a.rfind("--timeout=", 0) == 0) {
      std::string v = a == "--timeout" ? argv[++i] : a.substr(10);
      if (!ParseTimeout(v, o.timeoutMs)) o.error = "--timeout needs a number of milliseconds above 0: " + v;
    } else {
      o.error = "unknown option: " + a;
    }
  }
  if (i < argc) o.number = argv[i++];
  for (; i < argc; ++i) o.params.push_back(argv[i]);
  if (o.error.empty() && !o.help && o.number.empty()) o.error = "no command number";
  if (o.error.empty() && o.params.size() > 15) o.error = "at most 15 parameters";
  return o;
}

std::string SendUsageText() {
  return "Usage: kelunord-send [--dir DIR] [--legacy] [--timeout MS] NUMBER [PARAM ...]\n"
         "\n"
         "Sends one request to Kelunord MONITOR: removes the old replies, writes\n"
         "NUMBER|PARAM|...| under a temporary name and renames it to Zarovi32.cmd\n"
         "(with --legacy: Rerivu.cmd, after two framing characters), waits for\n"
         "Status.txt and prints its line, then the return file (Retorno.txt,\n"
         "or retorno.txt for --legacy).\n"
         "\n"
         "  --dir DIR      the watch directory (default: the Path setting), as the\n"
         "                 monitor writes it (C:\\pdv) or a path of this machine\n"
         "  --legacy       a request in the older numbering\n"
         "  --timeout MS   how long to wait for the reply (default 10000); a request\n"
         "                 still waiting then is taken back unserved\n"
         "\n"
         "Exit status: 0 the reply reports success, 1 it reports a failure\n"
         "(0,0,0 / 006016000, or a first status value other than 6), 2 no reply\n"
         "in time, 3 the request could not be sent.\n";
}

std::string RequestText(const SendOptions& options) {
  std::string text = options.legacy ? std::string(kLegacyFraming) : std::string();
  auto add = [&](const std::string& field) {
    if (field.find_first_of("|\x1A") != std::string::npos)
      throw std::invalid_argument("a field cannot hold \"|\" or Ctrl-Z: " + field);
    text += field;
    text += '|';
  };
  add(options.number);
  for (const std::string& p : options.params) add(p);
  return text;
}

bool IsSuccessReply(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line == "0,0,0" || line == "006016000") return false;
  // Current replies separate the values with ","; legacy ones are groups of three digits.
  std::string_view first = line.find(',') != std::string_view::npos ? line.substr(0, line.find(','))
                                                                      : line.substr(0, std::min<size_t>(3, line.size()));
  int value = 0;
  auto [p, ec] = std::from_chars(first.data(), first.data() + first.size(), value);
  return ec == std::errc() && p == first.data() + first.size() && value == 6;
}

int RunSend(const SendOptions& options, std::ostream& out, std::ostream& err) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMs);
  fs::path dir;
  std::string request;
  try {
    request = RequestText(options);
    if (!options.dir.empty()) {
      dir = platform::ToHostPath(options.dir);
    } else {
      settings::TStatus status;
      bool logEnabled = false;
      settings::LoadSettings(status, logEnabled);
      dir = platform::ToHostPath(status.Path);
    }
  } catch (const std::exception& e) {
    err << "kelunord-send: " << e.what() << "\n";
    return kExitError;
  }
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    err << "kelunord-send: no watch directory " << dir.string() << "\n";
    return kExitError;
  }

  const char* commandName = options.legacy ? kLegacyFile : kCurrentFile;
  const fs::path command = dir / commandName;
  DirectoryWaiter waiter(dir);
  try {
    // One request at a time: an earlier one that still waits is never replaced.
    for (;;) {
      if (!waiter.Until(deadline, [&] { return !ExistsCaseless(dir, commandName); })) {
        err << "kelunord-send: " << commandName << " of another request still waits in " << dir.string() << "\n";
        return kExitTimeout;
      }
      if (options.legacy)
        RemoveStale(dir, {kStatusFile, kReturnFile, kLegacyReturnTmp});
      else
        RemoveStale(dir, {kStatusFile, kReturnFile});
      if (platform::PublishFile(command, request)) break;
    }
  } catch (const std::exception& e) {
    err << "kelunord-send: " << e.what() << "\n";
    return kExitError;
  }

  if (!waiter.Until(deadline, [&] { return ExistsCaseless(dir, kStatusFile); })) {
    // Taken back before the monitor deletes it, the request is never executed:
    // the monitor runs only requests whose file it could delete itself.
    if (fs::remove(command, ec)) {
      err << "kelunord-send: no reply within " << options.timeoutMs
          << " ms; the request was taken back unserved (is the monitor running?)\n";
    } else {
      err << "kelunord-send: the monitor took the request, but no reply came within " << options.timeoutMs
          << " ms\n";
    }
    return kExitTimeout;
  }
  const std::string line = WithoutLineEnd(ReadWhole(platform::ResolveCaseless(dir / kStatusFile)));
  const bool success = IsSuccessReply(line);
  // A legacy reply's retorno.txt is made from retorno.tmp after Status.txt.
  if (options.legacy && success)
    waiter.Until(deadline, [&] { return ExistsCaseless(dir, kReturnFile) || !ExistsCaseless(dir, kLegacyReturnTmp); });
  out << line << "\n";
  const fs::path returnFile = platform::ResolveCaseless(dir / kReturnFile);
  if (fs::exists(returnFile, ec)) out << AsTerminalLines(ReadWhole(returnFile));
  out.flush();
  return success ? kExitSuccess : kExitFailure;
}

}  // namespace kelunord::send
