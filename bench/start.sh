#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the statistika authors
# Instructions the whole program executes, against an empty C program
# built by the same compiler; valgrind's callgrind counts them.
# Usage: bench/start.sh [program] [C compiler]
set -euo pipefail
program=${1:-build/release/statistika}
cc=${2:-gcc}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

printf 'int main(void) { return 0; }\n' > "$tmp/empty.c"
"$cc" -O2 "$tmp/empty.c" -o "$tmp/empty"

count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null |
        sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
empty=$(count "$tmp/empty")
ours=$(count "$program")
awk -v e="$empty" -v o="$ours" 'BEGIN {
    printf "empty program %d, statistika %d instructions: %.2fx (goal 1.45x)\n", e, o, o / e
}'
