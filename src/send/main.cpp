// kelunord-send: one request to the monitor, its reply on standard output.
#include <iostream>

#include "send/list_commands.h"
#include "send/send_request.h"

int main(int argc, char** argv) {
  using namespace kelunord::send;
  if (IsListRequest(argc, argv)) return RunList(argc, argv, std::cout, std::cerr);
  SendOptions options = ParseSendOptions(argc, argv);
  if (options.help) {
    std::cout << SendUsageText() << ListUsageText();
    return kExitSuccess;
  }
  if (!options.error.empty()) {
    std::cerr << "kelunord-send: " << options.error << "\n" << SendUsageText();
    return kExitError;
  }
  return RunSend(options, std::cout, std::cerr);
}
