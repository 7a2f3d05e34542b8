#!/usr/bin/env bash
# Fails when a C++ file (*.cpp, *.h) under src/ dataservice/ tests/ bench/ is not as clang-format leaves it under
# the root .clang-format. To mend: clang-format -i on the files it names.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -d '' files < <(find src dataservice tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! clang-format --dry-run --Werror "${files[@]}" 2>"$report"; then
    grep -o '^[^:]*\.\(cpp\|h\):' "$report" | sort -u | sed 's/:$/: not formatted (clang-format -i)/'
    echo "check_format: run clang-format -i on the files above"
    exit 1
fi
