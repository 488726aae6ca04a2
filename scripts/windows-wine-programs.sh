#!/usr/bin/env bash
# The Windows programs as a user runs them, under Wine and Xvfb, against simulators: zqv.exe
# read, apply --verify and history on COM1 beside the Linux zqv on a twin simulator (the same
# commands on the wire, the same files and exit statuses), and the change's PDF record; ZQVsetup.exe's port dialog (the port
# stored in Wine's registry), a Read and a Send pressed with the mouse (xdotool: Wine has no
# accessibility bus), checked against the simulator's transcript and what the flowmeter then
# holds; and the installer: silent into a fresh prefix, the installed program reads, the
# uninstaller removes every file. Each check is judged by what the simulator received and
# what is on the disk and in the registry. Last, one Read timed inside the program on Linux
# and under Wine against a paced simulator (bench_read_port). Prints a line per check and a
# summary; fails when a check fails.
#   scripts/windows-wine-programs.sh ZQVSIM LINUX-ZQV LINUX-BENCH WINDOWS-BENCH BUILD-FOLDER
# BUILD-FOLDER is the windows-qt-cross build, after its windows-installer target.
set -uo pipefail
source "$(dirname "$0")/common.sh"

started=$SECONDS
zqvsim=$(realpath "$1") linux_zqv=$(realpath "$2") linux_bench=$(realpath "$3")
windows_bench=$(realpath "$4") build=$(realpath "$5")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
stage=$build/ZQVsetup-$version
installer=$build/ZQVsetup-$version-setup.exe
out=$build/wine-run
rm -rf "$out" && mkdir -p "$out"

export PATH=/usr/lib/wine:$PATH WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export XDG_STATE_HOME=$out/linux-state  # the Linux zqv's history, of this run only
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for prefix in "$out"/prefix-*; do [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null; done
}
trap cleanup EXIT

passed=0 failed=0
check() {
  local name=$1; shift
  if "$@"; then
    echo "  passed: $name"; passed=$((passed + 1))
  else
    echo "  FAILED: $name"; failed=$((failed + 1))
  fi
}
fail() { echo "windows programs: $*"; exit 1; }

# A simulator: its device on the first line of NAME.out, its transcript in NAME.err.
start_simulator() {
  local name=$1; shift
  "$zqvsim" --transcript "$@" >"$out/$name.out" 2>"$out/$name.err" &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$out/$name.out" ] && break; sleep 0.1; done
  [ -s "$out/$name.out" ] || fail "the simulator $name did not start"
}
device() { head -n 1 "$out/$1.out"; }
# The transcript's length now, and the command lines received since such a mark. The simulator
# prints each line a moment after it arrives: a wait for the line to go quiet comes first.
mark() { wc -l <"$out/$1.err"; }
settle() {
  local before=-1 now
  for _ in $(seq 100); do
    now=$(mark "$1")
    [ "$now" = "$before" ] && return 0
    before=$now; sleep 0.3
  done
}
since() { tail -n +$(($2 + 1)) "$out/$1.err"; }
# Waits (up to SECONDS) until the lines since MARK end with LAST, then for quiet.
await_line() {
  local name=$1 from=$2 last=$3 seconds=$4
  for _ in $(seq $((seconds * 5))); do
    since "$name" "$from" | tail -n 1 | grep -qx -- "> $last" && { settle "$name"; return 0; }
    sleep 0.2
  done
  return 1
}

# A new server, and a throw-away program that starts Wine's services, which keep the output of
# the program that starts them open: no output of a later program then waits for them.
restart_wine() {
  wineserver -k 2>/dev/null; wineserver -w
  wineserver -p
  wine64 cmd /c exit >/dev/null 2>&1
}
# A prefix of its own, COM1 (and COM2) on the given simulators, one server for its whole use.
prefix_with_ports() {
  export WINEPREFIX=$out/prefix-$1
  wine64 cmd /c exit >/dev/null 2>&1
  wine64 reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$(device "$2")" /f >/dev/null 2>&1
  [ -z "${3:-}" ] ||
    wine64 reg add 'HKLM\Software\Wine\Ports' /v COM2 /t REG_SZ /d "$(device "$3")" /f >/dev/null 2>&1
  restart_wine
  [ "$(readlink "$WINEPREFIX/dosdevices/com1")" = "$(device "$2")" ] || fail "Wine did not map COM1"
}
winpath() { echo "Z:${1//\//\\}"; }
# Every Windows program the stage starts ends within a bound: one that waits on a box nobody
# sees (Qt's, when a plugin is missing) fails its check instead of holding the stage.
wine64() { timeout -k 5 180 /usr/lib/wine/wine64 "$@"; }

