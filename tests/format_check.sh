#!/bin/bash
# Every C++ source file (*.h and *.cpp under src, tests, bench and resources) is laid out as the
# repository's .clang-format says. Prints each file that is not, with the change clang-format would make,
# and fails; `clang-format -i FILE` mends it. The files are found in the folder, not through git, so an
# unpacked source archive is checked the same way.
# usage: format_check.sh SOURCE-DIR [CLANG-FORMAT]   (default clang-format-14, Debian package clang-format)
set -uo pipefail
cd "${1:?usage: $0 SOURCE-DIR [CLANG-FORMAT]}" || exit 2
FORMAT=${2:-clang-format-14}
command -v "$FORMAT" >/dev/null || { echo "$FORMAT is not installed (Debian package clang-format)"; exit 2; }
[ -f .clang-format ] || { echo "no .clang-format in $PWD"; exit 2; }

mapfile -d '' files < <(find src tests bench resources -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
[ ${#files[@]} -gt 0 ] || { echo "no source files under $PWD"; exit 2; }

# One run over every file names those it would change; each of them is then shown with its change.
report=$("$FORMAT" --style=file --dry-run --Werror "${files[@]}" 2>&1)
status=$?
mapfile -t unformatted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u)
if [ $status -ne 0 ] && [ ${#unformatted[@]} = 0 ]; then
    echo "$report"
    echo "$FORMAT failed"
    exit 1
fi
for file in "${unformatted[@]}"; do
    echo "not formatted: $file"
    "$FORMAT" --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" - | head -n 40
done
echo "${#files[@]} files checked, ${#unformatted[@]} not formatted"
[ ${#unformatted[@]} = 0 ]
