#!/usr/bin/env bash
# scripts/rewrite-moved-includes on a scratch tree written against old paths: whole quoted include
# paths of the table change, everything else (a longer path that starts alike, a system header, a
# comment naming the old path) stays as it was.
# Usage: rewrite_moved_includes_test.sh REPOSITORY SCRATCH_FOLDER
set -uo pipefail
repo=$1
t=$(mktemp -d "${2:-${TMPDIR:-/tmp}}/rewrite_moved.XXXXXX") || exit 1
trap 'rm -rf "$t"' EXIT
mkdir -p "$t/docs" "$t/src/a" "$t/tests/a"
printf '# moved\nold/x.h new/x.h\n' >"$t/docs/moved-headers.txt"
cat >"$t/src/a/user.cpp" <<'SRC'
// old/x.h is where it was.
#include "old/x.h"
#include "old/x.hpp"
#  include   "old/x.h"
#include <old/x.h>
SRC
printf '#include "old/x.h"\n' >"$t/tests/a/user_test.cpp"
out=$("$repo/scripts/rewrite-moved-includes" --root "$t" 2>&1) || { echo "FAILED: exit status $?: $out"; exit 1; }
expected='// old/x.h is where it was.
#include "new/x.h"
#include "old/x.hpp"
#  include   "new/x.h"
#include <old/x.h>'
failed=0
[[ $(cat "$t/src/a/user.cpp") == "$expected" ]] || { echo "FAILED: src/a/user.cpp became:"; cat "$t/src/a/user.cpp"; failed=1; }
[[ $(cat "$t/tests/a/user_test.cpp") == '#include "new/x.h"' ]] || { echo "FAILED: the test's include stayed"; failed=1; }
[[ $out == *"src/a/user.cpp"* && $out == *"tests/a/user_test.cpp"* ]] || { echo "FAILED: the files rewritten are not named: $out"; failed=1; }
printf 'old/x.h\n' >"$t/docs/moved-headers.txt"
out=$("$repo/scripts/rewrite-moved-includes" --root "$t" 2>&1)
[[ $? == 2 && $out == *"a line is 'OLD NEW'"* ]] || { echo "FAILED: a broken table: $out"; failed=1; }
((failed)) && exit 1
echo "rewrite-moved-includes: all cases passed"
