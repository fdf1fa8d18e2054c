; The Windows installer of Kelunord MONITOR, built with makensis on Debian:
;   makensis -INPUTCHARSET UTF8 -DVERSION=2.15 -DARCH=x64 -DBINDIR=<bin> [-DHELPDIR=<help pages>]
;            -DOUTFILE=<setup.exe> kelunord-monitor.nsi
; ARCH is x64 or x86; BINDIR holds kelunord-monitor.exe (the windows),
; kelunord-monitor.com (its console twin), kelunord-send.exe and ZAROVI32.DLL
; of that architecture; HELPDIR the generated help pages.
;
; Command line (also with /S, silent): /AUTOSTART selects "start with
; Windows", /SERVICE the Windows service, /NOPRINTER leaves the virtual
; printer out, /D=<folder> (last) chooses the folder. The uninstaller takes
; /PURGE to remove also what the program made: the settings, the activity log,
; its private data and the lock file in each watch folder it served.

Unicode true
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include TextFunc.nsh
!include Sections.nsh

!ifndef VERSION | ARCH | BINDIR | OUTFILE
  !error "VERSION, ARCH, BINDIR and OUTFILE must be defined"
!endif

!if ${ARCH} == x64
  Target amd64-unicode
  InstallDir "$PROGRAMFILES64\Kelunord MONITOR"
!else
  Target x86-unicode
  InstallDir "$PROGRAMFILES\Kelunord MONITOR"
!endif

!define PRODUCT "Kelunord MONITOR"
!define EXE "kelunord-monitor.exe"
!define CONSOLE_EXE "kelunord-monitor.com"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KelunordMonitor"
!define SETTINGS_KEY "Software\Kelunord\VuvAvirer"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Vuv Avirer"
!define SERVICE "KelunordMonitor"
!define EVENTLOG_KEY "SYSTEM\CurrentControlSet\Services\EventLog\Application\KelunordMonitor"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1046 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1046 "FileDescription" "Instalador do ${PRODUCT}"
VIAddVersionKey /LANG=1046 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "CompanyName" "Kelunord Automação Comercial"
VIAddVersionKey /LANG=1046 "LegalCopyright" "Kelunord Automação Comercial"

!define MUI_ICON "..\..\src\winui\images\app_icon.ico"
!define MUI_UNICON "..\..\src\winui\images\app_icon.ico"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

; The program reads and writes the registry in the 32-bit programs' view, on
; 64-bit Windows too: the installer writes where the program reads.
!macro ProgramRegView
  SetRegView 32
!macroend

Section "!${PRODUCT}" SecProgram
  SectionIn RO
  SetShellVarContext all
  !insertmacro ProgramRegView
  SetOutPath "$INSTDIR"
  ; A service of an earlier installation lets go of the program's file.
  nsExec::ExecToLog '"$SYSDIR\net.exe" stop ${SERVICE}'
  Pop $0
  File "${BINDIR}\${EXE}"
  File "${BINDIR}\${CONSOLE_EXE}"
  File "${BINDIR}\kelunord-send.exe"
!ifdef HELPDIR
  SetOutPath "$INSTDIR\help"
  File /r "${HELPDIR}\*.*"
  SetOutPath "$INSTDIR"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\${EXE}"
!ifdef HELPDIR
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Ajuda.lnk" "$INSTDIR\help\index.html"
!endif
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Desinstalar.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Kelunord Automação Comercial"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; An operator's real driver library in the folder is never replaced, and the
; uninstaller removes the virtual printer only when this installer put it there.
Section "Impressora virtual (ZAROVI32.DLL)" SecPrinter
  !insertmacro ProgramRegView
  SetOutPath "$INSTDIR"
  ${If} ${FileExists} "$INSTDIR\ZAROVI32.DLL"
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "VirtualPrinter"
    ${If} $0 == 1
      File "${BINDIR}\ZAROVI32.DLL"  ; ours, from an earlier installation: updated
    ${Else}
      DetailPrint "ZAROVI32.DLL já existe em $INSTDIR: mantido."
    ${EndIf}
  ${Else}
    File "${BINDIR}\ZAROVI32.DLL"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VirtualPrinter" 1
  ${EndIf}
SectionEnd

; The same Run value the settings dialog writes.
Section /o "Executar quando o Windows for iniciado" SecAutostart
  !insertmacro ProgramRegView
  WriteRegStr HKLM "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\${EXE}"'
SectionEnd

