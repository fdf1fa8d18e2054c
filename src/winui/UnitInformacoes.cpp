#include "winui/UnitInformacoes.h"

#include "winui/resource.h"
#include "winui/win_shell.h"

namespace kelunord::winui {
namespace {

constexpr int kClientWidth = 404, kClientHeight = 290;
constexpr UINT kActivate = WM_APP + 1;

// Each panel's controls: a range of ids, its group box first.
struct PanelControls {
  op::TestPanel panel;
  int first, last;
};
constexpr PanelControls kPanels[] = {
    {op::TestPanel::Aguarde, IDC_GBAguarde, IDC_AguardeLabel2},
    {op::TestPanel::Erro, IDC_GBErro, IDC_Button2},
    {op::TestPanel::Informacoes, IDC_GBInformacoes, IDC_TestBtnOK},
};

struct ValueLabel {
  op::TestValue value;
  int id;
};
constexpr ValueLabel kValueLabels[] = {
    {op::TestValue::NumeroSerie, IDC_LBNumeroSerie}, {op::TestValue::Loja, IDC_LBLoja},
    {op::TestValue::Caixa, IDC_LBCaixa},             {op::TestValue::Firmware, IDC_LbFirmware},
    {op::TestValue::Data, IDC_LbData},               {op::TestValue::Hora, IDC_LbHora},
    {op::TestValue::VersaoDLL, IDC_lbVersaoDLL},
};

// The results rows: caption and value, one row every 23 pixels, the caption
// column wide enough for "Versão do firmware:" to keep clear of its value.
// Placed in pixels here: dialog units round each row to a different height.
struct ResultRow {
  int caption, value;
};
constexpr ResultRow kResultRows[] = {
    {IDC_Label4, IDC_LBNumeroSerie}, {IDC_Label5, IDC_LBLoja}, {IDC_Label6, IDC_LBCaixa},
    {IDC_Label7, IDC_LbFirmware},    {IDC_Label8, IDC_LbData}, {IDC_Label9, IDC_LbHora},
    {IDC_Label10, IDC_lbVersaoDLL},
};
constexpr int kRowTop = 34, kRowStep = 23, kRowHeight = 20;
constexpr int kCaptionLeft = 112, kCaptionWidth = 136, kValueLeft = 252, kValueWidth = 138;

}  // namespace

TFormAutoTeste::TFormAutoTeste(const driver::DriverApi& api, op::PrinterTestFlow::IniWriter writeIni)
    : DialogWindow(IDD_AUTOTESTE), flow_(api, std::move(writeIni), *this) {
  values_.fill("___");
}

void TFormAutoTeste::OnInit() {
  SetClientSize(kClientWidth, kClientHeight);
  int top = kRowTop;
  for (const ResultRow& row : kResultRows) {
    MoveWindow(Item(row.caption), kCaptionLeft, top, kCaptionWidth, kRowHeight, FALSE);
    MoveWindow(Item(row.value), kValueLeft, top, kValueWidth, kRowHeight, FALSE);
    top += kRowStep;
  }
  SetBold({IDC_AguardeLabel1, IDC_AguardeLabel2, IDC_ErroLabel3, IDC_Label11});
  SetGlyph(Item(IDC_TestBtnOK), IDI_GLYPH_OK);
  for (size_t i = 0; i < values_.size(); ++i) SetDlgItemTextA(Handle(), kValueLabels[i].id, values_[i].c_str());
  BringToFront(front_);
  // The run starts once the dialog is on screen and active (FormActivate).
  PostMessageA(Handle(), kActivate, 0, 0);
}

op::MessageAnswer TFormAutoTeste::ShowMessage(const op::Message& message) {
  return ShowMessageBox(Handle(), message);
}

void TFormAutoTeste::BringToFront(op::TestPanel panel) {
  front_ = panel;
  if (!Handle()) return;
  for (const PanelControls& p : kPanels)
    for (int id = p.first; id <= p.last; ++id)
      if (HWND control = Item(id)) ShowWindow(control, p.panel == panel ? SW_SHOW : SW_HIDE);
  // Painted now: the driver calls that follow block the thread.
  RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TFormAutoTeste::ShowValue(op::TestValue value, const std::string& text) {
  for (size_t i = 0; i < std::size(kValueLabels); ++i) {
    if (kValueLabels[i].value != value) continue;
    values_[i] = text;
    SetDlgItemTextA(Handle(), kValueLabels[i].id, text.c_str());
  }
}

// Every close passes here: the flow puts the waiting panel in front for the
// next showing.
void TFormAutoTeste::CloseDialog() {
  flow_.FormClose();
  End(IDOK);
}

bool TFormAutoTeste::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return false;
  switch (id) {
    case IDC_Button1:  // "Reiniciar Teste"
      flow_.Button1Click();
      return true;
    case IDC_Button2:  // "Fechar"
      flow_.Button2Click();
      return true;
    case IDC_TestBtnOK:  // also Enter, the default button, once it is seen
      if (front_ == op::TestPanel::Informacoes) flow_.BtnOKClick();
      return true;
    default:
      return false;
  }
}

bool TFormAutoTeste::OnMessage(UINT msg, WPARAM, LPARAM, INT_PTR& result) {
  if (msg == kActivate) {
    flow_.FormActivate();
  } else if (msg == WM_CLOSE) {  // the title-bar button
    CloseDialog();
  } else {
    return false;
  }
  result = TRUE;
  return true;
}

}  // namespace kelunord::winui
