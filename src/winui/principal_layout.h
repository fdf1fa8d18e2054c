#pragma once
// The main window's layout: its size and its children, in the places of the
// window's design; shared by the window (UnitPrincipal.cpp) and its painting
// (principal_paint.cpp).
#include <windows.h>

#include "operator/texts.h"
#include "winui/resource.h"

namespace kelunord::winui::principal {

inline constexpr int kClientWidth = 465, kClientHeight = 310;
inline constexpr int kPanelTop = 79;  // PanelInicial: 465 x 174 with the background picture

// How a child of the main window looks.
enum class Look { Link, SmallLink, Icon, RunButton, Stopped, Running, Served, Site, Version };

struct Child {
  int id;
  const char* name;  // the control's name in the flow's tables
  int x, y, w, h;
  Look look;
  const char* text;  // UTF-8
  int picture;       // icon or bitmap resource
  bool visible;
  const char* hint;  // UTF-8, or null
};

// The window's children, in the places of the window's design. What a click
// does and which label a hover lights up come from the flow's tables, by name.
inline constexpr Child kChildren[] = {
    {IDC_LbSobre, "LbSobre", 412, 3, 50, 18, Look::SmallLink, "sobre", 0, true, nullptr},
    {IDC_LBConfiguracoesBottom, "LBConfiguracoesBottom", 40, kPanelTop + 9, 33, 33, Look::Icon, "", IDI_CONFIG, true,
     nullptr},
    {IDC_LbTestarImpressoraBottom, "LbTestarImpressoraBottom", 40, kPanelTop + 49, 33, 33, Look::Icon, "", IDI_TEST,
     true, nullptr},
    {IDC_LBAjudaBottom, "LBAjudaBottom", 40, kPanelTop + 89, 33, 33, Look::Icon, "", IDI_HELP, true, nullptr},
    {IDC_LBSairBottom, "LBSairBottom", 40, kPanelTop + 129, 33, 33, Look::Icon, "", IDI_EXIT, true, nullptr},
    {IDC_LbConfiguracoes, "LbConfiguracoes", 84, kPanelTop + 14, 190, 22, Look::Link, "Configurações", 0, true,
     nullptr},
    {IDC_LbTestarImpressora, "LbTestarImpressora", 84, kPanelTop + 54, 190, 22, Look::Link, "Testar Impressora", 0,
     true, nullptr},
    {IDC_LbAjuda, "LbAjuda", 84, kPanelTop + 94, 190, 22, Look::Link, "Ajuda", 0, true, nullptr},
    {IDC_LbSair, "LbSair", 84, kPanelTop + 134, 190, 22, Look::Link, "Sair", 0, true, nullptr},
    {IDC_ImgSTART, "ImgSTART", 23, 258, 96, 44, Look::RunButton, "Start", IDB_START, true,
     "Iniciar Execução do Driver"},
    {IDC_ImgSTOP, "ImgSTOP", 23, 258, 96, 44, Look::RunButton, "Stop", IDB_STOP, false, "Parar Execução do Driver"},
    {IDC_LBStopped, "LBStopped", 132, 270, 100, 20, Look::Stopped, "Stopped", 0, true, nullptr},
    {IDC_LbRunning, "LbRunning", 132, 270, 100, 20, Look::Running, "Running", 0, false, nullptr},
    // In the state label's place, two lines high.
    {IDC_LbAtendido, "LbAtendido", 132, 262, 100, 36, Look::Served, op::kServedCaption, 0, false, nullptr},
    {IDC_LbSiteKelunord, "LbSiteKelunord", 235, 262, 220, 18, Look::Site, op::kSiteKelunord, 0, true, nullptr},
    {IDC_Label1, "Label1", 235, 284, 220, 16, Look::Version, "versão 2.15", 0, true, nullptr},
};

inline const Child* FindChild(int id) {
  for (const Child& c : kChildren)
    if (c.id == id) return &c;
  return nullptr;
}

HBITMAP LoadBitmapResource(int id);
void DrawBitmap(HDC dc, HBITMAP bitmap, int x, int y);

}  // namespace kelunord::winui::principal
