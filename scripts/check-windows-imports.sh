#!/usr/bin/env bash
# Fails unless each given Windows program imports only DLLs that every Windows has.
# Usage: scripts/check-windows-imports.sh PROGRAM.exe...
set -euo pipefail
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|ws2_32|bcrypt|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+|imm32|winmm|version|uxtheme|dwmapi|dwrite|d2d1|d3d9|d3d11|dxgi|shcore|setupapi|netapi32|userenv|wtsapi32|mpr|authz|uiautomationcore|ntdll|crypt32|secur32|rpcrt4|shlwapi|winspool\.drv)(\.dll)?$'
status=0
for program in "$@"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z')
  foreign=$(echo "$dlls" | grep -Ev "$system_dlls" || true)
  if [ -n "$foreign" ]; then
    echo "$(basename "$program") imports DLLs that Windows does not have: $(echo $foreign)" >&2
    status=1
  else
    echo "-- $(basename "$program") imports only Windows DLLs: $(echo $dlls)"
  fi
done
exit $status
