; Per-user installer of the Windows edition. Built by makensis from the build tree, which
; passes: PRODUCT_NAME, VERSION, PACKAGE_NAME, IDENTIFIER, EXE (the built executable),
; ICON (the .ico of the icon list) and OUTFILE; and SIGN_COMMAND, the command that signs a
; file in place, when the release is signed (packaging/windows/make_installer.py).
;
; Silent use: setup.exe /S installs; uninstall.exe /S removes the program and keeps the
; browser profile; uninstall.exe /S /DELETEPROFILE removes the profile as well.

Unicode true
Target amd64-unicode
ManifestSupportedOS all
RequestExecutionLevel user
SetCompressor /SOLID lzma
; Installed files get the time of their installation, not the time the build made them,
; so that two builds of one commit give the same installer.
SetDateSave off

!ifdef SIGN_COMMAND
    ; The uninstaller is signed before it is compressed into the installer, the installer
    ; once it is written.
    !uninstfinalize '${SIGN_COMMAND} "%1"' = 0
    !finalize '${SIGN_COMMAND} "%1"' = 0
!endif

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include StrFunc.nsh
!include WordFunc.nsh
${StrStr}

!define EXE_NAME "${PACKAGE_NAME}.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
; Microsoft's link to the WebView2 Runtime's bootstrapper and its download page.
!define WEBVIEW2_BOOTSTRAPPER_URL "https://go.microsoft.com/fwlink/p/?LinkId=2124703"
!define WEBVIEW2_DOWNLOAD_PAGE "https://developer.microsoft.com/microsoft-edge/webview2/"

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
BrandingText "${PRODUCT_NAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT_NAME} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright ${PRODUCT_NAME}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE_NAME}"
!define MUI_UNCOMPONENTSPAGE_TEXT_TOP "Your sign-in, settings and cached pages are kept unless you tick the box below."

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var BootstrapperUrl

Function .onInit
    SetShellVarContext current
    ; A different bootstrapper address, for tests: /BOOTSTRAPPER=<url> (up to the next
    ; blank). What it gives must pass the same signature check as Microsoft's.
    StrCpy $BootstrapperUrl "${WEBVIEW2_BOOTSTRAPPER_URL}"
    ${GetParameters} $0
    ${StrStr} $1 $0 "/BOOTSTRAPPER="
    ${If} $1 != ""
        StrCpy $1 $1 "" 14
        StrCpy $2 0
        ${Do}
            StrCpy $3 $1 1 $2
            ${If} $3 == ""
            ${OrIf} $3 == " "
                ${ExitDo}
            ${EndIf}
            IntOp $2 $2 + 1
        ${Loop}
        StrCpy $BootstrapperUrl $1 $2
    ${EndIf}
FunctionEnd

Section "-Program"
    SetOutPath "$INSTDIR"
    File "/oname=${EXE_NAME}" "${EXE}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT_NAME}.lnk" "$INSTDIR\${EXE_NAME}"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE_NAME},0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Leaves 1 on the stack when the program would find a WebView2 runtime at its start: the
; check is the program's own search, built into runtime-check.exe (exit status 0: found).
Function WebView2Installed
    Push $0
    InitPluginsDir
    File "/oname=$PLUGINSDIR\runtime-check.exe" "${RUNTIME_CHECK}"
    nsExec::Exec '"$PLUGINSDIR\runtime-check.exe"'
    Pop $0
    ${If} $0 == "0"
        StrCpy $0 1
    ${Else}
        StrCpy $0 0
    ${EndIf}
    Exch $0
FunctionEnd

; Leaves 1 on the stack if the file carries a valid Authenticode signature by Microsoft.
; Success needs PowerShell's own answer as well as its exit status, so that anything
; that merely exits 0 (a missing or stand-in powershell.exe) fails the check.
Function SignedByMicrosoft
    Exch $0
    Push $1
    ; The path goes into a single-quoted PowerShell string, where ' is written ''.
    ${WordReplace} $0 "'" "''" "+" $0
    nsExec::ExecToStack `"$SYSDIR\WindowsPowerShell\v1.0\powershell.exe" -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "$$s = Get-AuthenticodeSignature -LiteralPath '$0'; if ($$s.Status -eq 'Valid' -and $$s.SignerCertificate.Subject -cmatch '(^|, )O=Microsoft Corporation(,|$$)') { 'signed-by-microsoft'; exit 0 } else { exit 1 }"`
    Pop $0
    Pop $1
    StrCpy $1 $1 19
    ${If} $0 == "0"
    ${AndIf} $1 == "signed-by-microsoft"
        StrCpy $0 1
    ${Else}
        StrCpy $0 0
    ${EndIf}
    Pop $1
    Exch $0
FunctionEnd

Section "-WebView2 Runtime"
    Call WebView2Installed
    Pop $0
    ${If} $0 == 1
        DetailPrint "Microsoft Edge WebView2 Runtime: installed"
        Return
    ${EndIf}

    InitPluginsDir
    StrCpy $1 "$PLUGINSDIR\MicrosoftEdgeWebview2Setup.exe"
    DetailPrint "Downloading the Microsoft Edge WebView2 Runtime installer"
    StrCpy $2 $BootstrapperUrl
    System::Call 'urlmon::URLDownloadToFileW(p 0, w r2, w r1, i 0, p 0) i .r0'
    ${If} $0 != 0
        DetailPrint "Download failed ($0)"
        Goto failed
    ${EndIf}
    Push $1
    Call SignedByMicrosoft
    Pop $0
    ${If} $0 != 1
        DetailPrint "The downloaded installer is not signed by Microsoft; it was deleted"
        Delete $1
        Goto failed
    ${EndIf}
    DetailPrint "Installing the Microsoft Edge WebView2 Runtime"
    ExecWait '"$1" /silent /install' $0
    Delete $1
    Call WebView2Installed
    Pop $0
    ${If} $0 == 1
        Return
    ${EndIf}
failed:
    MessageBox MB_OK|MB_ICONEXCLAMATION "${PRODUCT_NAME} needs the Microsoft Edge WebView2 Runtime, which could not be installed.$\r$\n$\r$\nDownload the Evergreen Bootstrapper from ${WEBVIEW2_DOWNLOAD_PAGE} and run it, then start ${PRODUCT_NAME}." /SD IDOK
SectionEnd

Section /o "un.Delete my ${PRODUCT_NAME} browser data (sign-in, settings, cache)" UnProfile
    RMDir /r "$LOCALAPPDATA\${IDENTIFIER}"
SectionEnd

Section "-un.Program"
    Delete "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
    Delete "$INSTDIR\${EXE_NAME}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    ; Last, so that a missing entry means the uninstaller has finished.
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

Function un.onInit
    SetShellVarContext current
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/DELETEPROFILE" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${UnProfile}
    ${EndIf}
FunctionEnd
