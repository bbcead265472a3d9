# The pieces the matrix's desktops are made of: a session bus, panels with
# a task list and no clock, compositing managers. Every piece writes its
# configuration under $E2E_OUT and waits until it is up. Sourced by run.sh.

# The installed version of a package, for the desktop's description.
pkg_version() { dpkg-query -W -f '${Version}' "$1" 2>/dev/null | sed 's/^[0-9]*://; s/-[^-]*$//'; }

# A D-Bus session bus of our own (xfconf, KWin and mutter want one).
dbus_start() {
  dbus-daemon --session --nofork --address="unix:path=$E2E_OUT/runtime/bus" >"$E2E_OUT/dbus.log" 2>&1 &
  E2E_PIDS+=($!)
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$E2E_OUT/runtime/bus
  wait_for 10 "the session bus" test -S "$E2E_OUT/runtime/bus"
}

# The dock's bottom strut has made the work area smaller than the screen.
strut_reserved() { (($(desktop_work_h) < SCREEN_H)); }

# tint2 with its stock configuration: a 30-pixel bottom panel, task list
# left of the clock.
tint2_start() {
  tint2 -c /etc/xdg/tint2/tint2rc >>"$E2E_OUT/tint2.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 20 "tint2 to reserve its strip" strut_reserved
  DESK_TASKS=0,$((SCREEN_H - 30)),$((SCREEN_W - 180)),30
}

# polybar_start NAME: a 24-pixel polybar at the bottom showing NAME and the
# focused window's title (no task list), for the tiling window managers.
polybar_start() {
  cat >"$E2E_OUT/polybar.ini" <<INI
[bar/main]
bottom = true
width = 100%
height = 24
background = #222222
foreground = #dddddd
font-0 = fixed:size=10
modules-left = name title
[module/name]
type = custom/text
content = "$1 "
[module/title]
type = internal/xwindow
INI
  polybar -q -c "$E2E_OUT/polybar.ini" main >>"$E2E_OUT/polybar.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 20 "polybar to reserve its strip" strut_reserved
}

# lxpanel: a 30-pixel bottom panel holding only a task list.
lxpanel_start() {
  local dir=$XDG_CONFIG_HOME/lxpanel/pelto/panels
  mkdir -p "$dir"
  cat >"$dir/panel" <<'PANEL'
Global {
  edge=bottom
  align=left
  margin=0
  widthtype=percent
  width=100
  height=30
  transparent=0
  background=0
  setdocktype=1
  setpartialstrut=1
  autohide=0
  iconsize=24
}
Plugin {
  type=taskbar
  expand=1
  Config {
    ShowAllDesks=0
    UseMouseWheel=1
    UseUrgencyHint=1
    FlatButton=0
    MaxTaskWidth=150
    spacing=1
  }
}
PANEL
  lxpanel --profile pelto >>"$E2E_OUT/lxpanel.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 20 "lxpanel to reserve its strip" strut_reserved
  DESK_TASKS=0,$((SCREEN_H - 30)),$SCREEN_W,30
  DESK_PLAIN_PANEL=1  # an empty task list is one grey
}

# xfce4-panel: a 30-pixel bottom panel holding only a task list, read from
# xfconf (which needs the session bus).
xfce_panel_start() {
  local dir=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
  mkdir -p "$dir"
  cat >"$dir/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=10;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="tasklist"/>
  </property>
</channel>
XML
  xfce4-panel --disable-wm-check >>"$E2E_OUT/xfce4-panel.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 30 "xfce4-panel to reserve its strip" strut_reserved
  DESK_TASKS=0,$((SCREEN_H - 30)),$SCREEN_W,30
}

# A compositing manager, once it draws the screen: it paints the root's
# colour itself, so the root shows again after xsetroot only through it.
picom_start() {
  picom --backend xrender --no-fading-openclose --shadow-exclude 'class_g = "pelto"' >>"$E2E_OUT/picom.log" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 10 "picom to take the screen" composited
  E2E_COMPOSITED=1
}
composited() { "$PELTO_PROBE" composited; }

# Under a compositing manager that paints no root colour (kwin_x11, mutter,
# metacity's and xfwm4's compositors), a desktop-type window of the
# desktop's colour is the backdrop, as a file manager's desktop would be.
backdrop_start() {
  "$PELTO_PROBE" backdrop "${E2E_BG#\#}" >"$E2E_OUT/backdrop.out" 2>&1 &
  E2E_PIDS+=($!)
  wait_for 10 "the backdrop to be shown" backdrop_shown
}
backdrop_shown() { [[ $("$PELTO_PROBE" pixel 1 1) == "${E2E_BG#\#}" ]]; }
