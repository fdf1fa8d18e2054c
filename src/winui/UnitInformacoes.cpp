#include "winui/UnitInformacoes.h"

#include "winui/resource.h"

namespace kelunord::winui {
namespace {

constexpr int kClientWidth = 404, kClientHeight = 290;
constexpr UINT kActivate = WM_APP + 1;

// Each panel's controls, its group box first.
struct PanelControls {
  TFormAutoTeste::Panel panel;
  int first, last;  // a range of control ids
};
constexpr PanelControls kPanels[] = {
    {TFormAutoTeste::Panel::Aguarde, IDC_GBAguarde, IDC_AguardeLabel2},
    {TFormAutoTeste::Panel::Erro, IDC_GBErro, IDC_Button2},
    {TFormAutoTeste::Panel::Informacoes, IDC_GBInformacoes, IDC_TestBtnOK},
};
constexpr int kValueLabels[] = {IDC_LBNumeroSerie, IDC_LBLoja, IDC_LBCaixa, IDC_LbFirmware,
                                IDC_LbData,        IDC_LbHora, IDC_lbVersaoDLL};

}  // namespace

TFormAutoTeste::TFormAutoTeste() : ModalDialog(IDD_AUTOTESTE) { values_.fill("___"); }

void TFormAutoTeste::OnInit() {
  SetClientSize(kClientWidth, kClientHeight);
  SetBold({IDC_AguardeLabel1, IDC_AguardeLabel2, IDC_ErroLabel3, IDC_Label11});
  SetGlyph(Item(IDC_TestBtnOK), IDI_GLYPH_OK);
  for (size_t i = 0; i < values_.size(); ++i) SetDlgItemTextA(Handle(), kValueLabels[i], values_[i].c_str());
  BringToFront(Panel::Aguarde);
  // The run starts once the dialog is on screen and active.
  PostMessageA(Handle(), kActivate, 0, 0);
}

void TFormAutoTeste::BringToFront(Panel panel) {
  front_ = panel;
  for (const PanelControls& p : kPanels)
    for (int id = p.first; id <= p.last; ++id)
      if (HWND control = Item(id)) ShowWindow(control, p.panel == panel ? SW_SHOW : SW_HIDE);
  // Painted now: the driver calls that follow block the thread.
  RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TFormAutoTeste::SetValue(Value value, const std::string& text) {
  const auto i = static_cast<size_t>(value);
  values_[i] = text;
  SetDlgItemTextA(Handle(), kValueLabels[i], text.c_str());
}

void TFormAutoTeste::FormActivate() {
  if (run_) run_();
}

// Every close leaves the waiting panel in front for the next showing.
void TFormAutoTeste::FormClose() {
  BringToFront(Panel::Aguarde);
  End(IDOK);
}

bool TFormAutoTeste::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return false;
  switch (id) {
    case IDC_Button1:  // "Reiniciar Teste"
      FormActivate();
      return true;
    case IDC_Button2:  // "Fechar"
      FormClose();
      return true;
    case IDC_TestBtnOK:  // also Enter: the default button, once it is seen
      if (front_ == Panel::Informacoes) FormClose();
      return true;
    default:
      return false;
  }
}

bool TFormAutoTeste::OnMessage(UINT msg, WPARAM, LPARAM, INT_PTR& result) {
  if (msg == kActivate) {
    FormActivate();
    result = TRUE;
    return true;
  }
  if (msg == WM_CLOSE) {
    FormClose();
    result = TRUE;
    return true;
  }
  return false;
}

}  // namespace kelunord::winui
