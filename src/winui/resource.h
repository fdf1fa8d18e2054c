// Identifiers shared by the resource script and the windows' code.
#pragma once

// Pictures and icons.
#define IDI_APP 1
#define IDI_STOPPED 2
#define IDI_RUNNING 3
#define IDI_CONFIG 10
#define IDI_TEST 11
#define IDI_HELP 12
#define IDI_EXIT 13
#define IDI_FLASK 14
#define IDI_CHIP 15
#define IDI_MENU_EXIT 16
#define IDI_PRINTER 17
#define IDI_GLYPH_OK 18
#define IDI_GLYPH_CANCEL 19
#define IDB_BANNER 30
#define IDB_BACKGROUND 31
#define IDB_START 32
#define IDB_STOP 33
#define IDB_ABOUT_BANNER 34
#define IDB_SETTINGS_SIDE 35

// Commands of the tray menu's items and of the shortcut keys F1 to F8: a base
// plus the item's row in the flow's tables (operator/menus.h).
#define ID_TRAY_MENU_BASE 40000
#define ID_SHORTCUT_BASE 41000

// Dialogs.
#define IDD_CONFIGURACOES 300
#define IDD_AUTOTESTE 301
#define IDD_ABOUT 302
#define IDD_SMARTHELP 303

// Settings dialog controls.
#define IDC_Image1 1000
#define IDC_CBInicializa 1001
#define IDC_cbAutoExecutar 1002
#define IDC_cbGerarLog 1003
#define IDC_GbPath 1004
#define IDC_EdCaminho 1005
#define IDC_SBDiretorio 1006
#define IDC_GbPorta 1007
#define IDC_cbPorta 1008
#define IDC_GroupBox1 1009
#define IDC_rbRelogio 1010
#define IDC_rbJanela 1011

// Printer test dialog controls: the waiting panel 11xx, the failure panel
// 12xx, the results panel 13xx.
#define IDC_Panel1 1100
#define IDC_GBAguarde 1101
#define IDC_AguardeLabel1 1102
#define IDC_AguardeLabel2 1103
#define IDC_GBErro 1201
#define IDC_ErroLabel3 1202
#define IDC_Button1 1203
#define IDC_Button2 1204
#define IDC_GBInformacoes 1301
#define IDC_GroupBox2 1302
#define IDC_PrinterImage 1303
#define IDC_Label4 1304
#define IDC_Label5 1305
#define IDC_Label6 1306
#define IDC_Label7 1307
#define IDC_Label8 1308
#define IDC_Label9 1309
#define IDC_Label10 1310
#define IDC_LBNumeroSerie 1311
#define IDC_LBLoja 1312
#define IDC_LBCaixa 1313
#define IDC_LbFirmware 1314
#define IDC_LbData 1315
#define IDC_LbHora 1316
#define IDC_lbVersaoDLL 1317
#define IDC_Label11 1318
#define IDC_TestBtnOK 1319

// About box controls.
#define IDC_AboutPanel1 1400
#define IDC_Panel2 1401
#define IDC_AboutImage1 1402
#define IDC_Label14 1403
#define IDC_lblSite 1404
#define IDC_Label12 1405
#define IDC_lblEmail 1406
#define IDC_Label2 1407
#define IDC_Label3 1408
#define IDC_AboutLabel4 1409
#define IDC_AboutLabel5 1410

// Shortcut list labels.
#define IDC_Shortcut1 1501
#define IDC_Shortcut8 1508

// Main window children.
#define IDC_ImgSTART 600
#define IDC_ImgSTOP 601
#define IDC_LBStopped 602
#define IDC_LbRunning 603
#define IDC_LbConfiguracoes 604
#define IDC_LbTestarImpressora 605
#define IDC_LbAjuda 606
#define IDC_LbSair 607
#define IDC_LbSobre 608
#define IDC_LBConfiguracoesBottom 609
#define IDC_LbTestarImpressoraBottom 610
#define IDC_LBAjudaBottom 611
#define IDC_LBSairBottom 612
#define IDC_LbSiteKelunord 613
#define IDC_Label1 614
#define IDC_LbAtendido 615
