#!/usr/bin/env bash
# scripts/check-floors on the repository's own tree, which must keep its floors, and on small trees
# of its own in a scratch folder: three floors (low/ at the bottom, a platform layer os/, and
# high/ with its own deeper floor high/top/), one file planted in each case.
# Usage: check_floors_test.sh REPOSITORY SCRATCH_FOLDER
set -uo pipefail
repo=$1
scratch=$(mktemp -d "${2:-${TMPDIR:-/tmp}}/check_floors.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
check="$repo/scripts/check-floors"
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# The repository's own tree keeps its floors (less the exceptions it lists).
out=$("$check" 2>&1) || fail "the repository's tree: $out"

# A fixture tree; each case adds files to a fresh copy.
make_tree() {
  local t=$1
  mkdir -p "$t/docs" "$t/src/low" "$t/src/os" "$t/src/high/top" "$t/src/side"
  cat >"$t/docs/architecture.md" <<'TABLE'
Some words before the table.
<!-- floors -->
| Floor | Folders | OS | What lives there | May include |
|---|---|---|---|---|
| 1 | `low/` | no | the ground | nothing |
| 2 | `os/` | yes | system calls | low |
| 3 | `high/` `side/` | no | two folders on one floor | os and below |
| 4 | `high/top/` | no | a deeper folder above its parent | high and below |
<!-- /floors -->
TABLE
  printf '#pragma once\n' >"$t/src/low/base.h"
  printf '#pragma once\n#include <unistd.h>\n#include "low/base.h"\n' >"$t/src/os/calls.h"
  printf '#include "os/calls.h"\n#include "low/base.h"\n#include <vector>\n#include "high/own.h"\n' >"$t/src/high/user.cpp"
  printf '#pragma once\n' >"$t/src/high/own.h"
  printf '#pragma once\n#include "high/own.h"\n' >"$t/src/high/top/top.h"
  printf '#pragma once\n' >"$t/src/side/side.h"
}

# case name | expected status | file to write | its text | text the output must hold
cases=(
  "a clean tree passes|0|||the floors hold"
  "an include that runs up fails|1|low/up.h|#include \"high/own.h\"|src/low/up.h:1: includes high/own.h, which runs up from low/ (floor 1) to high/ (floor 3)"
  "a folder reaching its own deeper floor fails|1|high/down.cpp|#include \"high/top/top.h\"|runs up from high/ (floor 3) to high/top/ (floor 4)"
  "a folder on the same floor fails|1|side/s.cpp|#include \"high/own.h\"|runs sideways from side/ (floor 3) to high/ (floor 3)"
  "an OS header outside the platform layers fails|1|high/sys.cpp|#include <sys/stat.h>|includes the system header <sys/stat.h>, but high/ is not a platform layer"
  "an SDL header outside the platform layers fails|1|low/window.cpp|#include <SDL.h>|includes the system header <SDL.h>"
  "a file on no floor fails|1|nowhere/lost.h|#pragma once|src/nowhere/lost.h: lies on no floor"
  "an include of a header moved away fails|1|high/stale.cpp|#include \"low/moved.h\"|src/high/stale.cpp:1: includes low/moved.h, which is not under src/"
  "a library's own header passes|0|high/lib.cpp|#include \"png.h\"|the floors hold"
  "a listed exception passes|0|low/up.h|#include \"high/own.h\"|less 1 known exception"
  "an exception no longer needed fails|1|||'low/gone.h high/own.h' no longer occurs"
  "an exception without a reason is refused|2|||is 'FILE INCLUDE REASON'"
)
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r name want file text expect <<<"$c"
  n=$((n + 1))
  t="$scratch/case$n"
  make_tree "$t"
  [[ -n $file ]] && { mkdir -p "$(dirname "$t/src/$file")"; printf '%s\n' "$text" >"$t/src/$file"; }
  case $name in
  "a listed exception passes") echo "low/up.h high/own.h  the ground asks the floor above for now" >"$t/docs/floor-exceptions.txt" ;;
  "an exception no longer needed fails") echo "low/gone.h high/own.h  a file since mended" >"$t/docs/floor-exceptions.txt" ;;
  "an exception without a reason is refused") echo "low/up.h high/own.h" >"$t/docs/floor-exceptions.txt" ;;
  esac
  out=$("$check" --root "$t" 2>&1)
  got=$?
  [[ $got == "$want" ]] || fail "$name: exit status $got, not $want: $out"
  [[ $out == *"$expect"* ]] || fail "$name: the output lacks '$expect': $out"
done

# A broken table is a usage error, not a pass.
t="$scratch/no_table"
make_tree "$t"
echo "no table here" >"$t/docs/architecture.md"
out=$("$check" --root "$t" 2>&1)
[[ $? == 2 && $out == *"has no floors table"* ]] || fail "a missing floors table: $out"
out=$("$check" --bogus 2>&1)
[[ $? == 2 && $out == *"does not take '--bogus'"* ]] || fail "an unknown argument: $out"

((failed)) && exit 1
echo "check-floors: all cases passed"
