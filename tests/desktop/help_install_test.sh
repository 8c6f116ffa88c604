#!/bin/bash
# The help and web-page commands through a stand-in xdg-open that records what it is asked to open; an
# installation into a folder of its own; and the Debian package, unpacked into a root of its own and
# started from there. Nothing is installed on the machine: everything stays in the test's folder.
# usage: help_install_test.sh BUILD-DIR
BUILD=$(cd "${1:?usage: $0 BUILD-DIR}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"
start_xvfb
start_wm

mkdir -p "$WORK/bin"
cat >"$WORK/bin/xdg-open" <<STUB
#!/bin/sh
printf '%s\n' "\$*" >>"$WORK/opened"
STUB
chmod +x "$WORK/bin/xdg-open"
export PATH="$WORK/bin:$PATH"

# run_from PROGRAM NAME [FOLDER]: starts PROGRAM on a data folder of its own, from FOLDER, window shown.
run_from() {
    mkdir -p "$WORK/$2/orvanta"
    printf 'A\r\n0 0 0\r\n' >"$WORK/$2/orvanta/ov.data"
    (cd "${3:-$WORK}" && XDG_DATA_HOME="$WORK/$2" exec "$1") >"$WORK/$2.out" 2>"$WORK/$2.err" &
    APP_PID=$!
    remember "$APP_PID"
    wait_until 20 window_viewable Orvanta || fail "$2: the window never showed"
    WIN=$(xdotool search --onlyvisible --name '^Orvanta$' | head -n1)
}
# press KEY...: empties the record of what was opened, then types the keys into the window.
press() { : >"$WORK/opened"; xdotool windowactivate --sync "$WIN" key "$@"; }
opened() { cat "$WORK/opened" 2>/dev/null; }
recorded() { [ -s "$WORK/opened" ]; }
# No stand-in xdg-open is running: each one started has written its line.
openers_done() { ! pgrep -f -- "$WORK/bin/xdg-open" >/dev/null; }

# The help page beside the program in the build tree, never the one in the current folder.
mkdir -p "$WORK/decoy"
echo "<p>not the help page</p>" >"$WORK/decoy/orvanta-help.html"
run_from "$BUILD/orvanta" built "$WORK/decoy"
press F1
wait_until 10 recorded
check "F1 opens the page beside the program" [ "$(opened)" = "file://$BUILD/orvanta-help.html" ]
press F2
wait_until 10 recorded
check "F2 opens the web page" [ "$(opened)" = "http://www.orvanta.org/Orvanta/search/?v=2.0" ]
end_with TERM "$APP_PID"

# No page at all: nothing opens and nothing is said.
mkdir -p "$WORK/alone"
cp "$BUILD/orvanta" "$BUILD/orvanta-program.so" "$WORK/alone/"
cp "$WORK/decoy/orvanta-help.html" "$WORK/orvanta-help.html"
run_from "$WORK/alone/orvanta" nopage "$WORK"
# F2 after F1: once the web page is recorded and no opener runs any more, F1 has been handled (keys are
# handled in order, and a box from F1 would have taken F2), and whatever F1 opened is recorded too.
press F1 F2
wait_until 10 recorded && wait_until 10 openers_done
check "without a page F1 opens nothing" [ "$(opened)" = "http://www.orvanta.org/Orvanta/search/?v=2.0" ]
check "and shows no box" [ "$(xdotool search --onlyvisible --name '^Orvanta$' | wc -l)" = 1 ]
end_with TERM "$APP_PID"

# An installation into a folder of its own.
cmake --install "$BUILD" --prefix "$WORK/prefix" >"$WORK/install.log" 2>&1 || fail "cmake --install"
check "the desktop entry is valid" desktop-file-validate "$WORK/prefix/share/applications/org.orvanta.Orvanta.desktop"
check "the AppStream metadata is valid" appstreamcli validate --no-net "$WORK/prefix/share/metainfo/org.orvanta.Orvanta.metainfo.xml"
check "the icon is in the hicolor theme" test -f "$WORK/prefix/share/icons/hicolor/scalable/apps/orvanta.svg" \
    -a -f "$WORK/prefix/share/icons/hicolor/48x48/apps/orvanta.png"
check "the manual page is installed" [ -f "$WORK/prefix/share/man/man1/orvanta.1.gz" ]
check "the D-Bus interface is installed" python3 -c "import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])" \
    "$WORK/prefix/share/dbus-1/interfaces/org.orvanta.Orvanta1.xml"
run_from "$WORK/prefix/bin/orvanta" installed "$WORK/decoy"
press F1
wait_until 10 recorded
check "the installed program finds its installed help page" [ "$(opened)" = "file://$WORK/prefix/share/orvanta/orvanta-help.html" ]
end_with TERM "$APP_PID"
check "the installed program ends in order" [ "$RC" = 0 ]

# The Debian package.
cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/package" >"$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log"; fail "cpack"; }
DEB=$(ls "$WORK"/package/orvanta_*.deb 2>/dev/null | head -n1)
check "cpack makes a package" [ -n "$DEB" ]
check "the package depends on the Qt and xcb libraries it uses" sh -c \
    "dpkg-deb -f '$DEB' Depends | grep -q libqt6widgets6 && dpkg-deb -f '$DEB' Depends | grep -q libxcb1 && dpkg-deb -f '$DEB' Depends | grep -q qt6-qpa-plugins"
if command -v lintian >/dev/null; then
    TMPDIR="$WORK" lintian "$DEB" >"$WORK/lintian.log" 2>&1 # its scratch files go with the test's folder
    check "lintian finds no error" sh -c "! grep -q '^E:' '$WORK/lintian.log'"
fi
ROOT="$WORK/package-root"
if dpkg-deb -x "$DEB" "$ROOT"; then
    ok "the package unpacks"
    check "its change log's entry is the package's version" \
        [ "$(zcat "$ROOT/usr/share/doc/orvanta/changelog.Debian.gz" | sed -n '1s/^orvanta (\([^)]*\)).*/\1/p')" = \
        "$(dpkg-deb -f "$DEB" Version)" ]
    run_from "$ROOT/usr/bin/orvanta" packaged "$WORK/decoy"
    press F1
    wait_until 10 recorded
    check "the packaged program finds its help page" [ "$(opened)" = "file://$ROOT/usr/share/orvanta/orvanta-help.html" ]
    end_with TERM "$APP_PID"
    check "the packaged program ends in order on SIGTERM" [ "$RC" = 0 ]
    check "and writes its files" [ -s "$WORK/packaged/orvanta/ovconf" ]
else
    fail "the package unpacks"
fi

finish
