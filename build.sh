#!/usr/bin/env bash
# Installs what Orvanta needs on Debian 12, builds it, and then starts it or runs every test.
#   ./build.sh run     install what is missing, build, start Orvanta
#   ./build.sh test    install what is missing, build (also with sanitizers), run every test
#   ./build.sh screenshot   the same set-up, then takes docs/screenshot.png, docs/tray.png and docs/history.png
set -euo pipefail
cd "$(dirname "$0")"

# The packages to have, from packages.txt (one a line, "#" starts a comment).
mapfile -t PACKAGES < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' packages.txt)
SCREENSHOT_PACKAGES=(imagemagick)
BUILD_DIR=${BUILD_DIR:-build}
SANITIZE_DIR=${SANITIZE_DIR:-build-sanitize}
FUZZ_DIR=${FUZZ_DIR:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-30}
TEST_JOBS=${TEST_JOBS:-2}

install_missing() { # install_missing [MORE-PACKAGES...]
    local missing=() p
    for p in "${PACKAGES[@]}" "$@"; do
        [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ] || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" = 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -o DPkg::Lock::Timeout=300 &&
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
        -o DPkg::Lock::Timeout=300 "${missing[@]}"
}

# phase COMMAND...: runs the command and notes how long it took in PHASES; its exit status is the command's
# (set -e does not reach into a command tested this way, so the functions it runs chain their steps).
PHASES=()
phase() {
    local began=$SECONDS rc=0
    "$@" || rc=$?
    PHASES+=("$(printf '%4d s  %s' $((SECONDS - began)) "$*")")
    echo "-- $((SECONDS - began)) s: $*"
    return $rc
}

build() { # build DIR [cmake options...]
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" && cmake --build "$dir" --parallel
}

case "${1:-}" in
run)
    install_missing
    build "$BUILD_DIR"
    exec "$BUILD_DIR/orvanta"
    ;;
test)
    # Each phase says how long it took; the whole run is meant to stay within half an hour on two cores.
    status=0
    phase install_missing
    phase build "$BUILD_DIR" -DORVANTA_WERROR=ON
    phase build "$SANITIZE_DIR" -DORVANTA_SANITIZE=ON -DORVANTA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug -DORVANTA_WERROR=ON
    echo "== Tests =="
    phase ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600 -j "$TEST_JOBS" || status=1
    echo "== Tests with AddressSanitizer and UndefinedBehaviorSanitizer =="
    phase ctest --test-dir "$SANITIZE_DIR" --output-on-failure --timeout 900 -j "$TEST_JOBS" || status=1
    echo "== Fuzzing, ${FUZZ_SECONDS} s a target =="
    phase build "$FUZZ_DIR" -DCMAKE_CXX_COMPILER=clang++ -DORVANTA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_WERROR=ON
    phase tests/fuzz/run.sh "$FUZZ_DIR" "$FUZZ_SECONDS" || status=1
    echo "== Time each phase took =="
    printf '%s\n' "${PHASES[@]}"
    echo "all: $((SECONDS / 60)) min $((SECONDS % 60)) s"
    exit $status
    ;;
screenshot)
    install_missing "${SCREENSHOT_PACKAGES[@]}"
    build "$BUILD_DIR"
    docs/screenshot.sh "$BUILD_DIR/orvanta" "$BUILD_DIR/tests/x11_probe"
    ;;
*)
    echo "usage: $0 run|test|screenshot" >&2
    exit 2
    ;;
esac
