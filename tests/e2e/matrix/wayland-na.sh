# What a headless Wayland compositor here cannot offer the scenarios: the
# probes drive its pointer only (no keys), and there is no panel.
NA[taskbar]="no panel on the headless compositor"
NA[focus]="keys go to the compositor, which the probes cannot send; its focus is not an X client's to read"
NA[keys]="the probes send no keys through the compositor"
NA[dialog]="the dialog's entry is reached with the menu's keys, which the probes cannot send through the compositor"
NA[workspaces]="one output and one workspace on the headless compositor"
NA[remap]="the ants are the compositor's surface (a layer surface or an unmanaged strip): no other client maps or iconifies them"
NA[wm_restart]="the compositor is the display server: restarting it ends the session"
