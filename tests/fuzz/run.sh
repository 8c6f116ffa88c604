#!/bin/bash
# Runs each libFuzzer target for a bounded time. Each starts from its corpus in tests/fuzz/corpus/TARGET,
# kept in the repository, and from the hand-written seeds and test fixtures. What a run finds that reaches
# code the corpus did not is merged back into the corpus folder, to be committed. A failing input is left in
# tests/fuzz/found/ to become a fixture of a regular test.
# usage: tests/fuzz/run.sh BUILD-DIR SECONDS
set -uo pipefail
BUILD=${1:?usage: $0 BUILD-DIR SECONDS}
SECONDS_EACH=${2:-30}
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
    fuzzer="$BUILD/tests/fuzz/fuzz_$target"
    kept="$HERE/corpus/$target"
    mkdir -p "$kept" "$HERE/found"
    work=$(mktemp -d)
    cp -pr "$kept/." "$work/"
    if "$fuzzer" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$HERE/found/$target-" "$work" "${seeds[@]}" >"$work.log" 2>&1; then
        before=$(find "$kept" -type f | wc -l)
        "$fuzzer" -merge=1 -timeout=10 -rss_limit_mb=2048 "$kept" "$work" >>"$work.log" 2>&1
        echo "fuzz_$target: $(grep -Eo 'Done [0-9]+ runs' "$work.log" | tail -n1), no failure;" \
            "$(($(find "$kept" -type f | wc -l) - before)) new input(s) in tests/fuzz/corpus/$target"
    else
        echo "fuzz_$target: FAILED"
        tail -n 30 "$work.log"
        status=1
    fi
    rm -rf "$work" "$work.log"
    rmdir "$HERE/found" 2>/dev/null
done
exit $status
