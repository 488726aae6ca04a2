#!/usr/bin/env bash
# The Windows stage of ./test: checks that the Qt layers compile for Windows
# (scripts/windows-qt-syntax.sh), cross-builds the layers without Qt and their tests for 64-bit
# Windows with mingw-w64, and runs them under Wine, each program that talks to a flowmeter
# with a simulator (zqvsim, built for this machine) behind a COM port of its own. Then the
# programs themselves: with the Qt for Windows that scripts/windows-qt-build.sh keeps (built
# first when missing, on a machine of at least 4 cores), ZQVsetup.exe, zqv.exe and their
# installer are built and run under Wine (scripts/windows-wine-programs.sh). Prints its own
# summary lines; fails on any failure.
#   scripts/windows-stage.sh [ZQVSIM]     default: build/sim/zqvsim; the Linux zqv and
#                                         bench_read_port are taken from the same build
set -uo pipefail
source "$(dirname "$0")/common.sh"
cd "$ZQV_ROOT"

started=$SECONDS
zqvsim=$(realpath "${1:-build/sim/zqvsim}")
build=$ZQV_ROOT/build-windows  # the binary folder of the windows-cross preset
com_ports=(5 6 7 8)  # one per test program that talks to the simulator

zqv_install_packages g++-mingw-w64-x86-64-posix wine64 googletest ser2net nsis xvfb xauth xdotool \
  imagemagick ||
  { echo "windows: package installation failed"; exit 1; }
[ -x "$zqvsim" ] || { echo "windows: no simulator at $zqvsim"; exit 1; }

echo "== Qt layers (Windows, mingw-w64, syntax only)"
qt_syntax=0
scripts/windows-qt-syntax.sh "$build/qt-syntax" || qt_syntax=1

echo "== build (Windows, mingw-w64)"
zqv_build windows-cross "-DZQV_SIM_COM_PORTS=$(IFS=';'; echo "${com_ports[*]}")" ||
  { echo "== windows: the cross build failed"; exit 1; }

# Debian keeps Wine's launcher and server in its library folder.
export PATH=/usr/lib/wine:$PATH
export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
sims=()
cleanup() {
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null; done
  wineserver -k 2>/dev/null
}
trap cleanup EXIT

echo "== tests (Windows, under Wine)"
rm -rf "$WINEPREFIX"
# The first program makes the prefix and starts Wine's services, which keep its output open:
# a throw-away one, so that no test waits for them.
wine64 cmd /c exit >/dev/null 2>&1

# Each port is mapped the way Wine maps serial ports: an entry in its Ports key, which its
# mount manager turns into the COM device and the system's list of ports when it starts.
for n in "${com_ports[@]}"; do
  out=$build/zqvsim-com$n.out
  # Its own controlling terminal, or Wine's server would take the pseudo-terminal as its
  # own and get a hang-up signal when the simulator stops.
  "$zqvsim" --controlling-terminal >"$out" 2>"$build/zqvsim-com$n.err" &
  sims+=($!)
  for _ in $(seq 50); do [ -s "$out" ] && break; sleep 0.1; done
  device=$(head -n 1 "$out")
  [ -n "$device" ] || { echo "windows: the simulator for COM$n did not start"; cat "$build/zqvsim-com$n.err"; exit 1; }
  wine64 reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ /d "$device" /f >/dev/null 2>&1
done
wineserver -k 2>/dev/null; wineserver -w
# One server for the whole run, not one started anew whenever the tests leave a gap: every
# test program then meets the same running Wine, whatever the timing of the others.
wineserver -p
wine64 cmd /c exit >/dev/null 2>&1
for n in "${com_ports[@]}"; do
  [ "$(readlink "$WINEPREFIX/dosdevices/com$n")" = "$(head -n 1 "$build/zqvsim-com$n.out")" ] ||
    { echo "windows: Wine did not map COM$n to its simulator"; exit 1; }
done

