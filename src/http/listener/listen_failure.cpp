/*
 * Builds the one-line Portuguese message for a failed listen: a common opening with address and
 * port, then a cause and a remedy picked by the switch. The text is only returned; showing it is
 * left to the caller.
 */
#include "http/listener/listen_failure.h"

#include "platform/port_owner.h"

namespace kelunord::http {

std::string ListenFailureText(const settings::HttpSettings& settings, ListenCause cause) {
  const std::string port = std::to_string(settings.HttpPort);
  std::string text = "não foi possível escutar em " + settings.HttpBind + ":" + port + ": ";
  // Starts in lower case because it continues the sentence after "ou".
  const std::string otherPort = "escolha outra porta (kelunord-monitor --set HttpPort=N) e inicie de novo";
  switch (cause) {
    case ListenCause::InUse: {
      // The owner is looked up only for this cause. An empty name means it could not be told, and
      // the message falls back to "outro programa".
      const std::string owner = platform::ListeningProgram(static_cast<uint16_t>(settings.HttpPort));
      text += "a porta " + port + " já está em uso por " + (owner.empty() ? std::string("outro programa") : owner) +
              ". Feche esse programa ou " + otherPort;
      break;
    }
    case ListenCause::NotAllowed:
      // The privilege remark depends on the number: port 80 gets it, port 8080 does not, since the
      // refusal then has another reason.
      text += "o sistema não permite a este usuário escutar na porta " + port +
              (settings.HttpPort < 1024 ? " (portas abaixo de 1024 exigem privilégio)" : "") + ". " +
              "Escolha uma porta a partir de 1024 (kelunord-monitor --set HttpPort=N) e inicie de novo";
      break;
    case ListenCause::NoSuchAddress:
      text += "\"" + settings.HttpBind +
              "\" não é um endereço desta máquina. Corrija-o (kelunord-monitor --set HttpBind=127.0.0.1) e inicie de "
              "novo";
      break;
    case ListenCause::Other:
      text += "a porta não pôde ser aberta. Tente outra (kelunord-monitor --set HttpPort=N)";
      break;
  }
  return text;
}

}  // namespace kelunord::http
