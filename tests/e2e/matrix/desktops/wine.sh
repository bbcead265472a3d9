# The Windows build under Wine, on openbox with tint2: scripts/check-win32
# runs this desktop with PELTO naming pelto.exe (ctest has no Windows build).
source "$(dirname "${BASH_SOURCE[0]}")/openbox.sh"
DESK_INFO="pelto.exe under Wine $(pkg_version wine), openbox $(pkg_version openbox) + tint2"
PELTO_RUNNER=wine
PELTO_CLASS=pelto.exe
export WINEDEBUG=-all
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix scripts/check-win32 prepared}"