# Ports on a serial device server, for the Winsock tests: ser2net on loopback, on ports free
# now, in front of two more simulators (one for each kind of address, so that neither waits
# for the other to let go of its device), stopped with the simulators.
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
listening() { grep -q "0100007F:$(printf '%04X' "$1") [0-9A-F:]* 0A" /proc/net/tcp; }
ser2net_config=$build/ser2net.yaml
: >"$ser2net_config"
network_ports=()
for kind in tcp rfc2217; do
  out=$build/zqvsim-$kind.out
  "$zqvsim" >"$out" 2>"$build/zqvsim-$kind.err" &
  sims+=($!)
  for _ in $(seq 50); do [ -s "$out" ] && break; sleep 0.1; done
  port=$(free_port)
  network_ports+=("$port")
  accepter=tcp
  [ "$kind" = rfc2217 ] && accepter="telnet(rfc2217),tcp"
  printf 'connection: &%s
  accepter: %s,127.0.0.1,%s
  connector: serialdev,%s,38400n81,local
  options:
    chardelay: false
' \
    "$kind" "$accepter" "$port" "$(head -n 1 "$out")" >>"$ser2net_config"
  export "ZQV_SER2NET_${kind^^}=$kind://127.0.0.1:$port"
done
/usr/sbin/ser2net -n -d -c "$ser2net_config" -P "$build/ser2net.pid" >"$build/ser2net.log" 2>&1 &
sims+=($!)
for port in "${network_ports[@]}"; do
  for _ in $(seq 100); do listening "$port" && break; sleep 0.1; done
  listening "$port" || { echo "windows: ser2net did not listen on $port"; cat "$build/ser2net.log"; exit 1; }
done

status=0
ctest --preset windows-cross -j "${#com_ports[@]}" >"$build/ctest.out" 2>&1 || status=1
grep -v -e '^ *Start ' -e '^ *[0-9]*/[0-9]* Test *#' "$build/ctest.out"

# What was skipped, and why: Google Test prints the reason on the line after "Skipped".
log=$build/Testing/Temporary/LastTest.log
skipped=$(grep -c '(Skipped)' "$build/ctest.out")
if [ "$skipped" -gt 0 ] && [ -f "$log" ]; then
  echo "Skipped, with the reason:"
  grep -A1 ': Skipped$' "$log" | grep -v -e ': Skipped$' -e '^--$' | sort | uniq -c
fi

# A failed test's assertions, again at the end, where a shortened log still shows them.
if [ -f "$log" ] && grep -q ': Failure$' "$log"; then
  echo "Failed, with the assertion:"
  grep -A6 ': Failure$' "$log" | head -n 60
fi

total=$(sed -n 's/.*tests passed, [0-9]* tests* failed out of \([0-9]*\).*/\1/p' "$build/ctest.out")
failed=$(sed -n 's/.*tests passed, \([0-9]*\) tests* failed out of.*/\1/p' "$build/ctest.out")
total=${total:-0} failed=${failed:-?}
[ "$total" -gt 0 ] || status=1
[ "$qt_syntax" -eq 0 ] || status=1
cleanup

echo "== the programs for Windows: Qt for Windows, ZQVsetup.exe, zqv.exe and the installer, under Wine"
programs_started=$SECONDS
programs="skipped, no Qt for Windows"
if ! scripts/windows-qt-build.sh --installed && [ "$(nproc)" -lt 4 ]; then
  echo "== windows programs: skipped, no Qt for Windows built and only $(nproc) cores (4 wanted):" \
       "build it with scripts/windows-qt-build.sh"
elif ! scripts/windows-qt-build.sh -j "$(nproc)"; then
  programs="not run, Qt for Windows failed to build"; status=1
elif ! { zqv_build windows-qt-cross >"$build/programs-build.log" 2>&1 &&
         cmake --build --preset windows-installer >>"$build/programs-build.log" 2>&1; }; then
  tail -n 40 "$build/programs-build.log"
  programs="not run, the build failed"; status=1
else
  linux_build=$(dirname "$(dirname "$zqvsim")")
  scripts/windows-wine-programs.sh "$zqvsim" "$linux_build/cli/zqv" "$linux_build/bench/bench_read_port" \
    "$build/bench/bench_read_port.exe" "$ZQV_ROOT/build-windows-qt-cross" | tee "$build/programs.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  programs=$(sed -n 's/^== windows programs: \([0-9]* passed, [0-9]* failed\).*/\1 checks/p' "$build/programs.log")
  programs=${programs:-"no summary"}
fi
echo "== windows: $((total - skipped - ${failed/\?/0})) passed, $skipped skipped, $failed failed" \
     "of $total tests under Wine; the programs: $programs, in $((SECONDS - programs_started)) s;" \
     "in $((SECONDS - started)) s in all"
exit $status