zqv_install_packages xvfb xauth xdotool imagemagick wine64 poppler-utils || fail "package installation failed"
[ -f "$installer" ] && [ -x "$stage/zqv.exe" ] || fail "no programs in $stage: build the windows-installer target"

# A display of its own, on the first free number, which Xvfb writes once it listens.
Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>"$out/display" 2>"$out/xvfb.err" &
pids+=($!)
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
[ -s "$out/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$out/display")

# The Windows programs on "wine" (COM1), the Linux zqv on its twin "linux", which starts alike.
start_simulator wine --controlling-terminal
start_simulator linux
start_simulator paced --controlling-terminal --pace
prefix_with_ports programs wine
# The programs run from a folder that holds nothing else, so a DLL missing from it shows.
cp -r "$stage" "$out/programs"

echo "== zqv.exe under Wine beside the Linux zqv"
# on SIDE STEP COMMAND...: runs the command, keeps its output, its status and the command lines
# its side's simulator received meanwhile.
on() {
  local side=$1 step=$2; shift 2
  local from
  from=$(mark "$side")
  "$@" >"$out/$step.$side.txt" 2>&1
  echo $? >"$out/$step.$side.status"
  settle "$side"
  since "$side" "$from" >"$out/$step.$side.wire"
}
wine_zqv() { wine64 "$out/programs/zqv.exe" "$@" -p COM1; }
linux_zqv() { timeout -k 5 180 "$linux_zqv" "$@" -p "$(device linux)"; }
same_wire() { [ -s "$out/$1.wine.wire" ] && cmp -s "$out/$1.wine.wire" "$out/$1.linux.wire"; }
same_status() { [ "$(cat "$out/$1.wine.status")" = "$2" ] && [ "$(cat "$out/$1.linux.status")" = "$2" ]; }
# A settings file apart from the time it was read at.
settings_of() { grep -v '"read_at"' "$1"; }

on wine read wine_zqv read -q -o "$(winpath "$out/read-wine.json")"
on linux read linux_zqv read -q -o "$out/read-linux.json"
check "zqv read: exit status 0, the Linux zqv's commands on the wire" \
  eval 'same_status read 0 && same_wire read'
check "zqv read: the Linux zqv's settings file" \
  cmp -s <(settings_of "$out/read-wine.json") <(settings_of "$out/read-linux.json")

sed 's/"sample_rate": [0-9]*/"sample_rate": 300/' "$out/read-linux.json" >"$out/apply.json"
on wine apply wine_zqv apply --yes --verify "$(winpath "$out/apply.json")"
on linux apply linux_zqv apply --yes --verify "$out/apply.json"
check "zqv apply --verify: exit status 0, the Linux zqv's commands on the wire" \
  eval 'same_status apply 0 && same_wire apply && grep -qx "> SAVE" "$out/apply.wine.wire"'
"$linux_zqv" read -q -p "$(device wine)" -o "$out/after-apply.json" >/dev/null 2>&1
settle wine
check "zqv apply --verify: the flowmeter holds the file's settings" \
  cmp -s <(settings_of "$out/after-apply.json") <(settings_of "$out/apply.json")

on wine history wine_zqv history
on linux history linux_zqv history
# The record, without its time and its port's name.
record() { sed -E 's/^ *[0-9]+  [^ ]+  [^ ]+  //' "$1" | tr -d '\r'; }
check "zqv history: exit status 0, the Linux zqv's record" \
  eval 'same_status history 0 && [ -n "$(record "$out/history.wine.txt")" ] &&
        [ "$(record "$out/history.wine.txt")" = "$(record "$out/history.linux.txt")" ]'
