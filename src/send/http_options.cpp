/*
 * Splits a kelunord-send command line in two: the HTTP options end up in an HttpSendOptions, and
 * everything else stays in args, in its order, for ParseSendOptions. The option table behind
 * FindSendOption decides which names are HTTP ones and which options carry a value. Combinations
 * are checked after the whole scan, so the options may come in any order. The first problem found
 * is kept in error and nothing is thrown, so the caller has to look at error before it acts on the
 * other fields.
 */
#include <cstdlib>
#include <string_view>

#include "send/http_send.h"
#include "send/send_options.h"

namespace kelunord::send {

std::string HttpUsageText() {
  return "\nOver the monitor's HTTP interface instead of the files:\n" + OptionLines(OptionGroup::Http);
}

HttpSendOptions TakeHttpOptions(std::vector<std::string>& args) {
  HttpSendOptions http;
  std::string tokenOption;
  bool tokenGiven = false;
  std::vector<std::string> rest;
  size_t i = 0;
  if (!args.empty()) rest.push_back(args[i++]);  // the program's name
  for (; i < args.size(); ++i) {
    // a refers into args, so args must stay untouched until the scan is over; kept arguments are
    // gathered in rest and assigned at the end.
    const std::string& a = args[i];
    if (a == "--" || a.rfind("--", 0) != 0) break;  // NUMBER and what follows stay as they are
    const SendOptionRow* row = FindSendOption(a);
    if (a == "--state") {
      http.state = true;
      continue;
    }
    // Null for an unknown option and for one of another group; both are handed on so that
    // ParseSendOptions can judge them.
    std::string* target = !row || row->group != OptionGroup::Http      ? nullptr
                          : std::string_view(row->name) == "--url"     ? &http.url
                          : std::string_view(row->name) == "--token"   ? &tokenOption
                          : std::string_view(row->name) == "--receipt" ? &http.receipt
                          : std::string_view(row->name) == "--settle"  ? &http.settle
                          : std::string_view(row->name) == "--outcome" ? &http.outcome
                          : std::string_view(row->name) == "--by"      ? &http.by
                                                                       : &http.key;
    if (!target) {
      // Another option stays, with its value when it takes one.
      rest.push_back(a);
      // The value has to travel with its option: in "--timeout 500 --url U" a 500 left for the
      // next round would look like NUMBER, end the scan and leave --url untaken.
      if (row && row->value && a.find('=') == std::string::npos && i + 1 < args.size()) rest.push_back(args[++i]);
      continue;
    }
    // The flags tell an option given with an empty value from one not given: "--receipt=" leaves
    // receipt empty but sets receiptGiven, so the checks below can ask for a file.
    if (target == &tokenOption) tokenGiven = true;
    if (target == &http.receipt) http.receiptGiven = true;
    if (target == &http.settle) http.settleGiven = true;
    // The value starts after the first '=', so later ones belong to it: "--key=a=b" gives "a=b".
    // When an option is repeated, the last value stays.
    if (a.find('=') != std::string::npos) {
      *target = a.substr(a.find('=') + 1);
    } else if (i + 1 < args.size()) {
      *target = args[++i];
    } else {
      http.error = a + " needs a value";
    }
  }
  rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  if (http.error.empty() && !http.key.empty() && http.url.empty()) http.error = "--key needs --url";
  if (http.error.empty() && http.state && (http.url.empty() || http.key.empty())) http.error = "--state needs --url and --key";
  if (http.error.empty() && tokenGiven && http.url.empty()) http.error = "--token needs --url";
  if (http.error.empty() && http.receiptGiven && http.url.empty()) http.error = "--receipt needs --url";
  if (http.error.empty() && http.receiptGiven && http.receipt.empty()) http.error = "--receipt needs a file, or - for standard input";
  if (http.error.empty() && http.receiptGiven && http.state) http.error = "--receipt and --state go apart";
  if (http.error.empty() && (!http.outcome.empty() || !http.by.empty()) && !http.settleGiven)
    http.error = "--outcome and --by go with --settle";
  if (http.error.empty() && http.settleGiven) {
    if (http.url.empty()) http.error = "--settle needs --url";
    else if (http.settle.empty()) http.error = "--settle needs a key";
    else if (http.outcome != "printed" && http.outcome != "not-printed") http.error = "--settle needs --outcome printed or not-printed";
    else if (http.by.empty()) http.error = "--settle needs --by NAME: who looked at the printer";
    else if (http.receiptGiven || http.state) http.error = "--settle goes apart from --receipt and --state";
  }
  // A --token on the command line wins even when empty: "--token=" sends no token although the
  // environment has one.
  if (tokenGiven) {
    http.token = tokenOption;
  } else if (const char* token = std::getenv("KELUNORD_HTTP_TOKEN")) {
    http.token = token;
  }
  args = rest;
  return http;
}

}  // namespace kelunord::send
