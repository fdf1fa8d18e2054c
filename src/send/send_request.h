#pragma once
// kelunord-send: writes one request into the watch directory the way a
// careful client does, waits for the reply and prints it.
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace kelunord::send {

inline constexpr int kExitSuccess = 0;  // the reply says the printer did it
inline constexpr int kExitFailure = 1;  // the reply says it failed
inline constexpr int kExitTimeout = 2;  // no reply in time, and the request did not run
inline constexpr int kExitError = 3;    // bad command line, or the request could not be written
inline constexpr int kExitUnknown = 4;  // the monitor took the request, no reply came: it may have run

inline constexpr int kDefaultTimeoutMs = 10000;

// The two characters that precede a legacy request; the monitor drops them
// whatever they are.
inline constexpr std::string_view kLegacyFraming = "00";

struct SendOptions {
  std::string dir;  // as the program forms paths ("C:\pdv" or a host path); empty: the settings' Path
  bool legacy = false;
  int timeoutMs = kDefaultTimeoutMs;
  bool timeoutGiven = false;
  std::string number;
  std::vector<std::string> params;
  bool help = false;
  std::string error;  // a bad command line
};

// numberNeeded false: the request is not a numbered command (--receipt).
SendOptions ParseSendOptions(int argc, char** argv, bool numberNeeded = true);
std::string SendUsageText();

// The command file's bytes: NUMBER|P1|...|Pn|, after the framing for a legacy
// request. Throws std::invalid_argument for a field that the format cannot
// carry: a "|" would split it, a Ctrl-Z would end the request there.
std::string RequestText(const SendOptions& options);

// Whether a Status.txt line (line end allowed) reports success: not one of
// the failure shapes, and the first status value is 6.
bool IsSuccessReply(std::string_view line);

// The return values as printed after the status line: CR LF as this
// terminal's line end, a last line end added; nothing at all when they hold
// no value (the return file of a command that answers nothing holds one
// empty line).
std::string ReturnValuesText(std::string_view text);

// What exit 4 asks of the person at the till, on err, the same whichever way
// the request went: look at the printer before sending it again. Over HTTP
// with a key, also how to retry or settle it under that key.
void ExplainUnknownOutcome(std::ostream& err, bool overHttp, const std::string& key = "");

// Sends the request and prints the reply line and the return file to out;
// messages go to err. Returns the exit status.
int RunSend(const SendOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kelunord::send
