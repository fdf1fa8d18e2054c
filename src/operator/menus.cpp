/*
 * Keeps the main window's wiring in four constant tables and hands them out as read-only spans; no
 * action is carried out here. Rows that carry the same Action, such as a tray item, a key and a
 * label, ask MainFlow::Perform for the same thing. Each array's size is written out, so it must
 * change with its rows: too small does not compile, while too large leaves rows with null names.
 */
#include "operator/menus.h"

#include <array>

namespace kelunord::op {
namespace {

// The tray menu's "Ajuda" opens the help, as the help label and F7 do.
constexpr std::array<MenuItem, 6> kTrayMenu{{
    {"KelunordTeste1", "Configurações", Action::Settings, -1},
    {"InformaesdaImpressora1", "Testar Impressora", Action::PrinterTest, -1},
    {"Ajuda2", "Ajuda", Action::Help, -1},
    {"Sobre1", "Sobre...", Action::About, -1},
    {"N2", "-", Action::None, -1},
    {"Sair1", "&Sair", Action::Close, kImageExit},
}};

// F1 is the shortcut list, so F1 never starts the help; F7 does.
constexpr std::array<ShortcutKey, 8> kKeys{{
    {1, "Hep1", "Hep", Action::ShortcutList, "Lista de atalhos"},
    {2, "Start1", "Start", Action::Start, "Start"},
    {3, "Stop1", "Stop", Action::Stop, "Stop"},
    {4, "About1", "About", Action::About, "Sobre"},
    {5, "Configuracoes1", "Configuracoes", Action::Settings, "Configurações"},
    {6, "estar1", "Testar", Action::PrinterTest, "Testar Impressora"},
    {7, "Ajuda1", "Ajuda", Action::Help, "Ajuda"},
    {8, "Sair2", "Sair", Action::Close, "Sair"},
}};

// Each icon does what the text label beside it does.
constexpr std::array<ControlAction, 11> kControls{{
    {"ImgSTART", Action::Start},
    {"ImgSTOP", Action::Stop},
    {"LbConfiguracoes", Action::Settings},
    {"LBConfiguracoesBottom", Action::Settings},
    {"LbTestarImpressora", Action::PrinterTest},
    {"LbTestarImpressoraBottom", Action::PrinterTest},
    {"LbAjuda", Action::Help},
    {"LBAjudaBottom", Action::Help},
    {"LbSobre", Action::About},
    {"LbSair", Action::Close},
    {"LBSairBottom", Action::Close},
}};

// The first five labels light themselves, while a bottom label lights its upper twin: the pointer
// over LBSairBottom lights LbSair. Both twins have the same Action in kControls.
constexpr std::array<HoverTarget, 9> kHovers{{
    {"LbSobre", "LbSobre"},
    {"LbConfiguracoes", "LbConfiguracoes"},
    {"LbTestarImpressora", "LbTestarImpressora"},
    {"LbSair", "LbSair"},
    {"LbAjuda", "LbAjuda"},
    {"LBConfiguracoesBottom", "LbConfiguracoes"},
    {"LbTestarImpressoraBottom", "LbTestarImpressora"},
    {"LBAjudaBottom", "LbAjuda"},
    {"LBSairBottom", "LbSair"},
}};

}  // namespace

// The spans view static arrays, so they stay valid for the whole run and nothing is copied.
std::span<const MenuItem> TrayMenuItems() { return kTrayMenu; }
std::span<const ShortcutKey> ShortcutKeys() { return kKeys; }
std::span<const ControlAction> ControlActions() { return kControls; }
std::span<const HoverTarget> HoverTargets() { return kHovers; }

// Takes listText, not the caption: key 1 gives "F1 - Lista de atalhos". A null listText would be
// undefined behaviour here.
std::string ShortcutListLine(const ShortcutKey& key) {
  return "F" + std::to_string(key.functionKey) + " - " + key.listText;
}

}  // namespace kelunord::op