check "zqv history: kept in the user's application data" \
  eval 'find "$WINEPREFIX/drive_c/users" -path "*AppData*" -name "history.jsonl" | grep -q .'
# The change's record as a PDF, its text in the system's fonts: read back, it names the
# flowmeter and the change.
on wine record wine_zqv record 1 -o "$(winpath "$out/record.pdf")"
check "zqv record: the change's PDF record, its text readable" \
  eval '[ "$(cat "$out/record.wine.status")" = 0 ] &&
        pdftotext "$out/record.pdf" - | grep -q "$(sed -n "s/.*\"serial_number\": \"\(.*\)\".*/\1/p" "$out/apply.json")"'

echo "== ZQVsetup.exe under Wine"
# The window's layout is the template's, in dialog units that the font scales: a control is
# found from the template's units and the window's size. The main window is 365 x 186 units;
# the port dialog is 102 units high and grows to the right, its buttons staying at its edge.
visible_window() {  # NAME [SECONDS]
  for _ in $(seq $((${2:-20} * 5))); do
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 | grep . && return 0
    sleep 0.2
  done
  return 1
}
geometry() { eval "$(xdotool getwindowgeometry --shell "$1")"; }
# Until the window is found: nothing to click, no picture to take.
main_x=0 main_y=0 main_width=0 main_height=0 unit_x=0 unit_y=0
main_scale() {
  geometry "$1"
  main_x=$X main_y=$Y main_width=$WIDTH main_height=$HEIGHT
  unit_x=$((WIDTH * 1000 / 365)) unit_y=$((HEIGHT * 1000 / 186))
}
click_main() { xdotool mousemove $((main_x + $1 * unit_x / 1000)) $((main_y + $2 * unit_y / 1000)) click 1; }
# The dialog's own height scales its units down; a negative x counts from its right edge.
click_dialog() {
  geometry "$1"
  local x=$(($2 * unit_x / 1000)) y=$(($3 * HEIGHT / 102))
  [ "$2" -lt 0 ] && x=$((WIDTH + x))
  xdotool mousemove $((X + x)) $((Y + y)) click 1
}
stored_port() { wine64 reg query 'HKCU\Software\ZQV\ZQVsetup\Settings' /v "$1" 2>/dev/null | tr -d '\r'; }
# ZQVsetup.exe from FOLDER; with no port stored, COM1 is chosen in the port dialog it opens at
# start. Then a Read.
window_read() {
  local folder=$1 stored=$2
  wine64 "$folder/ZQVsetup.exe" >"$out/window.log" 2>&1 &
  window_pid=$!
  if [ "$stored" = no ]; then
    # The window is made, not yet shown, while the dialog runs: its size gives the units.
    dialog=$(visible_window "ZQVsetup - settings") || return 1
    main=$(xdotool search --name '^ZQVsetup$' | head -n 1)
    main_scale "$main"
    click_dialog "$dialog" 25 37   # Comm 1
    click_dialog "$dialog" -32 14  # OK
    for _ in $(seq 50); do xdotool search --onlyvisible --name "^ZQVsetup - settings\$" >/dev/null || break; sleep 0.2; done
  fi
  main=$(visible_window ZQVsetup) || return 1
  # Wine places a window once more a moment after showing it: wait for it to stay.
  local placed="" now
  for _ in $(seq 25); do
    sleep 0.3
    now=$(xdotool getwindowgeometry "$main")
    [ "$now" = "$placed" ] && break
    placed=$now
  done
  main_scale "$main"
  read_mark=$(mark wine)
  click_main 320 57  # Read
  await_line wine "$read_mark" "$(tail -n 1 "$out/read.linux.wire" | sed 's/^> //')" 30 && return 0
  # What the display showed instead, for the one who looks into it.
  import -window root "$out/read-failed-$(basename "$folder").png" 2>/dev/null
  return 1
}
close_window() {
  kill "$window_pid" 2>/dev/null; wait "$window_pid" 2>/dev/null
  restart_wine
}

