# mutter (GNOME's compositor) headless on a virtual monitor with XWayland:
# no layer shell, so the ants are an unmanaged X strip with its input shape.
# The pointer through its remote-desktop interface (relative motion:
# absolute motion and screenshots both need a PipeWire screen cast).
DESK_INFO="mutter $(pkg_version mutter) (Wayland, headless)"
DESK_KIND=wayland
source "$(dirname "${BASH_SOURCE[0]}")/../wayland-na.sh"
NA[on_top]="mutter headless takes no screenshot for us without a PipeWire screen cast"

desk_up() { mutter_start; }
