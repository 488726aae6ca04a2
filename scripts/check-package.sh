#!/usr/bin/env bash
# Makes the Debian package from an already-built build folder and checks it with Debian's own
# tools, then installs it into a temporary root and starts the window program from there.
#   scripts/check-package.sh [BUILD_DIR]      (default: build)
# Prints one line per check and a summary line; exits non-zero when any check fails.
set -uo pipefail
ZQV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$ZQV_ROOT/build}" && pwd) || exit 1

failed=()
pass() { echo "ok   $1"; }
fail() { echo "FAIL $1"; failed+=("$1"); }

work=$(mktemp -d)
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# --- The package ------------------------------------------------------------------------
rm -f "$build"/zqvsetup_*.deb
if ! (cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log"
  echo "== package: the package could not be made"
  exit 1
fi
debs=("$build"/zqvsetup_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { cat "$work/cpack.log"; echo "== package: cpack made no zqvsetup_*.deb"; exit 1; }
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends Section

# Errors and warnings both fail; the remarks (I:) are printed for the reader.
if lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1; then
  pass "lintian"
else
  fail "lintian"
fi
sed 's/^/     /' "$work/lintian.log"

root=$work/root
dpkg-deb -x "$deb" "$root"

# --- What the package holds -------------------------------------------------------------
desktop=("$root"/usr/share/applications/*.desktop)
if [ -f "${desktop[0]}" ] && out=$(desktop-file-validate "${desktop[@]}" 2>&1) && [ -z "$out" ]; then
  pass "desktop-file-validate ${desktop[*]##*/}"
else
  fail "desktop-file-validate"; echo "$out"
fi

metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
out=$(appstreamcli validate --no-net "${metainfo[@]}" 2>&1)
status=$?
# Clean means no error, warning or remark, not merely a passing exit status.
if [ -f "${metainfo[0]}" ] && [ $status -eq 0 ] && ! grep -q '^[EWI]:' <<<"$out"; then
  pass "appstreamcli validate ${metainfo[*]##*/}"
else
  fail "appstreamcli validate"; echo "$out"
fi

missing_icons=()
for icon in "$ZQV_ROOT"/res/icons/*; do
  case $icon in
    *.svg) where=scalable ;;
    *-[0-9]*.png) size=${icon##*-}; size=${size%.png}; where=${size}x${size} ;;
    *) continue ;;
  esac
  [ -f "$root/usr/share/icons/hicolor/$where/apps/zqvsetup.${icon##*.}" ] || missing_icons+=("$where")
done
if [ ${#missing_icons[@]} -eq 0 ]; then pass "icons in every size of res/icons"
else fail "icons missing in hicolor: ${missing_icons[*]}"; fi

missing_pages=()
for program in "$root"/usr/bin/*; do
  [ -f "$root/usr/share/man/man1/${program##*/}.1.gz" ] || missing_pages+=("${program##*/}")
done
if [ ${#missing_pages[@]} -eq 0 ]; then pass "a manual page for each program"
else fail "programs without a manual page: ${missing_pages[*]}"; fi

# A completion script is loaded only where bash-completion is installed.
if ! compgen -G "$root/usr/share/bash-completion/completions/*" >/dev/null; then
  pass "no bash completion, nothing to recommend"
elif dpkg-deb --field "$deb" Recommends | grep -qw bash-completion; then
  pass "bash completion shipped, bash-completion recommended"
else
  fail "bash completion shipped without recommending bash-completion"
fi

# The example service and timer, as systemd itself checks units. The service starts the
# installed zqv, which here lives in the temporary root, so that is where its copy points.
examples=$root/usr/share/doc/zqvsetup/examples
units=$work/units
mkdir -p "$units"
if [ -f "$examples/zqv-check.service" ] && [ -f "$examples/zqv-check.timer" ] &&
   grep -q '^ExecStart=/usr/bin/zqv ' "$examples/zqv-check.service"; then
  sed "s|^ExecStart=/usr/bin/zqv |ExecStart=$root/usr/bin/zqv |" "$examples/zqv-check.service" \
    >"$units/zqv-check.service"
  cp "$examples/zqv-check.timer" "$units/"
  # The manual page it names is in the package (checked above), not yet on this computer.
  if out=$(systemd-analyze verify --man=no "$units/zqv-check.service" "$units/zqv-check.timer" 2>&1) &&
     [ -z "$out" ]; then
    pass "systemd-analyze verify zqv-check.service zqv-check.timer"
  else
    fail "systemd-analyze verify"; echo "$out"
  fi
else
  fail "the example zqv-check.service (starting /usr/bin/zqv) and zqv-check.timer are not in $examples"
fi

# --- The installed window program -------------------------------------------------------
program=$root/usr/bin/ZQVsetup

# Only system libraries: no run path into the build and every library found under /usr or /lib.
if readelf -d "$program" | grep -Eq 'R(UN)?PATH'; then
  fail "ZQVsetup has a run path: $(readelf -d "$program" | grep -E 'R(UN)?PATH')"
elif foreign=$(ldd "$program" | grep -Ev '=> /(usr/)?lib/|^\s*(linux-vdso|/lib64/ld-linux)') && [ -n "$foreign" ]; then
  fail "ZQVsetup links libraries from outside the system: $foreign"
elif grep -qF "$ZQV_ROOT" "$program"; then
  fail "ZQVsetup names the source tree $ZQV_ROOT"
else
  pass "ZQVsetup links system libraries only and names no path of the source tree"
fi

# Started from an unrelated folder, with a clean environment and a profile that already
# stores a port, so the main window is the first and only window. As the program's own tests
# do, it must still be running after a while; Qt's painting log shows the main window itself
# drawn and flushed to the (offscreen) screen.
home=$work/home
mkdir -p "$home/config/ZQV" "$home/run" "$work/cwd"
chmod 700 "$home/run"
printf '[Settings]\nCommPort=1\n' >"$home/config/ZQV/ZQVsetup.conf"
log=$work/program.log
(cd "$work/cwd" && exec env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/config" \
   XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.widgets.painting=true' \
   "$program" >"$log" 2>&1) &
program_pid=$!

shown=
for _ in $(seq 300); do   # up to 30 s on a loaded machine; a second or less when idle
  kill -0 "$program_pid" 2>/dev/null || break
  grep -q 'Flushing QRegion.* of zqv::CZQVsetupDlg' "$log" && shown=1 && break
  sleep 0.1
done
sleep 1
if [ -n "$shown" ] && kill -0 "$program_pid" 2>/dev/null; then
  # What the running program has mapped and opened: every file must come from the system or
  # the temporary root, none from the source or build tree.
  files=$( { awk '$6 ~ /^\// {print $6}' "/proc/$program_pid/maps"
             find "/proc/$program_pid/fd" -mindepth 1 -printf '%l\n' 2>/dev/null; } | sort -u)
  from_tree=$(grep -F "$ZQV_ROOT" <<<"$files" | grep -vF "$work")
  if [ -z "$from_tree" ] && grep -qFx "$program" <<<"$files"; then
    pass "installed ZQVsetup shows its main window offscreen, reading nothing from the build tree"
  else
    fail "installed ZQVsetup reads from the build tree: $from_tree"
  fi
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null
else
  kill "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
  fail "installed ZQVsetup did not show its main window"
  grep -v '^qt.widgets.painting' "$log"
fi
program_pid=

if [ ${#failed[@]} -eq 0 ]; then
  echo "== package: all checks passed ($(basename "$deb"))"
else
  echo "== package: ${#failed[@]} check(s) failed: ${failed[*]}"
  exit 1
fi
