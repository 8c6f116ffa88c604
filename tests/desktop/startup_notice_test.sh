#!/bin/bash
# A launcher's notice that Orvanta is starting (a busy cursor until the first window shows) ends also when
# Orvanta starts in a tray that has no window of its own (a StatusNotifierItem, here before a stand-in of
# the panel's watcher on a private bus), and when a second start hands over to the running copy.
# Usage: startup_notice_test.sh ORVANTA_BINARY X11_PROBE
APP=$1
PROBE=$2
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/lib.sh"
start_xvfb
start_session_bus
start_sni_watcher

# listen NAME: the startup-notification messages on the root window, into $WORK/NAME.startup.
listen() {
    "$PROBE" startup-messages 30 >"$WORK/$1.startup" 2>"$WORK/$1.listening" &
    remember $!
    wait_until 10 grep -q ready "$WORK/$1.listening"
}
ended() { grep -qxF "remove: ID=$2" "$WORK/$1.startup"; }
hidden() { [ -z "$(main_window)" ] || ! visible; }

listen hidden
DESKTOP_STARTUP_ID='launch hidden_TIME42' start_app hidden '[Hotkey]\r\nEnable=0\r\n[Main]\r\nDisplayFormOnLoad=0\r\n'
check "the item is in the tray" wait_until 20 grep -q RegisterStatusNotifierItem "$WORK/watcher.log"
check "a start in the tray ends the launcher's notice" wait_until 10 ended hidden '"launch hidden_TIME42"'
check "and shows no window" hidden
listen second
DESKTOP_STARTUP_ID=launch-second_TIME44 XDG_DATA_HOME="$WORK/hidden" timeout 20 "$APP" >"$WORK/second.out" 2>&1
check "a second start hands over" [ $? = 0 ]
check "and ends its launcher's notice itself" wait_until 10 ended second launch-second_TIME44
end_with TERM "$APP_PID"

listen shown
DESKTOP_STARTUP_ID=launch-shown_TIME43 start_app shown '[Hotkey]\r\nEnable=0\r\n[Main]\r\nDisplayFormOnLoad=1\r\n'
check "a start that shows its window ends it too" wait_until 10 ended shown launch-shown_TIME43
end_with TERM "$APP_PID"
finish
