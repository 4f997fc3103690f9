# Sourced by the scripts that run Windows programs under Wine: a Wine prefix of our own under
# build/, 64-bit, with no crash debugger (it would wait for a person), no .NET or HTML engine
# installers and no messages of Wine's own. Creates the prefix on first use.
export WINEPREFIX=$root/build/wine WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wine wineboot --init >/dev/null 2>&1
  wineserver --wait
fi
