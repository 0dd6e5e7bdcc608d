#!/usr/bin/env bash
# Fails, naming the files, when a C++ file of the tree does not match the committed .clang-format.
set -euo pipefail
root=$1
format=${2:-clang-format}
cd "$root"
mapfile -d '' files < <(find src tests tools bench fuzz -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.c' \) -print0 | sort -z)
report=$("$format" --dry-run --Werror "${files[@]}" 2>&1) && {
  echo "${#files[@]} files match .clang-format"
  exit 0
}
bad=$(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)
echo "files that do not match .clang-format (run: $format -i FILE):"
printf '%s\n' "${bad:-$report}"
exit 1
