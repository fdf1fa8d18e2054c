#include "http/http_interface.h"

#include <cstdlib>

#include "platform/paths.h"

namespace kelunord::http {

std::filesystem::path DefaultStoreDir() {
  std::filesystem::path prefix = platform::PrefixDir();
  if (prefix.empty()) {
    const char* data = std::getenv("ProgramData");
    prefix = std::filesystem::path(data ? data : ".") / "Kelunord" / "VuvAvirer";
  }
  return prefix / "http-keys";
}

HttpInterface::HttpInterface(const settings::HttpSettings& settings, Executor executor,
                             const std::string& watchDir, const std::filesystem::path& storeDir)
    : watchDir_(watchDir),
      store_(storeDir), api_(settings, queue_, store_, log_, std::move(executor)) {
  if (std::string why = settings::HttpRefusal(settings); !why.empty()) throw HttpRefused(why);
  server_ = std::make_unique<HttpServer>(api_, settings.HttpBind, static_cast<uint16_t>(settings.HttpPort));
}

HttpInterface::~HttpInterface() {
  queue_.SetAccepting(false);
  server_.reset();
}

void HttpInterface::RunStateChanged(bool running) {
  if (running) api_.SetWatchDir(watchDir_);
  queue_.SetAccepting(running);
}

std::unique_ptr<HttpInterface> StartHttpInterface(const settings::HttpSettings& settings, Executor executor,
                                                  const std::string& watchDir) {
  if (settings.HttpPort == 0) return nullptr;
  return std::make_unique<HttpInterface>(settings, std::move(executor), watchDir);
}

}  // namespace kelunord::http