; The headless monitor as a Windows service (kelunord-monitor.com --service, the console twin),
; started with Windows and again after a failure; its messages go to the
; Application event log (netmsg.dll's message 3299 shows the text as given).
Section /o "Serviço do Windows (serviço)" SecService
  nsExec::ExecToLog '"$SYSDIR\sc.exe" create ${SERVICE} binPath= "\"$INSTDIR\${CONSOLE_EXE}\" --service" start= auto DisplayName= "${PRODUCT}"'
  Pop $0
  ${If} $0 != 0  ; there from an earlier installation: pointed here
    nsExec::ExecToLog '"$SYSDIR\sc.exe" config ${SERVICE} binPath= "\"$INSTDIR\${CONSOLE_EXE}\" --service" start= auto'
    Pop $0
  ${EndIf}
  ${If} $0 != 0
    DetailPrint "O serviço ${SERVICE} não pôde ser criado ($0)."
    SetErrors
  ${EndIf}
  nsExec::ExecToLog '"$SYSDIR\sc.exe" description ${SERVICE} "Impressora fiscal por arquivos de comando (${PRODUCT})"'
  Pop $0
  ; Restarted after a crash, and after a failure the service reports itself
  ; (STOPPED with an exit code), which counts only with the failure flag.
  nsExec::ExecToLog '"$SYSDIR\sc.exe" failure ${SERVICE} reset= 86400 actions= restart/5000/restart/5000/restart/60000'
  Pop $0
  ${If} $0 != 0
    DetailPrint "O reinício do serviço ${SERVICE} após uma falha não pôde ser configurado ($0)."
  ${EndIf}
  nsExec::ExecToLog '"$SYSDIR\sc.exe" failureflag ${SERVICE} 1'
  Pop $0
  ${If} $0 != 0
    DetailPrint "O reinício do serviço ${SERVICE} após uma falha relatada não pôde ser configurado ($0)."
  ${EndIf}
  WriteRegExpandStr HKLM "${EVENTLOG_KEY}" "EventMessageFile" "%SystemRoot%\System32\netmsg.dll"
  WriteRegDWORD HKLM "${EVENTLOG_KEY}" "TypesSupported" 7
  nsExec::ExecToLog '"$SYSDIR\sc.exe" start ${SERVICE}'
  Pop $0
SectionEnd

Function .onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AUTOSTART" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecAutostart}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/SERVICE" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecService}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/NOPRINTER" $R1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecPrinter}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "Uninstall"
  !insertmacro ProgramRegView
  ; Everything the program made goes too when asked (/PURGE, or Yes).
  StrCpy $R9 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/PURGE" $R1
  ${IfNot} ${Errors}
    StrCpy $R9 1
  ${Else}
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "Remover também as configurações do ${PRODUCT} (registro do Windows), o log de atividades e os arquivos de trava das pastas que ele atendeu?" /SD IDNO IDNO +2
    StrCpy $R9 1
  ${EndIf}

  ; The service stops (its closing duties run) and goes, with its event source.
  nsExec::ExecToLog '"$SYSDIR\net.exe" stop ${SERVICE}'
  Pop $0
  nsExec::ExecToLog '"$SYSDIR\sc.exe" delete ${SERVICE}'
  Pop $0
  DeleteRegKey HKLM "${EVENTLOG_KEY}"
  ; The program first: a running tray program would keep its file.
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\${CONSOLE_EXE}"
  Delete "$INSTDIR\kelunord-send.exe"
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "VirtualPrinter"
  ${If} $0 == 1
    Delete "$INSTDIR\ZAROVI32.DLL"
  ${EndIf}
  RMDir /r "$INSTDIR\help"
  Delete "$INSTDIR\uninstall.exe"
  ${If} $R9 == 1
    Call un.PurgeWhatTheProgramMade
  ${EndIf}
  RMDir "$INSTDIR"  ; only when empty: the activity log or a real driver library stay

  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Ajuda.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Desinstalar.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  ; The Run value goes when it starts this program, whoever wrote it.
  ReadRegStr $0 HKLM "${RUN_KEY}" "${RUN_VALUE}"
  ${If} $0 == '"$INSTDIR\${EXE}"'
  ${OrIf} $0 == "$INSTDIR\${EXE}"
    DeleteRegValue HKLM "${RUN_KEY}" "${RUN_VALUE}"
  ${EndIf}

  ; The settings stay unless asked for.
  ${If} $R9 == 1
    DeleteRegKey HKLM "${SETTINGS_KEY}"
    DeleteRegKey /ifempty HKLM "Software\Kelunord"
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

; What the program made beside itself and in the folders it served: the lock
; file of each watch folder (the program notes each in KelunordMonitor.dirs,
; one a line), the activity log with its old copies, and its private data
; (ProgramData: $APPDATA for all users, as un.onInit sets).
Function un.PurgeWhatTheProgramMade
  ClearErrors
  FileOpen $1 "$INSTDIR\KelunordMonitor.dirs" r
  ${IfNot} ${Errors}
    ${Do}
      ClearErrors
      FileRead $1 $2
      ${If} ${Errors}
        ${ExitDo}
      ${EndIf}
      ${TrimNewLines} $2 $2
      ${If} $2 != ""
        Delete "$2\KelunordMonitor.lock"
      ${EndIf}
    ${Loop}
    FileClose $1
  ${EndIf}
  Delete "$INSTDIR\KelunordMonitor.dirs"
  Delete "$INSTDIR\KelunordMonitor.log"
  Delete "$INSTDIR\KelunordMonitor.log.1"
  Delete "$INSTDIR\KelunordMonitor.log.2"
  Delete "$INSTDIR\KelunordMonitor.log.3"
  RMDir /r "$APPDATA\Kelunord\VuvAvirer"
  RMDir "$APPDATA\Kelunord"
FunctionEnd
