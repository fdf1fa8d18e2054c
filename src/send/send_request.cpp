/*
 * Turns a command line into the bytes of one request, and reply text into a verdict and printable
 * lines. ParseSendOptions fills a SendOptions and puts a bad command line into its error field
 * instead of throwing. RunSend does not look at error or help, so those are for the caller to act
 * on before the call. It takes the bytes from RequestText and the directory from the options or
 * the settings, and the result of SendThroughDirectory becomes the exit status.
 */
#include "send/send_request.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "platform/paths.h"
#include "send/file_transport.h"
#include "send/send_options.h"
#include "settings/settings_store.h"

namespace kelunord::send {
namespace {

// The whole text must be the number: "500ms" stops before the end and is refused, as are "",
// "+500" and a value too large for int. For "0" or "500ms" ms has already been overwritten when
// false comes back, so the caller must not use it then.
bool ParseTimeout(const std::string& text, int& ms) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, ms);
  return ec == std::errc() && p == end && ms > 0;
}

}  // namespace

SendOptions ParseSendOptions(int argc, char** argv, bool numberNeeded) {
  SendOptions o;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    // Whatever follows is taken as NUMBER and parameters, even when it begins with "--".
    if (a == "--") {
      ++i;
      break;
    }
    // Options end at the first word that is not one, so in "17 --legacy" the second word is a
    // parameter, and "-5" is a NUMBER.
    if (a.rfind("--", 0) != 0 && a != "-h") break;  // NUMBER
    if (a == "-h") a = "--help";
    const SendOptionRow* row = FindSendOption(a);
    const size_t eq = a.find('=');
    // The last condition refuses a flag written with a value, such as "--legacy=1". Parsing goes
    // on after an error, so a later --help is still seen; a later bad option replaces the message.
    if (!row || row->group != OptionGroup::File || (eq != std::string::npos && !row->value)) {
      o.error = "unknown option: " + a;
      continue;
    }
    std::string value;
    if (row->value) {
      if (eq != std::string::npos) {
        // "--dir=" gives an empty value, which RunSend reads as a request for the settings' Path.
        value = a.substr(eq + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        o.error = a + " needs " + row->value;
        continue;
      }
    }
    const std::string_view name = row->name;
    if (name == "--help") {
      o.help = true;
    } else if (name == "--legacy") {
      o.legacy = true;
    } else if (name == "--dir") {
      o.dir = value;
    } else if (name == "--timeout") {
      if (!ParseTimeout(value, o.timeoutMs)) o.error = "--timeout needs a number of milliseconds above 0: " + value;
      o.timeoutGiven = true;
    }
  }
  if (i < argc) o.number = argv[i++];
  for (; i < argc; ++i) o.params.push_back(argv[i]);
  // From here on each check leaves an earlier error standing, so a bad option is reported before
  // what it may have caused. --help excuses a missing NUMBER.
  if (o.error.empty() && !o.help && numberNeeded && o.number.empty()) o.error = "no command number";
  if (o.error.empty() && !numberNeeded && !o.number.empty()) o.error = "--receipt takes no NUMBER: " + o.number;
  if (o.error.empty() && !numberNeeded && o.legacy) o.error = "--receipt cannot be sent with --legacy";
  if (o.error.empty() && o.params.size() > 15) o.error = "at most 15 parameters";
  return o;
}

std::string SendUsageText() {
  return "Usage: kelunord-send [--dir DIR] [--legacy] [--timeout MS] NUMBER [PARAM ...]\n"
         "       kelunord-send --url URL [--key K] [--legacy] [--timeout MS] NUMBER [PARAM ...]\n"
         "       kelunord-send --url URL --receipt FILE|- [--key K] [--timeout MS]\n"
         "       kelunord-send --list [--legacy] [TEXT]\n"
         "\n"
         "Sends one request to Kelunord MONITOR: removes the old replies, writes\n"
         "NUMBER|PARAM|...| under a temporary name and renames it to Zarovi32.cmd\n"
         "(with --legacy: Rerivu.cmd, after two framing characters), waits for\n"
         "Status.txt and prints its line, then the return file (Retorno.txt,\n"
         "or retorno.txt for --legacy).\n"
         "\n" +
         OptionLines(OptionGroup::File) +
         "\n"
         "Clients of one directory take turns: each holds a lock on Zarovi32.lock\n"
         "there from before its request until it has read the reply.\n"
         "\n"
         "Exit status: 0 the reply reports success, 1 it reports a failure\n"
         "(0,0,0 / 006016000, or a first status value other than 6), 2 no reply in\n"
         "time and the request did not run (never sent, or taken back unserved),\n"
         "3 the request could not be sent, 4 outcome unknown: the monitor took the\n"
         "request but no reply came in time, so it may or may not have run.\n";
}

// Each field is closed by its own "|", so number 17 with the parameters "A" and "" gives "17|A||",
// and with the legacy framing "0017|A||". An empty parameter thus keeps its place.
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

// "6,0,0" is judged by the text before its first comma, "006000000" by its first three characters;
// both read as 6. An empty line, or a first value with other characters in it, is no success.
bool IsSuccessReply(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // "006016000" must be caught before the first value is read: its leading "006" would pass as 6.
  if (line == "0,0,0" || line == "006016000") return false;
  // Current replies separate the values with ","; legacy ones are groups of three digits.
  std::string_view first = line.find(',') != std::string_view::npos ? line.substr(0, line.find(','))
                                                                      : line.substr(0, std::min<size_t>(3, line.size()));
  int value = 0;
  auto [p, ec] = std::from_chars(first.data(), first.data() + first.size(), value);
  return ec == std::errc() && p == first.data() + first.size() && value == 6;
}

// "A\r\nB" becomes "A\nB\n". A CR without an LF after it is kept. The early return also guarantees
// that out holds a character when its last one is examined.
std::string ReturnValuesText(std::string_view text) {
  if (text.find_first_not_of("\r\n") == std::string_view::npos) return "";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  if (out.back() != '\n') out += '\n';
  return out;
}

void ExplainUnknownOutcome(std::ostream& err, bool overHttp, const std::string& key) {
  err << "kelunord-send: the request may have run. Do not send it again "
      << (overHttp ? "under a new key: look at" : "before you look at") << " the printer (paper tape, open receipt)"
      << (key.empty() ? "" : ", then retry with the same key, or settle it (POST /v1/requests/" + key + "/settle)")
      << ".\n";
}

int RunSend(const SendOptions& options, std::ostream& out, std::ostream& err) {
  FileRequest request;
  request.legacy = options.legacy;
  request.timeoutMs = options.timeoutMs;
  // The time allowed counts from here, so reading the settings and checking the directory use up
  // part of it.
  request.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
  try {
    request.bytes = RequestText(options);
    if (!options.dir.empty()) {
      request.dir = platform::ToHostPath(options.dir);
    } else {
      settings::TStatus status;
      bool logEnabled = false;
      settings::LoadSettings(status, logEnabled);
      request.dir = platform::ToHostPath(status.Path);
    }
  } catch (const std::exception& e) {
    err << "kelunord-send: " << e.what() << "\n";
    return kExitError;
  }
  std::error_code ec;
  // The overload with an error code does not throw for a path that cannot be examined, which
  // matters because this check stands outside the try block. Such a path is reported like a
  // missing directory.
  if (!std::filesystem::is_directory(request.dir, ec)) {
    err << "kelunord-send: no watch directory " << request.dir.string() << "\n";
    return kExitError;
  }
  return SendThroughDirectory(request, out, err);
}

}  // namespace kelunord::send
