// kelunord-send: one request to the monitor, its reply on standard output.
#include <iostream>
#include <string>
#include <vector>

#include "send/http_send.h"
#include "send/list_commands.h"
#include "send/receipt_send.h"
#include "send/send_request.h"
#include "send/settle_send.h"

int main(int argc, char** argv) {
  using namespace kelunord::send;
  // The list has a command line of its own, so it is recognised before any option is taken out.
  if (IsListRequest(argc, argv)) return RunList(argc, argv, std::cout, std::cerr);
  std::vector<std::string> args(argv, argv + argc);
  const HttpSendOptions http = TakeHttpOptions(args);  // --url, --key, --token, --receipt, --state and --settle
  // --state and --settle work on a key and need no NUMBER, so they leave before ParseSendOptions
  // runs. With an error set they fall through and are reported below with the usage text.
  if (http.state && http.error.empty()) return RunKeyState(http, std::cout, std::cerr);
  if (http.settleGiven && http.error.empty()) {
    // args[0] is the program's name, so a size above 1 means something was left over.
    if (args.size() > 1) {
      std::cerr << "kelunord-send: --settle takes no NUMBER\n";
      return kExitError;
    }
    return RunSettle(http, std::cout, std::cerr);
  }
  // These pointers lead into the strings of args, which must not change while rest is in use.
  std::vector<char*> rest;
  for (auto& a : args) rest.push_back(a.data());
  SendOptions options = ParseSendOptions(static_cast<int>(rest.size()), rest.data(), !http.receiptGiven);
  if (options.help) {
    std::cout << SendUsageText() << HttpUsageText() << ListUsageText();
    return kExitSuccess;
  }
  // A parse error goes before an HTTP one, and --help before both.
  if (options.error.empty()) options.error = http.error;
  if (!options.error.empty()) {
    std::cerr << "kelunord-send: " << options.error << "\n" << SendUsageText() << HttpUsageText();
    return kExitError;
  }
  if (http.receiptGiven) return RunReceiptSend(options, http, std::cin, std::cout, std::cerr);
  if (!http.url.empty()) return RunHttpSend(options, http, std::cout, std::cerr);
  return RunSend(options, std::cout, std::cerr);
}
