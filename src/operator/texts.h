#pragma once
// Fixed texts and addresses of the operator's windows (UTF-8).
namespace kelunord::op {

inline constexpr const char* kProgramTitle = "Kelunord MONITOR";
inline constexpr const char* kSiteKelunord = "https://www.kelunord.example";
inline constexpr const char* kEmailKelunord = "suporte@kelunord.example";
// The about box's contact block under the links, top to bottom (the version
// line below it is each build's own).
inline constexpr const char* kAboutContact[] = {
    "Kelunord Automação Comercial",
    "Suporte técnico de segunda a sexta, das 8h às 18h",
    "Atendimento por e-mail e pelo site",
};

// The help file as the program names it, and what the help action asks for.
inline constexpr const char* kHelpFile = ".\\ZAROVI32.chm";
inline constexpr const char* kHelpTopic = "UTIL_DRIVER_REMOTO";
inline constexpr const char* kHelpKeyword = "Como Utilizar o Kelunord MONITOR";

inline constexpr const char* kCloseQuestion = "Deseja fechar o programa ?";
inline constexpr const char* kFolderBrowserTitle = "Selecione o Diretório";

// The tray icon's tip: when it is added, then after each Start or Stop.
inline constexpr const char* kTrayTipAdded = "Kelunord MONITOR";
inline constexpr const char* kTrayTipRunning = "Kelunord MONITOR - Running";
inline constexpr const char* kTrayTipStopped = "Kelunord MONITOR - Stopped";
// Stopped here while another monitor (the service) serves the watch directory:
// the tip, and the window's state text in place of "Stopped".
inline constexpr const char* kTrayTipServed = "Kelunord MONITOR - Atendido pelo serviço";
inline constexpr const char* kServedCaption = "Atendido pelo serviço";

}  // namespace kelunord::op
