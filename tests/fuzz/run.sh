#!/bin/bash
# Runs each libFuzzer target for a bounded time, seeded from the test fixtures. A failing input is left
# in tests/fuzz/found/ to become a fixture of a regular test.
# usage: tests/fuzz/run.sh BUILD-DIR SECONDS
set -uo pipefail
BUILD=${1:?usage: $0 BUILD-DIR SECONDS}
SECONDS_EACH=${2:-60}
HERE=$(cd "$(dirname "$0")" && pwd)
FIXTURES="$HERE/../model/fixtures"
status=0
for target in data_file estimate settings journal_line journal_round_trip; do
    case $target in
    estimate) seeds=("$HERE/seeds/estimates") ;;
    journal_line) seeds=("$HERE/seeds/journal_lines" "$FIXTURES/journals") ;;
    journal_round_trip) seeds=("$HERE/seeds/journal_records") ;;
    *) seeds=("$FIXTURES") ;;
    esac
    corpus=$(mktemp -d)
    mkdir -p "$HERE/found"
    if "$BUILD/tests/fuzz/fuzz_$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$HERE/found/$target-" "$corpus" "${seeds[@]}" >"$corpus.log" 2>&1; then
        echo "fuzz_$target: $(grep -Eo 'Done [0-9]+ runs' "$corpus.log" | tail -n1), no failure"
    else
        echo "fuzz_$target: FAILED"
        tail -n 30 "$corpus.log"
        status=1
    fi
    rm -rf "$corpus" "$corpus.log"
    rmdir "$HERE/found" 2>/dev/null
done
exit $status
