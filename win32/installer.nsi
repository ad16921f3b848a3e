; Per-user installer of Rimbalo: no administrator, a Start-menu shortcut, an uninstaller
; listed in Apps, the template and the sample beside the program.
; makensis -DVERSION=x.y.z -DSTAGE=<folder with the files> -DOUTFILE=<setup.exe> -DICON=<app.ico>
; A 64-bit installer for the 64-bit program (it also runs where no 32-bit layer is installed).
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define APP "Rimbalo"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
; Offered under "Open with" for data files, for this user; no file type's default changes.
!define APP_KEY "Software\Classes\Applications\Rimbalo.exe"
!macro OpenWith EXT
  WriteRegStr HKCU "${APP_KEY}\SupportedTypes" "${EXT}" ""
  WriteRegStr HKCU "Software\Classes\${EXT}\OpenWithList\Rimbalo.exe" "" ""
!macroend
!macro NoOpenWith EXT
  DeleteRegKey HKCU "Software\Classes\${EXT}\OpenWithList\Rimbalo.exe"
  DeleteRegKey /ifempty HKCU "Software\Classes\${EXT}\OpenWithList"
  DeleteRegKey /ifempty HKCU "Software\Classes\${EXT}"
!macroend

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
Icon "${ICON}"
UninstallIcon "${ICON}"
ShowInstDetails nevershow

LoadLanguageFile "${NSISDIR}\Contrib\Language files\Japanese.nlf"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Rimbalo"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${STAGE}\Rimbalo.exe"
  File "${STAGE}\rimbalo-batch.exe"
  ; A template or sample the user changed is newer than ours and stays.
  SetOverwrite ifnewer
  File "${STAGE}\Org.xlsx"
  File "${STAGE}\sample.csv"
  SetOverwrite on
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\Rimbalo.exe"
  WriteRegStr HKCU "${APP_KEY}" "FriendlyAppName" "${APP}"
  WriteRegStr HKCU "${APP_KEY}\DefaultIcon" "" "$INSTDIR\Rimbalo.exe,0"
  WriteRegStr HKCU "${APP_KEY}\shell\open\command" "" '"$INSTDIR\Rimbalo.exe" "%1"'
  !insertmacro OpenWith ".csv"
  !insertmacro OpenWith ".tsv"
  !insertmacro OpenWith ".txt"

  ; The template as installed, so the uninstaller keeps one the user has replaced.
  GetFileTime "$INSTDIR\Org.xlsx" $0 $1
  WriteRegStr HKCU "${UNINSTALL_KEY}" "TemplateTime" "$0.$1"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Orvenhaus"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Rimbalo.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${APP}.lnk"
  !insertmacro NoOpenWith ".csv"
  !insertmacro NoOpenWith ".tsv"
  !insertmacro NoOpenWith ".txt"
  DeleteRegKey HKCU "${APP_KEY}"
  Delete "$INSTDIR\Rimbalo.exe"
  Delete "$INSTDIR\rimbalo-batch.exe"
  Delete "$INSTDIR\sample.csv"
  ReadRegStr $2 HKCU "${UNINSTALL_KEY}" "TemplateTime"
  GetFileTime "$INSTDIR\Org.xlsx" $0 $1
  StrCmp $2 "$0.$1" 0 +2
    Delete "$INSTDIR\Org.xlsx"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: the user's own files stay. A program still working in the folder (one
  ; started from it, closing) keeps it from going: it gets a few seconds to leave.
  SetOutPath "$TEMP"
  StrCpy $3 0
  remove:
    RMDir "$INSTDIR"
    IfFileExists "$INSTDIR\*.*" 0 removed
    FindFirst $4 $5 "$INSTDIR\*.*"
  entry:
    StrCmp $5 "" empty
    StrCmp $5 "." next
    StrCmp $5 ".." next
    FindClose $4
    Goto removed  ; something of the user's is in it
  next:
    FindNext $4 $5
    Goto entry
  empty:
    FindClose $4
    IntOp $3 $3 + 1
    IntCmp $3 40 removed
    Sleep 250
    Goto remove
  removed:
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
