#!/usr/bin/env bash
# Fails when CMake's configure step found something (a package config
# folder, a library, a program) that comes from a Debian package which the
# install list neither names nor pulls in through Depends/Pre-Depends: a
# fresh machine would then stop at the configure step. Reads the cache of
# the build folder given and the installed packages' fields; no network.
#   scripts/check-install-list.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: check-install-list.sh BUILD_DIR}"
cache="$build/CMakeCache.txt"
[ -f "$cache" ] || { echo "check-install-list: no $cache (configure first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The closure of the install list (and of the Essential packages, which every
# Debian system has) under Depends and Pre-Depends. Of alternatives "a | b"
# only the first one installed counts, as apt would choose on a fresh machine;
# a virtual name stands for the installed packages that provide it.
bash "$root/scripts/install-deps.sh" --list >"$work/list"
dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Essential}\t${Provides}\t${Pre-Depends}, ${Depends}\n' \
  | awk -F'\t' '$1 ~ /^ii/' >"$work/installed"
awk -F'\t' '
  function bare(s) { gsub(/\(.*\)|:[a-z0-9]+|[ \t]/, "", s); return s }
  FNR == NR { wanted[$1] = 1; next }
  {
    installed[$2] = 1; deps[$2] = $5
    if ($3 == "yes") wanted[$2] = 1
    n = split($4, prov, ",")
    for (i = 1; i <= n; i++) { v = bare(prov[i]); if (v != "") providers[v] = providers[v] " " $2 }
  }
  END {
    for (p in wanted) if (p in installed) { queue[++tail] = p; seen[p] = 1 }
    for (head = 1; head <= tail; head++) {
      n = split(deps[queue[head]], groups, ",")
      for (g = 1; g <= n; g++) {
        m = split(groups[g], alts, "|")
        for (a = 1; a <= m; a++) {
          d = bare(alts[a]); got = ""
          if (d in installed) got = d
          else if (d in providers) got = providers[d]
          if (got == "") continue
          k = split(got, names, " ")
          for (j = 1; j <= k; j++)
            if (!(names[j] in seen)) { seen[names[j]] = 1; queue[++tail] = names[j] }
          break
        }
      }
    }
    for (p in seen) print p
  }' "$work/list" "$work/installed" | sort >"$work/closure"

# What configure found: every path-valued cache entry outside this checkout,
# the install prefix aside (it names where to install, nothing found).
grep -E '^[A-Za-z0-9_.+-]+:(PATH|FILEPATH)=/' "$cache" \
  | grep -vE '^CMAKE_INSTALL_' \
  | while IFS= read -r line; do
      name="${line%%:*}"
      value="${line#*=}"
      IFS=';' read -ra paths <<<"$value"
      for p in "${paths[@]}"; do
        case "$p" in "$root"/* | "$root" | *-NOTFOUND | "") continue ;; esac
        # A package config folder can hold files of several packages (Qt's
        # version files come with qt6-base-dev): the config file is what counts.
        if [[ "$name" == *_DIR && -d "$p" ]]; then
          pkg="${name%_DIR}"
          for config in "$p/${pkg}Config.cmake" "$p/${pkg,,}-config.cmake"; do
            [ -e "$config" ] && { p="$config"; break; }
          done
        fi
        [ -e "$p" ] && printf '%s\t%s\n' "$name" "$p"
      done
    done >"$work/found"

# Owners in one dpkg call each (a call reads the whole database): the path
# itself first (a development symlink belongs to the -dev package), then what
# it resolves to (alternatives such as /usr/bin/c++).
owners_of() { # paths on stdin -> "path<TAB>owner owner..." for the owned ones
  xargs -r -d '\n' dpkg -S 2>/dev/null | grep -v '^diversion' \
    | sed -n 's/^\(.*\): \(\/.*\)$/\2\t\1/p' \
    | awk -F'\t' '{ gsub(/:[a-z0-9]+/, "", $2); gsub(/,/, "", $2); print $1 "\t" $2 }' || true
}
cut -f2 "$work/found" | sort -u >"$work/paths"
owners_of <"$work/paths" >"$work/owners"
while IFS= read -r p; do
  grep -qF "$p"$'\t' "$work/owners" || printf '%s\t%s\n' "$p" "$(readlink -f "$p")"
done <"$work/paths" >"$work/resolved"
cut -f2 "$work/resolved" | owners_of >"$work/owners-resolved"

status=0
while IFS=$'\t' read -r name path; do
  owners=$(awk -F'\t' -v p="$path" '$1 == p { print $2 }' "$work/owners")
  if [ -z "$owners" ]; then
    real=$(awk -F'\t' -v p="$path" '$1 == p { print $2 }' "$work/resolved")
    owners=$(awk -F'\t' -v p="$real" '$1 == p { print $2 }' "$work/owners-resolved")
  fi
  if [ -z "$owners" ]; then
    echo "install list: configure found $path ($name), which no Debian package installed" >&2
    status=1
    continue
  fi
  if ! tr ' ' '\n' <<<"$owners" | sort -u | comm -12 - "$work/closure" | grep -q .; then
    echo "install list: configure found $path ($name) from ${owners// / or }," \
      "which scripts/install-deps.sh neither names nor pulls in: add ${owners%% *}" >&2
    status=1
  fi
done <"$work/found"

if [ "$status" -eq 0 ]; then
  echo "install list: all $(wc -l <"$work/found") things configure found in $build come from listed packages or their dependencies"
fi
exit "$status"