# The Linux Read of the flowmeter that the window reads next, just before it: what the window's
# Read must send. A Read leaves the flowmeter as it found it.
reference_read() {
  local from
  from=$(mark wine)
  "$linux_zqv" read -q -p "$(device wine)" -o "$out/reference.json" >/dev/null 2>&1
  settle wine
  since wine "$from" >"$out/read.linux.wire"
}

wine64 reg delete 'HKCU\Software\ZQV' /f >/dev/null 2>&1
reference_read
check "window: Read pressed, the Linux Read's commands on the wire" \
  eval 'window_read "$out/programs" no && since wine "$read_mark" | cmp -s - "$out/read.linux.wire"'
check "window: the chosen port stored as CommPort, a 32-bit integer, found as Commport too" \
  eval 'stored_port CommPort | grep -Eq "CommPort +REG_DWORD +0x1$" &&
        stored_port Commport | grep -Eq "REG_DWORD +0x1$"'
[ "$main_width" -eq 0 ] ||
  import -window root -crop "${main_width}x${main_height}+$main_x+$main_y" "$out/window-read.png" 2>/dev/null

# A Send of one changed value: the sample rate, typed over, confirmed with Return (Yes).
send_mark=$(mark wine)
click_main 140 42  # Sample Rate
xdotool key ctrl+a type 400
click_main 320 77  # Send
# The question's box, titled as the window is, takes the keyboard.
for _ in $(seq 50); do
  [ "$(xdotool search --onlyvisible --name '^ZQVsetup$' 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.2
done
sleep 0.3
xdotool key Return
await_line wine "$send_mark" SAVE 30
"$linux_zqv" read -q -p "$(device wine)" -o "$out/after-send.json" >/dev/null 2>&1
check "window: Send of a changed sample rate saved, the rest as read" \
  eval 'since wine "$send_mark" | grep -qx "> SSR0400" &&
        cmp -s <(settings_of "$out/after-send.json") <(settings_of "$out/apply.json" | sed "s/\"sample_rate\": 300/\"sample_rate\": 400/")'
close_window

echo "== the installer under Wine"
wineserver -k 2>/dev/null
prefix_with_ports installer wine paced
wine64 "$(winpath "$installer")" /S >"$out/install.log" 2>&1
appdata=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local | head -n 1)
installed=$appdata/Programs/ZQVsetup
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZQVsetup'
files_of() { (cd "$1" && find . -type f | sort); }
check "installer: every file in the user's programs folder, in Add/Remove Programs, on the Start menu" \
  eval '[ "$(files_of "$installed" | grep -vx ./Uninstall.exe)" = "$(files_of "$stage")" ] &&
        wine64 reg query "$uninstall_key" /v DisplayVersion | grep -q "$version" &&
        wine64 reg query "$uninstall_key" /v Publisher | grep -q REG_SZ &&
        find "$WINEPREFIX/drive_c/users" -name ZQVsetup.lnk -path "*Start Menu*" | grep -q .'
# The port stored as a hand or an older program may have spelled it: the program finds it.
wine64 reg add 'HKCU\Software\ZQV\ZQVsetup\Settings' /v Commport /t REG_DWORD /d 1 /f >/dev/null 2>&1
reference_read
check "installer: the installed program starts and reads COM1, stored as Commport" \
  eval 'window_read "$installed" yes && since wine "$read_mark" | cmp -s - "$out/read.linux.wire"'
close_window
wine64 "$installed/Uninstall.exe" /S >"$out/uninstall.log" 2>&1
# The uninstaller runs from a copy of itself and returns at once: wait for the folder to go.
for _ in $(seq 100); do [ -e "$installed" ] || break; sleep 0.2; done
check "installer: the uninstaller removes every file and its entries" \
  eval '[ ! -e "$installed" ] && ! wine64 reg query "$uninstall_key" >/dev/null 2>&1 &&
        ! find "$WINEPREFIX/drive_c/users" -name ZQVsetup.lnk | grep -q .'

echo "== one Read, timed inside the program, against a paced simulator"
wine64 "$windows_bench" COM2 3 2>&1 | tr -d '\r'
"$linux_bench" "$(device paced)" 3

echo "== windows programs: $passed passed, $failed failed under Wine, in $((SECONDS - started)) s"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
