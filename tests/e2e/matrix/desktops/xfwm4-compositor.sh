# xfwm4 with its own compositor on, and xfce4-panel at the bottom.
source "$(dirname "${BASH_SOURCE[0]}")/xfwm4.sh"
DESK_INFO="xfwm4 (compositor on) + xfce4-panel"
XFWM4_COMPOSITOR=on
