#!/bin/bash
# The real program with a real XEmbed tray host (trayer) and a window manager (openbox): the tray icon and
# its menu, the global hotkey, and the handover from a second start.
# usage: tray_hotkey_test.sh PATH-TO-ORVANTA PATH-TO-X11_PROBE
APP=${1:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
PROBE=${2:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
start_xvfb
start_wm
numlockx off

hidden() { ! visible; }
main_window_shown() { [ -n "$(main_window)" ] && visible; }
picture_is() { [ "$(icon_picture "$ICON")" = "$1" ]; }
picture_is_not() { ! picture_is "$1"; }
closed_to_tray() { ! wm_state_is "$1" 1 && hidden; }
num_lock_on() { "$PROBE" num-lock; }

start_tray

# --- The tray icon and its menu ---
start_app tray
check "the icon is embedded in the tray" wait_until 20 has_tray_icon
ICON=$(tray_icon)
check "the window starts hidden as the settings say" hidden
xdotool mousemove --window "$ICON" 10 10 click 1
caught_up "$ICON" || fail "the program did not read the click"
sleep 0.7 # time for a window that the click might have shown to be mapped
check "a single click does nothing" hidden
xdotool mousemove --window "$ICON" 10 10 click --repeat 2 --delay 60 1
check "a double-click shows the window" wait_until 10 visible
idle=$(icon_picture "$ICON")
choose_from_tray_menu "$ICON" t # S&tart/Stop
check "Start/Stop from the menu changes the picture" wait_until 10 picture_is_not "$idle"
sleep 1.2 # the session runs a while
choose_from_tray_menu "$ICON" t
check "and stopping brings the idle picture back" wait_until 10 picture_is "$idle"
choose_from_tray_menu "$ICON" s # &Show/Hide
check "Show/Hide hides the window" wait_until 10 hidden
choose_from_tray_menu "$ICON" s
check "Show/Hide shows it again" wait_until 10 visible
choose_from_tray_menu "$ICON" t
check "Start/Stop starts another session" wait_until 10 picture_is_not "$idle"
sleep 1.5 # the session runs a while
choose_from_tray_menu "$ICON" x # E&xit
timeout 20 tail --pid="$APP_PID" -f /dev/null
kill -0 "$APP_PID" 2>/dev/null && kill -KILL "$APP_PID"
wait "$APP_PID"
RC=$?
check "Exit ends with code 0" [ "$RC" = 0 ]
check "Exit books the running session" [ "$(record_field 1 3 "$DATA/ov.data")" = 5 ]
check "Exit writes the settings" grep -q "Shifts=5" "$DATA/ovconf"
check "the icon is removed at the end" [ -z "$(tray_icons)" ]

# --- The settings dialog open at an end by SIGTERM: cancelled, both files written ---
start_app settings
wait_until 20 has_tray_icon
ICON=$(tray_icon)
choose_from_tray_menu "$ICON" t
choose_from_tray_menu "$ICON" e # S&ettings
check "the settings dialog opens from the menu" wait_until 10 window_viewable "Orvanta settings"
# The dialog's own event loop runs: it answers.
check "the settings dialog answers" caught_up "$(window_id "Orvanta settings")"
end_with TERM "$APP_PID"
check "SIGTERM with the settings dialog open ends with code 0" [ "$RC" = 0 ]
check "the session is booked" [ "$(record_field 1 3 "$DATA/ov.data")" = 4 ]
check "nothing of the dialog is stored" grep -q "Shifts=5" "$DATA/ovconf"

# --- The global hotkey ---
start_app hotkey '[Main]\r\nDisplayFormOnLoad=1\r\n'
wait_until 20 visible
WIN=$(main_window)
xdotool windowactivate --sync "$WIN"
press_hotkey
check "Alt+Shift+T hides the active window" wait_until 10 hidden
press_hotkey
check "Alt+Shift+T shows a hidden one" wait_until 10 visible
numlockx on
wait_until 5 num_lock_on || die "Num Lock stayed off"
xdotool windowactivate --sync "$WIN"
press_hotkey
check "with Num Lock on it hides" wait_until 10 hidden
press_hotkey
check "with Num Lock on it shows" wait_until 10 visible
numlockx off
end_with TERM "$APP_PID"

# Another client holds one variant of the combination: the registration fails with the exact message,
# and the variants already grabbed are given back.
"$PROBE" grab numlock >"$WORK/grab.out" &
GRAB=$!
remember "$GRAB"
wait_until 10 grep -q . "$WORK/grab.out"
# While that box is open, the commands that read and quit are answered, and quit ends the program as
# any end does: the box closes, and both files are written.
start_app boxed '[Main]\r\nDisplayFormOnLoad=1\r\n'
wait_until 20 box_shown || fail "boxed: no box at start-up"
table=$(cat "$DATA/ov.data")
boxed() { XDG_DATA_HOME="$WORK/boxed" timeout 20 "$APP" "$@" 2>&1; }
check "status is answered while the start-up's box is open" [ "$(boxed status)" = "Nothing is running" ]
check "and projects" eval '[[ "$(boxed projects --format json)" == "[{\"title\":\"Report\",\"estimate\":36000,"* ]]'
check "quit is answered" boxed quit
timeout 20 tail --pid="$APP_PID" -f /dev/null
kill -0 "$APP_PID" 2>/dev/null && kill -KILL "$APP_PID"
wait "$APP_PID"
check "and ends the program with code 0" [ $? = 0 ]
check "which writes the settings" grep -q "Shifts=5" "$DATA/ovconf"
check "and the table as it was" [ "$(cat "$DATA/ov.data")" = "$table" ]
start_app taken '[Main]\r\nDisplayFormOnLoad=1\r\n'
check "a taken combination gives a box at start-up" wait_until 20 box_shown
check "the box comes before the window" hidden
xdotool windowactivate --sync "$(box_window)" key Return
check "once answered, start-up goes on and shows the window" wait_until 10 main_window_shown
kill -TERM "$GRAB"
wait "$GRAB" 2>/dev/null
xdotool windowactivate --sync "$(main_window)"
press_hotkey
caught_up "$(main_window)" || fail "the program did not read the press"
sleep 1 # time for a hide that the press might have caused to reach the X server
check "no grab is left behind: the press does not reach Orvanta" visible
"$PROBE" grab all >"$WORK/grab2.out" &
remember $!
check "nobody holds any variant now" wait_until 10 grep -qx grabbed "$WORK/grab2.out"
kill -TERM "${PIDS[-1]}"
end_with TERM "$APP_PID"

start_app disabled '[Hotkey]\r\nEnable=0\r\n[Main]\r\nDisplayFormOnLoad=1\r\n'
wait_until 20 visible
"$PROBE" grab all >"$WORK/grab3.out" &
remember $!
check "with the hotkey disabled nothing is grabbed" wait_until 10 grep -qx grabbed "$WORK/grab3.out"
kill -TERM "${PIDS[-1]}"
end_with TERM "$APP_PID"

# --- A second start hands over to the first ---
start_app twice
wait_until 20 has_tray_icon
before=$(stat -c %Y.%s "$DATA/ov.data")
XDG_DATA_HOME="$WORK/twice" timeout 20 "$APP" >"$WORK/second.out" 2>&1
check "the second start ends with code 0" [ $? = 0 ]
check "the first copy shows its window" wait_until 10 visible
check "there is one tray icon" [ "$(tray_icons | wc -l)" = 1 ]
check "the second start touched no file" [ "$(stat -c %Y.%s "$DATA/ov.data")" = "$before" ]
end_with TERM "$APP_PID"
check "the first copy writes its files at its end" grep -q "DisplayFormOnLoad" "$DATA/ovconf"

# --- The tray host goes away and comes back ---
start_app restart
wait_until 20 has_tray_icon
stop_tray
start_tray
check "the icon comes back when the tray host restarts" wait_until 20 has_tray_icon
end_with TERM "$APP_PID"

# --- No notification area at all ---
stop_tray
start_app notray
check "without a tray the window shows at start-up" wait_until 20 visible
WIN=$(main_window)
xdotool windowactivate --sync "$WIN" key --clearmodifiers alt+F4
check "closing it minimises it instead of hiding it" wait_until 10 wm_state_is "$WIN" 3
start_tray
check "a tray host that appears gets the icon" wait_until 20 has_tray_icon
xdotool windowactivate --sync "$WIN" 2>/dev/null; xdotool windowmap "$WIN" 2>/dev/null
wait_until 10 visible
xdotool windowactivate --sync "$WIN" key --clearmodifiers alt+F4
check "then closing hides again" wait_until 10 closed_to_tray "$WIN"
end_with TERM "$APP_PID"

finish
