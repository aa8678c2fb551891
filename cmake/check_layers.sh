#!/usr/bin/env bash
# Checks every #include "..." of the libraries and their tests against the
# layer order in cmake/layers, and, given the build folder, the calls
# between the files of a library whose order cmake/layers states. Usage:
# check_layers.sh [ROOT [BUILD]] (ROOT defaults to the repository this
# script is in). Prints one line per fault and exits 1 when there is any,
# 0 otherwise.
#
# What a source of library L may include (L's folder, or tests/L/):
#  - a header of L itself, public or internal/;
#  - a face header (not internal/) of a library L stands on, directly or
#    through the libraries below it;
#  - for a test: tests/support/ and the test helpers of L and of the
#    libraries below it.
# A path that climbs out of its folder ("../") or names no library is a
# fault too. bench/ and fuzz/ measure the whole stack and are not checked.
#
# The order of the files inside a library ("in LIB:" lines of cmake/layers,
# lowest level first) is checked on what the library's archive in BUILD
# holds: every symbol a file's object uses that one other object of the
# archive defines is a call from the first file to the second, which must
# stand on the same level or a lower one; a file the lines do not place is
# a fault too. Includes cannot show it: a library's files share its state
# header, which brings the whole face.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
build=${2:-}
layers=$root/cmake/layers
[ -f "$layers" ] || { echo "check_layers: no $layers" >&2; exit 2; }

# The sources: what git tracks when ROOT is a checkout, otherwise every file.
cd "$root"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1 &&
   [ "$(git -C "$root" rev-parse --show-toplevel)" = "$(pwd -P)" ]; then
  files=$(git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp')
else
  files=$(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||')
fi

# awk reads the layers file first, then "FILE<TAB>LINE<TAB>INCLUDE" rows;
# its status is that of the include check (a tree without includes has no
# rows).
status=0
set +o pipefail
printf '%s\n' "$files" | grep -v '^$' | tr '\n' '\0' |
  xargs -0 grep -H -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' 2>/dev/null |
  sed -E 's/^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1\t\2\t\3/' |
  awk -F'\t' -v layers="$layers" '
BEGIN {
  while ((getline row < layers) > 0) {
    sub(/#.*/, "", row)
    if (row !~ /:/ || row ~ /^in[ \t]/) continue
    lib = row; sub(/:.*/, "", lib); gsub(/[ \t]/, "", lib)
    rest = row; sub(/^[^:]*:/, "", rest)
    libs[lib] = 1; nlib++
    n = split(rest, d, /[ \t]+/)
    for (i = 1; i <= n; i++) if (d[i] != "") direct[lib, d[i]] = 1
  }
  # below[a, b]: a stands on b, directly or through others.
  for (a in libs) for (b in libs) if ((a, b) in direct) below[a, b] = 1
  for (k in libs) for (a in libs) if ((a, k) in below) for (b in libs) if ((k, b) in below) below[a, b] = 1
  faults = 0
}
# The library a path belongs to: the longest library folder it lies in.
function owner(path,    best, l) {
  best = ""
  for (l in libs) if (index(path, l "/") == 1 && length(l) > length(best)) best = l
  return best
}
{
  file = $1; line = $2; inc = $3
  test = 0; src = file
  if (file ~ /^(bench|fuzz)\//) next
  if (file ~ /^tests\//) { test = 1; src = substr(file, 7) }
  lib = owner(src)
  if (lib == "") {
    if (test && src ~ /^support\//) next
    if (test && src ~ /^layers\//) next
    next
  }
  where = file ":" line ": "
  if (inc ~ /(^|\/)\.\.\//) { print where "\"" inc "\" climbs out of its folder"; faults++; next }
  if (inc !~ /\//) next                     # a header beside the source
  if (test && inc ~ /^tests\//) {
    t = substr(inc, 7)
    if (t ~ /^support\//) next
    il = owner(t)
    if (il == lib || (lib, il) in below) next
    print where "\"" inc "\": tests of " lib " do not stand on " (il == "" ? "that folder" : il); faults++; next
  }
  il = owner(inc)
  if (il == "") { print where "\"" inc "\" is in no library of cmake/layers"; faults++; next }
  if (il == lib) next
  if (!((lib, il) in below)) { print where "\"" inc "\": " lib " does not stand on " il; faults++; next }
  if (index(inc, il "/internal/") == 1) { print where "\"" inc "\" is internal to " il; faults++; next }
}
END {
  if (faults > 0) { print faults " include(s) against the layer order (cmake/layers)"; exit 1 }
}' || status=1
set -o pipefail

[ -n "$build" ] || exit $status

# The files of each library with a stated order, against its archive.
for lib in $(sed -n -E 's/^in[[:space:]]+([^:[:space:]]+)[[:space:]]*:.*/\1/p' "$layers" | sort -u); do
  archive=$build/$lib/libbrx_$(printf '%s' "$lib" | tr '/' '_').a
  if [ ! -f "$archive" ]; then
    echo "check_layers: no $archive: the order of the files of $lib cannot be checked"
    status=1
    continue
  fi
  # "D name" and "U name" rows per member; awk reads the levels first.
  { nm -A -g --defined-only --format=posix "$archive" | sed -E 's/^[^[]*\[([^]]*)\]: ([^ ]+) .*/D \1 \2/'
    nm -A -u --format=posix "$archive" | sed -E 's/^[^[]*\[([^]]*)\]: ([^ ]+) .*/U \1 \2/'
  } | awk -v layers="$layers" -v lib="$lib" '
BEGIN {
  n = 0
  while ((getline row < layers) > 0) {
    sub(/#.*/, "", row)
    if (row !~ /^in[ \t]/) continue
    l = row; sub(/^in[ \t]+/, "", l); sub(/[ \t]*:.*/, "", l)
    if (l != lib) continue
    n++
    rest = row; sub(/^[^:]*:/, "", rest)
    k = split(rest, names, /[ \t]+/)
    for (i = 1; i <= k; i++) if (names[i] != "") level[names[i]] = n
  }
}
{ file = $2; sub(/\.cpp\.o$/, "", file); sub(/\.o$/, "", file) }
$1 == "D" { files[file] = 1; if (!(($3, file) in def)) { def[$3, file] = 1; ndef[$3]++; owner[$3] = file } }
$1 == "U" { files[file] = 1; use[file, $3] = 1 }
END {
  faults = 0
  for (f in files) if (!(f in level)) { print lib "/" f ".cpp is in no \"in " lib ":\" line of cmake/layers"; faults++ }
  for (key in use) {
    split(key, p, SUBSEP); f = p[1]; sym = p[2]
    if (ndef[sym] != 1) continue
    g = owner[sym]
    if (g == f || !(f in level) || !(g in level) || level[g] <= level[f]) continue
    if (!((f, g) in told)) { told[f, g] = 1; print lib "/" f ".cpp calls " lib "/" g ".cpp, a file above it: " sym; faults++ }
  }
  if (faults > 0) { print faults " fault(s) against the order of the files of " lib " (cmake/layers)"; exit 1 }
}' | { while IFS= read -r line; do
        case $line in
          *" calls "*) sym=${line##*: }; printf '%s: %s\n' "${line%: *}" "$(printf '%s' "$sym" | c++filt 2>/dev/null || printf '%s' "$sym")" ;;
          *) printf '%s\n' "$line" ;;
        esac
      done; } || status=1
done
exit $status
