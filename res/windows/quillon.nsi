; The Windows setup of Quillon: for all users into Program Files (asking for
; elevation) or for the current user only into %LOCALAPPDATA%\Programs, a
; Start menu folder, and an uninstaller registered with Windows. Made by
; scripts/package-windows, which passes VERSION, STAGE (the folder of files to
; install), ICON and OUTFILE.
;
; Silent, for administrators:
;   quillon-<version>-setup.exe /S [/AllUsers | /CurrentUser] [/D=<folder>]
;   uninstall.exe /S
; /D= comes last and is not quoted, even with spaces in it.

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillon"
!define START_FOLDER "$SMPROGRAMS\Quillon"

Name "Quillon"
OutFile "${OUTFILE}"
BrandingText "Quillon ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Quillon"
VIAddVersionKey /LANG=0 "FileDescription" "Quillon setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "Quillon developers"
VIAddVersionKey /LANG=0 "LegalCopyright" "Quillon developers"

; Where it goes and for whom: the registry's Uninstall entry remembers both,
; so that a new version goes where the last one went.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Quillon"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "UninstallString"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README-Windows.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "$(SettingsKept)"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the one used where Windows speaks neither.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

LangString SettingsKept ${LANG_SIMPCHINESE} "将删除 Quillon 的程序文件、开始菜单中的快捷方式和注册表项。你的设置和日志（%LOCALAPPDATA%\quillon 中的 config.xml 和 log 文件夹）会保留，不再需要时可以自行删除。"
LangString SettingsKept ${LANG_ENGLISH} "Quillon's program files, its Start menu shortcuts and its registry entries will be removed. Your settings and logs (config.xml and the log folder in %LOCALAPPDATA%\quillon) are kept; delete them yourself if you no longer need them."
LangString LicencesLink ${LANG_SIMPCHINESE} "许可证"
LangString LicencesLink ${LANG_ENGLISH} "Licences"

Function .onInit
  SetRegView 64
  ; /D= sets the folder before this runs; the install mode's defaults must
  ; not override it.
  StrCpy $0 $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Quillon"
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}\quillon.exe"
  File "${STAGE}\README-Windows.txt"
  SetOutPath "$INSTDIR\licenses"
  File "${STAGE}\licenses\*.*"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${START_FOLDER}"
  CreateShortcut "${START_FOLDER}\Quillon.lnk" "$INSTDIR\quillon.exe" "" "$INSTDIR\quillon.exe" 0
  CreateShortcut "${START_FOLDER}\$(LicencesLink).lnk" "$INSTDIR\licenses"

  ; SHCTX: HKLM for all users, HKCU for the current user.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Quillon"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Quillon developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillon.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Only what setup put there: the folder may hold files of the user's, and
; the settings live elsewhere and stay.
Section "Uninstall"
  Delete "$INSTDIR\quillon.exe"
  Delete "$INSTDIR\README-Windows.txt"
  Delete "$INSTDIR\licenses\*.*"
  RMDir "$INSTDIR\licenses"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Delete "${START_FOLDER}\*.lnk"
  RMDir "${START_FOLDER}"

  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  DetailPrint "$(SettingsKept)"
SectionEnd
