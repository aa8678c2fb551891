#!/usr/bin/env bash
# The layer check finds what it is for: run on a small tree of two libraries
# it passes the clean tree and fails, naming file and line, on each planted
# fault; on the order of the files inside a library, built into a small
# archive, it fails on a call from a file to one above it and on a file no
# level places; run on a copy of the repository it fails on one upward
# include planted in the data store, and on the repository's own build it
# passes. Usage: check_layers_test.sh REPOSITORY_ROOT [BUILD].
set -uo pipefail
repo=$1
repo_build=${2:-}
check=$repo/cmake/check_layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect() {  # expect pass|fail TREE [TEXT [BUILD]]: the check's outcome and a line of its report
  local want=$1 tree=$2 text=${3:-} build=${4:-} out rc
  out=$("$check" "$tree" $build 2>&1); rc=$?
  if [ "$want" = pass ] && [ $rc -ne 0 ]; then
    echo "FAIL: expected a clean check of $tree, got exit $rc:"; echo "$out"; failures=$((failures + 1)); return
  fi
  if [ "$want" = fail ] && [ $rc -ne 1 ]; then
    echo "FAIL: expected exit 1 for $tree, got $rc:"; echo "$out"; failures=$((failures + 1)); return
  fi
  if [ -n "$text" ] && ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL: the report of $tree lacks \"$text\":"; echo "$out"; failures=$((failures + 1))
  fi
}

# A two-library tree: high stands on low.
small() {
  local t=$work/$1
  mkdir -p "$t/cmake" "$t/low/internal" "$t/high" "$t/tests/high" "$t/tests/low" "$t/tests/support"
  printf '# test layers\nlow:\nhigh: low\n' >"$t/cmake/layers"
  printf '#pragma once\n' >"$t/low/low.h"
  printf '#pragma once\n' >"$t/low/internal/state.h"
  printf '#include "low/low.h"\n#include "low/internal/state.h"\n' >"$t/low/low.cpp"
  printf '#pragma once\n#include "low/low.h"\n' >"$t/high/high.h"
  printf '#include "high/high.h"\n#include <vector>\n#include "helper.h"\n' >"$t/high/high.cpp"
  printf '#include "high/high.h"\n#include "tests/support/s.h"\n#include "tests/low/fix.h"\n' >"$t/tests/high/high_test.cpp"
  printf '#include "low/internal/state.h"\n' >"$t/tests/low/low_test.cpp"
  echo "$t"
}

clean=$(small clean)
expect pass "$clean"

t=$(small upward);   printf '\n#include "high/high.h"\n' >>"$t/low/low.cpp"
expect fail "$t" 'low/low.cpp:4: "high/high.h": low does not stand on high'

t=$(small internal); printf '#include "low/internal/state.h"\n' >>"$t/high/high.cpp"
expect fail "$t" 'high/high.cpp:4: "low/internal/state.h" is internal to low'

t=$(small climb);    printf '#include "../high/high.h"\n' >>"$t/low/low.cpp"
expect fail "$t" 'low/low.cpp:3: "../high/high.h" climbs out of its folder'

t=$(small unknown);  printf '#include "nowhere/x.h"\n' >>"$t/high/high.cpp"
expect fail "$t" '"nowhere/x.h" is in no library'

t=$(small testup);   printf '#include "tests/high/fix.h"\n' >>"$t/tests/low/low_test.cpp"
expect fail "$t" 'tests/low/low_test.cpp:2: "tests/high/fix.h": tests of low do not stand on high'

t=$(small testown);  printf '#include "high/high.h"\n' >>"$t/tests/low/low_test.cpp"
expect fail "$t" 'tests/low/low_test.cpp:2: "high/high.h": low does not stand on high'

# The order of the files of a library: base stands under top. A file is
# built into the library's archive as the build names it (FILE.cpp.o).
ordered() {
  local t=$work/$1
  mkdir -p "$t/cmake" "$t/low" "$t/build/low"
  printf '# test layers\nlow:\nin low: base\nin low: top\n' >"$t/cmake/layers"
  printf 'int base_value() { return 1; }\n' >"$t/low/base.cpp"
  printf 'int base_value();\nint top_value() { return base_value() + 1; }\n' >"$t/low/top.cpp"
  echo "$t"
}
archive() {  # archive TREE: the archive of its library "low" built
  local t=$1 f
  rm -f "$t/build/low/libbrx_low.a"
  for f in "$t"/low/*.cpp; do
    ${CXX:-c++} -c -o "$t/build/low/$(basename "$f").o" "$f" || return 1
  done
  ar rcs "$t/build/low/libbrx_low.a" "$t"/build/low/*.o
}

t=$(ordered files-clean); archive "$t"
expect pass "$t" "" "$t/build"

t=$(ordered files-upward)
printf 'int top_value();\nint base_value() { return top_value() > 0 ? 1 : 0; }\n' >"$t/low/base.cpp"
archive "$t"
expect fail "$t" 'low/base.cpp calls low/top.cpp, a file above it: top_value()' "$t/build"
expect pass "$t"   # without a build folder only the includes are checked

t=$(ordered files-unplaced)
printf 'int extra_value() { return 3; }\n' >"$t/low/extra.cpp"
archive "$t"
expect fail "$t" 'low/extra.cpp is in no "in low:" line of cmake/layers' "$t/build"

t=$(ordered files-unbuilt)
expect fail "$t" "the order of the files of low cannot be checked" "$t/build"

# The repository itself: clean as it stands, and the check fails on an
# include of the main program planted in the data store.
copy=$work/repo
mkdir -p "$copy"
(cd "$repo" && { git ls-files --cached --others --exclude-standard 2>/dev/null || find . -type f; } |
   grep -E '\.(h|cpp)$|^cmake/' | tr '\n' '\0' | xargs -0 cp --parents -t "$copy")
expect pass "$copy"
victim=$(cd "$copy" && ls datastore/*.cpp | head -1)
lines=$(wc -l <"$copy/$victim")
printf '#include "app/program.h"\n' >>"$copy/$victim"
expect fail "$copy" "$victim:$((lines + 1)): \"app/program.h\": datastore does not stand on app"
# Its build keeps the order of the data store's files.
if [ -n "$repo_build" ]; then expect pass "$repo" "" "$repo_build"; fi

if [ $failures -ne 0 ]; then echo "$failures case(s) failed"; exit 1; fi
echo "all cases passed"
