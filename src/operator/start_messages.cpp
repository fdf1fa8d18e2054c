#include "operator/start_messages.h"

#include <string_view>

#include "operator/message_text.h"

namespace kelunord::op {

Message WatchDirectoryMissingMessage(const bridge::WatchDirectoryMissing& missing) {
  MessageText text(bridge::kWatchDirectoryMissingText);
  text.Quoted(missing.directory).Fixed(" (").Path(missing.hostDir).Fixed("): ");
  // The system's own error text is preferred; the text for the cause stands in when there is none.
  if (missing.systemText.empty())
    text.Fixed(bridge::WatchDirectoryCauseText(missing.cause));
  else
    text.Fixed("não foi possível criá-lo: ").Value(missing.systemText);
  text.Fixed(".\n\nCrie-o, ou escolha outro diretório em Configurações, e clique em Start.");
  return {MessageKind::Error, "Error", text.str(), MessageButtons::Ok};
}

Message WatchDirectoryMadeMessage(const std::string& directory, const std::filesystem::path& hostDir) {
  MessageText text(bridge::kWatchDirectoryCreatedText);
  text.Quoted(directory).Fixed(" (").Path(hostDir).Fixed(").");
  return {MessageKind::Information, "Information", text.str(), MessageButtons::Ok};
}

Message SettingsRefusedMessage(const settings::SettingsRefused& refused) {
  return {MessageKind::Error, "Error", refused.what(), MessageButtons::Ok};
}

Message HttpNotStartedMessage(const std::string& why) {
  constexpr std::string_view kNotStarted = "Interface HTTP não iniciada";
  MessageText text;
  // rfind from position 0 can match only at the start, so a reason that already opens with this
  // phrase does not get it twice; "porta em uso" becomes "Interface HTTP não iniciada: porta em
  // uso".
  if (why.rfind(kNotStarted, 0) != 0) text.Fixed(kNotStarted).Fixed(": ");
  text.Fixed(why).Fixed(".\n\nOs arquivos de comando são atendidos mesmo assim.");
  return {MessageKind::Error, "Error", text.str(), MessageButtons::Ok};
}

}  // namespace kelunord::op
