; The per-user installer: no administrator, the program in the person's own programs folder
; (where its update may replace it), a Start menu entry, an entry in Installed apps, and an
; uninstaller that keeps the person's settings, log and received files.
; scripts/package.sh compiles it: makensis -DVERSION=1.0 -DPROGRAM_DIR=folder-with-both-programs-and-notices
; -DICON=Quillimar.ico -DOUTFILE=... [-DSIGN_UNINSTALLER=command]
; The program is 64-bit only; so is its installer.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh

!define PRODUCT "Quillimar"
!define TRAY_CLASS "QuillimarTray"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillimar"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define FIREWALL_RULE "Quillimar (phones connecting to this PC)"
!define UNINSTALLER "Uninstall Quillimar.exe"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quillimar"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PRODUCT}"
VIAddVersionKey "LegalCopyright" "${PRODUCT}"

!ifdef SIGN_UNINSTALLER
  !uninstfinalize '${SIGN_UNINSTALLER} "%1"'
!endif

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\Quillimar.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Quillimar"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Quillimar was removed"
!define MUI_FINISHPAGE_TEXT "Your settings, the log and every file you received are still there: the settings and log in $LOCALAPPDATA\Quillimar, the files in your download folder. Delete them yourself if you no longer want them."
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "English"

; A running copy is asked to quit the way Windows asks it at sign-out, and given the 8 s it
; takes to say goodbye to a phone; its file cannot be replaced or removed while it runs.
!macro QUIT_RUNNING_COPY prefix
Function ${prefix}QuitRunningCopy
  again:
  FindWindow $0 "${TRAY_CLASS}"
  ${If} $0 == 0
    Return
  ${EndIf}
  DetailPrint "Asking Quillimar to quit…"
  SendMessage $0 ${WM_ENDSESSION} 1 1 /TIMEOUT=5000
  StrCpy $1 0
  ${Do}
    Sleep 250
    IntOp $1 $1 + 1
    FindWindow $0 "${TRAY_CLASS}"
    ${IfThen} $1 >= 40 ${|} ${ExitDo} ${|}
  ${LoopUntil} $0 == 0
  ${If} $0 == 0
    Sleep 500
    Return
  ${EndIf}
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Quillimar is still running. Quit it from its icon in the notification area, then choose Retry." /SD IDCANCEL IDRETRY again
  SetErrorLevel 2
  Quit
FunctionEnd
!macroend
!insertmacro QUIT_RUNNING_COPY ""
!insertmacro QUIT_RUNNING_COPY "un."

Section "Quillimar"
  Call QuitRunningCopy
  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "${PROGRAM_DIR}\Quillimar.exe"
  File "${PROGRAM_DIR}\quillimar-cli.exe"
  File "${PROGRAM_DIR}\THIRD-PARTY-NOTICES.txt"
  ; What an update left behind belongs to the version being replaced.
  Delete "$INSTDIR\Quillimar.old.exe"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "$SMPROGRAMS\Quillimar.lnk" "$INSTDIR\Quillimar.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Quillimar.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  Call un.QuitRunningCopy
  ; Profiles a program ended abruptly left behind; a session deletes its own.
  ExecWait '"$INSTDIR\Quillimar.exe" --forget-networks'
  Delete "$INSTDIR\Quillimar.exe"
  Delete "$INSTDIR\Quillimar.old.exe"
  Delete "$INSTDIR\quillimar-cli.exe"
  Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Quillimar.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegValue HKCU "${RUN_KEY}" "Quillimar"
  ; The firewall rule was added with the administrator's consent and only lets phones reach
  ; this program's file; taking it away needs that consent again, so it is asked for, never
  ; assumed (and never in a silent uninstall).
  nsExec::Exec 'netsh advfirewall firewall show rule name="${FIREWALL_RULE}"'
  Pop $0
  ${If} $0 == 0
  ${AndIfNot} ${Silent}
    MessageBox MB_YESNO|MB_ICONQUESTION "Also remove Quillimar's firewall rule? Windows will ask for an administrator's permission." IDNO keep_rule
    ExecShellWait "runas" "netsh" 'advfirewall firewall delete rule name="${FIREWALL_RULE}"' SW_HIDE
    keep_rule:
  ${EndIf}
SectionEnd
