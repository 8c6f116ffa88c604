#!/bin/bash
# The windows as a screen reader meets them, read with a11y.py through an accessibility bus of the test's
# own: every control of the main window, the new-project dialog and the settings dialog that takes the
# focus or acts has a name (a combo box, read by its value, a label that names it) and a role that says
# what it is; the main window is a window named Orvanta, and its buttons come in their order on the
# screen. On the way, the keyboard reaches the dialogs: Ctrl+N, and the tray menu's items, which the Menu
# key and Shift+F10 open on the window, chosen by their letters.
# usage: screen_reader_test.sh PATH-TO-ORVANTA PATH-TO-X11_PROBE
APP=${1:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
# shellcheck disable=SC2034 # PROBE is read by lib.sh
PROBE=${2:?usage: $0 PATH-TO-ORVANTA PATH-TO-X11_PROBE}
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh source-path=SCRIPTDIR
source "$HERE/lib.sh"
export TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8
PY=/usr/bin/python3 # with python3-dbus and python3-gi
A11Y_PY="$HERE/a11y.py"
$PY -c 'import dbus, dbus.mainloop.glib, gi.repository.GLib' 2>/dev/null || die "$PY lacks python3-dbus or python3-gi"

start_xvfb
start_session_bus
# The accessibility bus, and the stand-in for the desktop's service that names it on the session bus.
dbus-daemon --session --fork --print-pid --print-address >"$WORK/a11y" || die "no accessibility bus (dbus-daemon)"
{ read -r A11Y && read -r pid; } <"$WORK/a11y"
remember "$pid"
$PY "$A11Y_PY" serve "$A11Y" >"$WORK/serve.out" 2>&1 &
remember $!
# (asked whether the name is owned: a call to it would start the desktop's own service in its place)
served() { dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'; }
wait_until 10 served || die "the accessibility bus service did not start"
unset AT_SPI_BUS_ADDRESS QT_LINUX_ACCESSIBILITY_ALWAYS_ON

# No notification area: the window shows from the start, with the keyboard.
start_app reader '[Main]\r\nDisplayFormOnLoad=1\r\nselected=0\r\n[Hotkey]\r\nEnable=0\r\n'

# read_window NAME FILE: the showing window NAME as a11y.py's tree, into FILE.
read_window() { $PY "$A11Y_PY" tree "$A11Y" "$1" >"$2" 2>/dev/null; }
gone() { ! read_window "$1" /dev/null; }
# The controls of a tree that take the focus or act (as role TAB name TAB labels) whose name, or for a
# combo box whose label, is empty, or whose role says nothing.
unnamed() {
    awk -F'\t' 'NR > 1 && ($8 == 1 || $9 != "") &&
        ($2 == "" || ($1 == "combo box" && $3 == "") || $1 == "filler" || $1 == "unknown") {
            print "  unnamed: " $1 "\t" $2 "\t" $3 }' "$1"
}
# check_names NAME FILE: every control of the tree has a name; the tree is shown when one has not.
check_names() {
    local missing
    missing=$(unnamed "$2")
    if [ -n "$(awk -F'\t' 'NR > 1 && ($8 == 1 || $9 != "")' "$2")" ] && [ -z "$missing" ]; then
        ok "$1: every control that takes the focus or acts has a name and a role"
    else
        fail "$1: every control that takes the focus or acts has a name and a role"
        echo "$missing"
        cat "$2"
    fi
}

main=$WORK/main.tree
check "the main window can be read" wait_until 20 read_window Orvanta "$main"
check "the main window is a window named Orvanta" \
    awk -F'\t' 'NR == 1 {found = ($1 == "frame" || $1 == "window") && $2 == "Orvanta"} END {exit !found}' "$main"
check_names "main window" "$main"
check "the project list is named" grep -qP '^list\tProjects\t' "$main"
buttons=$(awk -F'\t' '$1 == "push button" {print $4 "\t" $2}' "$main")
check "the six buttons come from left to right" \
    awk -F'\t' 'NR > 1 && $1 <= x {bad = 1} {x = $1} END {exit bad || NR != 6}' <<<"$buttons"
[ "$FAILS" = 0 ] || echo "$buttons"

# Ctrl+N: the new-project dialog; Enter with no title closes it and adds nothing.
added=$WORK/add.tree
xdotool key ctrl+n
check "Ctrl+N opens the new-project dialog" wait_until 20 read_window newProjectDlg "$added"
check_names "new-project dialog" "$added"
named_by_label() { grep -qP "^text\t\Q$1\E\t" "$added"; }
check "the fields are named by their labels" \
    eval 'named_by_label "Project/activity title" && named_by_label "Estimated duration (hh:mm, optional)"'
xdotool key Return
check "Enter closes it" wait_until 10 gone newProjectDlg

# With no window manager, nothing gives the keyboard back to the window when a dialog closes: a second
# start does.
focus_window() { XDG_DATA_HOME="$WORK/reader" "$APP" show && wait_until 10 focused; }
focused() { [ "$(xdotool getwindowfocus getwindowname 2>/dev/null)" = Orvanta ]; }

# The Menu key, then e: the settings.
focus_window
settings=$WORK/settings.tree
xdotool key Menu
check "the Menu key opens the tray menu's items on the window" wait_until 10 tray_menu_ready
xdotool key e
check "its letter e opens the settings" wait_until 20 read_window "Orvanta settings" "$settings"
check_names "settings dialog" "$settings"
check "the key's combo box is named by a label" grep -qP '^combo box\t[^\t]*\tHotkey key(\||\t)' "$settings"
xdotool key Return
check "Enter closes them" wait_until 10 gone "Orvanta settings"

# Shift+F10 opens the same items; Esc closes them.
focus_window
xdotool key shift+F10
check "Shift+F10 opens them too" wait_until 10 tray_menu_ready
xdotool key Escape
check "Esc closes them" wait_until 10 tray_menu_closed
finish
