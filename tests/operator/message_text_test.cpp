// Messages that join a fixed text with a value from the machine read right:
// the value (Windows-1252 here, as the registry and the file system give it
// on Portuguese Windows) is converted before the parts are joined, so the
// message is UTF-8 from end to end and each window shows it in its own way.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "operator/help_choice.h"
#include "operator/message_view.h"

namespace kelunord::op {
namespace {

TEST(MessageText, FixedTextAndWindows1252ValueComposeInUtf8) {
  const struct {
    const char* what;
    std::function<std::string(const std::string&)> compose;
    std::string value;  // Windows-1252 bytes
    std::string utf8;
  } cases[] = {
      {"port message", [](const std::string& v) { return PortMessage(v).text; }, "COM\xC7",
       "Não foi possível abrir a porta de comunicação \"COMÇ\""},
      {"port message, plain value", [](const std::string& v) { return PortMessage(v).text; }, "COM1",
       "Não foi possível abrir a porta de comunicação \"COM1\""},
      {"second monitor", [](const std::string& v) { return WatchDirectoryMessage(v).text; },
       "C:\\INTEGRA\xC7\xC3O", "Outro Kelunord MONITOR já atende o diretório \"C:\\INTEGRAÇÃO\""},
      {"help not found", [](const std::string& v) { return ChooseHelp({}, "x", {std::filesystem::path(v)}).message; },
       "ajuda-\xE1rea", "A ajuda não foi encontrada. Procurei:\najuda-área" +
                            std::string(1, static_cast<char>(std::filesystem::path::preferred_separator)) +
                            "index.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.compose(c.value), c.utf8);
  }
}

}  // namespace
}  // namespace kelunord::op
