/*
 * Shows the settings in a modal dialog and collects the operator's edits. Values travel through
 * values_: Fill stores them before the window exists, OnInit copies them into the controls, and OK
 * copies the controls back for Read. Any other way out skips that last copy, so Read still returns
 * what Fill stored.
 */
#include "winui/UnitConfiguracoes.h"


#include "winui/ansi_text.h"
#include "winui/resource.h"
#include "winui/win_shell.h"

namespace kelunord::winui {
namespace {

constexpr int kOuterWidth = 428, kOuterHeight = 303;

// A third, indeterminate state would count as unchecked.
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

}  // namespace

TFormConfiguracoes::TFormConfiguracoes() : DialogWindow(IDD_CONFIGURACOES) {}

// The system owns this brush, so it must not be deleted.
HBRUSH TFormConfiguracoes::DialogBrush() const { return GetSysColorBrush(COLOR_BTNHIGHLIGHT); }

void TFormConfiguracoes::OnInit() {
  const HWND dialog = Handle();
  SetOuterSize(kOuterWidth, kOuterHeight);
  SetBold({IDC_CBInicializa, IDC_cbAutoExecutar, IDC_cbGerarLog, IDC_GbPath, IDC_GbPorta, IDC_GroupBox1});
  SetGlyph(Item(IDOK), IDI_GLYPH_OK);
  SetGlyph(Item(IDCANCEL), IDI_GLYPH_CANCEL);
  for (const char* port : {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"})
    SendMessageA(Item(IDC_cbPorta), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port));

  // The hints live as long as the dialog's window: the tool tip is its child.
  Hints hints(dialog);
  hints.Add(Item(IDC_EdCaminho), "Indique o diretório onde o driver buscará os arquivos");
  hints.Add(Item(IDC_SBDiretorio), "Localizar diretório");
  RECT port{};
  // GetWindowRect gives screen coordinates; mapping the two corners turns them into the dialog's
  // client coordinates for the hint area.
  GetWindowRect(Item(IDC_GbPorta), &port);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&port), 2);
  hints.AddArea(IDC_GbPorta, port, "Selecione a porta de comunicação");

  CheckDlgButton(dialog, IDC_CBInicializa, values_.CBInicializa ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_cbAutoExecutar, values_.cbAutoExecutar ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextA(dialog, IDC_EdCaminho, values_.EdCaminho.c_str());
  SetDlgItemTextA(dialog, IDC_cbPorta, values_.cbPorta.c_str());
  CheckDlgButton(dialog, IDC_cbGerarLog, values_.cbGerarLog ? BST_CHECKED : BST_UNCHECKED);
  // Checks one button and clears the others in the id range, so the ids from IDC_rbRelogio to
  // IDC_rbJanela must stay in order with no foreign control between them.
  CheckRadioButton(dialog, IDC_rbRelogio, IDC_rbJanela, values_.rbRelogio ? IDC_rbRelogio : IDC_rbJanela);
}

bool TFormConfiguracoes::OnCommand(int id, int code) {
  switch (id) {
    case IDOK:
      // Read the controls before ending the dialog; IDOK is also the result that makes ShowModal
      // return true.
      ReadBack();
      End(IDOK);
      return true;
    case IDC_SBDiretorio:
      // Other notifications from this button are reported as handled but do nothing.
      if (code == BN_CLICKED) op::SBDiretorioClick(*this);
      return true;
    default:
      return false;
  }
}

// The watch directory changes only through the folder browser: the field is read-only.
void TFormConfiguracoes::SetCaminho(const std::string& path) { SetDlgItemTextA(Handle(), IDC_EdCaminho, path.c_str()); }

// The shell's browser opens at the desktop with nothing preselected, as this
// dialog's always has.
std::optional<std::string> TFormConfiguracoes::PickFolder(const std::string& title, const std::string&) {
  return BrowseFolder(Handle(), title);
}

void TFormConfiguracoes::ReadBack() {
  const HWND dialog = Handle();
  values_.CBInicializa = Checked(dialog, IDC_CBInicializa);
  values_.cbAutoExecutar = Checked(dialog, IDC_cbAutoExecutar);
  values_.cbGerarLog = Checked(dialog, IDC_cbGerarLog);
  // A browsed folder is held only by the edit field until this line, so leaving without OK drops
  // it.
  values_.EdCaminho = WindowText(Item(IDC_EdCaminho));
  values_.cbPorta = WindowText(Item(IDC_cbPorta));
  // One flag carries the pair: false means IDC_rbJanela was chosen.
  values_.rbRelogio = Checked(dialog, IDC_rbRelogio);
}

}  // namespace kelunord::winui
