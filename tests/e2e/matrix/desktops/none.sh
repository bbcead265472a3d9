# A bare X server: no window manager, no panel. Nothing keeps a window on
# top here but its own doing.
DESK_INFO="no window manager (Xvfb alone)"
NA[taskbar]="no panel, so no task list"
NA[workspaces]="no window manager, so one screen and no workspaces"
NA[wm_restart]="no window manager to restart"
desk_up() { :; }
