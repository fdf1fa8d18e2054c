// kelunord-send: one request to the monitor, its reply on standard output.
#include <iostream>

#include "send/send_request.h"

int main(int argc, char** argv) {
  using namespace kelunord::send;
  SendOptions options = ParseSendOptions(argc, argv);
  if (options.help) {
    std::cout << SendUsageText();
    return kExitSuccess;
  }
  if (!options.error.empty()) {
    std::cerr << "kelunord-send: " << options.error << "\n" << SendUsageText();
    return kExitError;
  }
  return RunSend(options, std::cout, std::cerr);
}
