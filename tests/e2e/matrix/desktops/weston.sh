# weston (headless, XWayland): no layer shell, so the ants would be an X
# strip, but weston offers no input injection and the probes do not speak its
# debug screenshot protocol, so nothing a person sees or does can be checked.
DESK_INFO="weston $(pkg_version weston) (Wayland, headless)"
DESK_KIND=none
for sc in ants taskbar on_top clickthrough focus menu keys dialog workspaces remap wm_restart menu_buttons exit; do
  NA[$sc]="weston offers no input injection, and the probes do not speak its debug screenshot protocol"
done
