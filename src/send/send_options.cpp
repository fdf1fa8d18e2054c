/*
 * Holds the command line options in one table that serves both parsing and help, so that the two
 * agree on names and values. FindSendOption looks up an argument as it was typed, and OptionLines
 * formats the rows of one group for a usage text. TakeHttpOptions relies on a row's group to know
 * which options are its own, and on its value to know whether the next argument belongs to the
 * option. The table is constant and lives as long as the program, so the pointers and spans handed
 * out stay valid.
 */
#include "send/send_options.h"

#include "platform/text_columns.h"

namespace kelunord::send {
namespace {

// Each row holds name, value, help and group. A null value marks an option that stands alone, and
// the value's text is also what the help shows after the name. Rows appear in the help in this
// order within their group. A new Http row that takes a value also needs its own branch in
// TakeHttpOptions, where the last branch would otherwise store that value as the key.
const SendOptionRow kOptions[] = {
    {"--dir", "DIR",
     "the watch directory (default: the Path setting), as the monitor writes it (C:\\pdv) or a path of this "
     "machine",
     OptionGroup::File},
    {"--legacy", nullptr, "a request in the older numbering", OptionGroup::File},
    {"--timeout", "MS",
     "how long to wait for the reply (default 10000); a request still waiting then is taken back unserved",
     OptionGroup::File},
    {"--help", nullptr, "this text", OptionGroup::File},
    {"--list", nullptr,
     "the command numbers: function and argument kinds, with the older numbers; with --legacy the older "
     "numbering and where each leads. TEXT: a number, or a part of the function name (any case)",
     OptionGroup::List},
    {"--url", "URL",
     "http://127.0.0.1:PORT (the HttpPort setting): send over the monitor's HTTP interface; the token, when the "
     "monitor needs one, from KELUNORD_HTTP_TOKEN or --token",
     OptionGroup::Http},
    {"--token", "TOKEN",
     "the monitor's HttpToken, instead of KELUNORD_HTTP_TOKEN (which other users cannot read, unlike the command "
     "line)",
     OptionGroup::Http},
    {"--key", "K", "an Idempotency-Key (needs --url): a retry with the same key never prints twice",
     OptionGroup::Http},
    {"--receipt", "FILE",
     "with --url, no NUMBER: print a whole receipt, the JSON of FILE (- for standard input), through POST "
     "/v1/receipts under the --key given or a new one (shown on standard error: repeat with it, never with a new "
     "one). Connection failures, no answer, 409 (still printing) and 503 (not printed) are retried with the same key "
     "and body until --timeout (default 60000) runs out. Prints coo=, date=, time=, total=, paid=, change=; exits "
     "0 printed, 1 refused by the printer and cancelled, 2 not printed, 3 refused by the monitor (422: each field "
     "on standard error) or not sent, 4 outcome unknown",
     OptionGroup::Http},
    {"--state", nullptr,
     "with --url and --key, no NUMBER: print what the monitor knows of the key (running, done with its answer, "
     "unknown, not run: settled so, or unseen: never seen or expired) and exit as a send would (done: 0 or 1; "
     "running or unknown: 4; unseen or not run: 2)",
     OptionGroup::Http},
    {"--settle", "KEY",
     "with --url, --outcome and --by, no NUMBER: settle a receipt left for a person (POST "
     "/v1/receipts/KEY/settle; a key no receipt has: /v1/requests/KEY/settle) after looking at the paper tape, "
     "with the token; prints what the monitor recorded; exits 0 settled, 3 refused or not sent",
     OptionGroup::Http},
    {"--outcome", "printed|not-printed",
     "with --settle: printed (the receipt is on the tape, closed: its retry gets the settled answer) or not-printed "
     "(a retry with the same key prints it whole)",
     OptionGroup::Http},
    {"--by", "NAME", "with --settle: who looked at the printer and decided, kept with the key", OptionGroup::Http},
};

}  // namespace

std::span<const SendOptionRow> SendOptionTable() { return kOptions; }

const SendOptionRow* FindSendOption(std::string_view name) {
  name = name.substr(0, name.find('='));
  // The name must match in full and in case; a shortened one such as "--rec" is not found and
  // gives null, which callers have to test.
  for (const SendOptionRow& row : kOptions)
    if (name == row.name) return &row;
  return nullptr;
}

std::string OptionLines(OptionGroup group) {
  std::string text;
  // Each entry is headed by the name and, when there is one, the value: "--url URL", but just
  // "--state". A group without rows gives an empty text.
  for (const SendOptionRow& row : kOptions)
    if (row.group == group)
      text += platform::ColumnEntry(std::string(row.name) + (row.value ? std::string(" ") + row.value : ""), row.help, 17);
  return text;
}

}  // namespace kelunord::send
