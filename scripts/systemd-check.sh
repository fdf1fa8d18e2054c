#!/usr/bin/env bash
# The Debian package's system units under a real systemd: a minimal Debian 12
# booted in a container (systemd-nspawn) with the package installed, and
# checked from outside through nsenter:
#  - kelunord-monitor.service becomes active through sd_notify, shows the
#    watch directory in its status line, answers a client of its group, and
#    stops with result "success";
#  - a writer of another user that pauses mid-request is not read
#    half-written (the unit's CAP_LEASE is in force);
#  - a member of the clients' group writes the watch directory and nothing
#    else of the prefix: it cannot move the key store aside, rename its own
#    settings over the monitor's or write the monitor's files; a driver INI
#    folder it swapped in its drive is refused at start with a message; a key
#    store another user left is moved aside; an upgrade from the earlier
#    layout closes the prefix to the group;
#  - two instances of kelunord-monitor@.service serve their own prefixes at
#    once;
#  - a serving loop that stands still (a test-only switch) is killed by the
#    watchdog and started again by Restart=on-failure;
#  - the user unit of a lingering user (no session) serves that user, and
#    stops with result "success";
#  - systemd-analyze security rates the system unit 3.0 or less.
# The base tree (minbase with systemd and the package's dependencies from the
# archive apt is configured with) is made once by mmdebstrap and kept under
# /var/cache/kelunord-nspawn; each run boots a throw-away copy of it.
# Needs root. Usage: scripts/systemd-check.sh [DEB | BUILD_DIR]
# (default: the package of a Release build in build/package).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "systemd-check: needs root" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive
for tool in mmdebstrap systemd-nspawn; do
  command -v "$tool" >/dev/null || apt-get install -y -qq --no-install-recommends mmdebstrap systemd-container >/dev/null
done

target="${1:-build/package}"
if [ -d "$target" ]; then
  if [ ! -f "$target/CMakeCache.txt" ]; then
    cmake -S . -B "$target" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DKELUNORD_BUILD_TESTS=OFF >/dev/null
  fi
  cmake --build "$target" -j"${KELUNORD_JOBS:-$(nproc)}" >/dev/null
  rm -f "$target"/kelunord-monitor_*.deb
  (cd "$target" && cpack -G DEB >/dev/null)
  deb="$(ls "$target"/kelunord-monitor_*_*.deb)"
else
  deb="$target"
fi
echo "package: $deb"

# The base tree, keyed by what it holds.
depends="$(dpkg-deb -f "$deb" Depends | sed 's/([^)]*)//g; s/[ ]//g')"
include="systemd,systemd-sysv,dbus,libpam-systemd,logrotate,$depends"
cache=/var/cache/kelunord-nspawn
base="$cache/bookworm-$(echo "$include" | sha256sum | cut -c1-16)"
if [ ! -d "$base" ]; then
  echo "base tree: $base (made once)"
  mkdir -p "$cache"
  rm -rf "$base.part"
  mmdebstrap --quiet --variant=minbase --format=directory --include="$include" bookworm "$base.part" \
    /etc/apt/sources.list.d/debian.sources
  mv "$base.part" "$base"
fi

work="$(mktemp -d)"
root="$work/root"
cgroup="kelunord-nspawn-$$"
nspawn_pid=""
cleanup() {
  if [ -n "$nspawn_pid" ]; then
    kill -TERM "$nspawn_pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$nspawn_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$nspawn_pid" 2>/dev/null || true
  fi
  # The container's systemd made cgroups below ours.
  for _ in $(seq 50); do
    for h in unified systemd; do
      [ -d "/sys/fs/cgroup/$h/$cgroup" ] && find "/sys/fs/cgroup/$h/$cgroup" -depth -type d -exec rmdir {} + 2>/dev/null
    done
    [ -d "/sys/fs/cgroup/unified/$cgroup" ] || [ -d "/sys/fs/cgroup/systemd/$cgroup" ] || break
    sleep 0.1
  done
  rm -rf "$work"
}
trap cleanup EXIT
cp -a "$base" "$root"
cp "$deb" "$root/tmp/kelunord-monitor.deb"
chroot "$root" dpkg -i /tmp/kelunord-monitor.deb >/dev/null
# A client of the services' group, another user than the services'.
chroot "$root" useradd --create-home --groups kelunord-monitor caixa

# systemd-nspawn from a cgroup of its own in the unified and the name=systemd
# hierarchies (this machine's PID 1 is not systemd).
for h in unified systemd; do mkdir -p "/sys/fs/cgroup/$h/$cgroup"; done
(
  for h in unified systemd; do echo "$BASHPID" >"/sys/fs/cgroup/$h/$cgroup/cgroup.procs"; done
  exec systemd-nspawn --quiet --boot --register=no --keep-unit --private-network -D "$root"
) </dev/null >"$work/boot.log" 2>&1 &
nspawn_pid=$!
# The container's PID 1: nspawn's child once it became systemd.
leader=""
for _ in $(seq 300); do
  leader="$(ps -o pid= --ppid "$nspawn_pid" | tr -d ' ' | head -n1 || true)"
  [ -n "$leader" ] && [ "$(cat "/proc/$leader/comm" 2>/dev/null)" = systemd ] && break
  leader=""
  sleep 0.1
done
[ -n "$leader" ] || { cat "$work/boot.log"; echo "the container did not start" >&2; exit 1; }
inside() { nsenter -t "$leader" -m -u -i -n -p -- "$@"; }
as_client() { inside runuser -u caixa -- env "$@"; }
booted=""
for _ in $(seq 600); do
  booted="$(inside systemctl is-system-running 2>/dev/null || true)"
  case "$booted" in running | degraded) break ;; esac
  sleep 0.1
done
echo "container: ${booted:-not running}"

source scripts/check_rows.sh
prop() { inside systemctl show -p "$2" --value "$1"; }
state=/var/lib/kelunord-monitor

# The system unit; its first start makes the prefix (StateDirectory=, the
# unit's UMask=), then the log is turned on as the README says.
inside systemctl start kelunord-monitor.service || true
inside runuser -u kelunord-monitor -- env KELUNORD_PREFIX="$state" kelunord-monitor --set ArqLog=1 >/dev/null
inside systemctl restart kelunord-monitor.service || true
check "system unit active through sd_notify" test "$(prop kelunord-monitor.service ActiveState)" = active
status_text="$(prop kelunord-monitor.service StatusText)"
check "status line names the watch directory ($status_text)" \
  grep -q "^Atendendo o diretório C:.* ($state/drive_c)\$" <<<"$status_text"
reply="$(as_client KELUNORD_PREFIX="$state" kelunord-send --timeout 10000 45 || true)"
check "a client of the group is answered" test "$reply" = "6,0,0"

# A writer of another user that pauses for 2 s mid-request: the lease keeps
# the monitor from reading it before it is closed.
inside rm -f "$state/drive_c/Status.txt"
as_client sh -c "{ printf 45; sleep 2; printf '|'; } >$state/drive_c/Zarovi32.cmd" || true
for _ in $(seq 100); do inside test -e "$state/drive_c/Status.txt" && break; sleep 0.1; done
slow_read_whole() {
  local contents
  contents="$(inside grep -a 'Conteudo do arquivo' "$state/KelunordMonitor.log" | tr -d '\r' | tail -n1)"
  local answer
  answer="$(inside cat "$state/drive_c/Status.txt" 2>/dev/null | tr -d '\r\n' || true)"
  [ "$contents" = "Conteudo do arquivo.......: \"45|\"" ] && [ "$answer" = "6,0,0" ] && return 0
  echo "read: \"$contents\", answer: \"$answer\"" >&2
  return 1
}
check "a slow writer of another user is read whole" slow_read_whole

# A member of the clients' group against the monitor's own files: the watch
# directory is the group's, nothing else of the prefix is.
inside runuser -u kelunord-monitor -- env KELUNORD_PREFIX="$state" kelunord-monitor --set HttpPort=8080 >/dev/null
inside systemctl restart kelunord-monitor.service || true
reply="$(as_client KELUNORD_PREFIX="$state" kelunord-send --url http://127.0.0.1:8080 --key venda-0000 --timeout 10000 45 || true)"
check "a keyed request of the group over HTTP is answered" test "$reply" = "6,0,0"
modes="$(inside stat -c %a "$state" "$state/drive_c" "$state/http-keys" | tr '\n' ' ')"
check "prefix 750, watch directory 770, key store 700 ($modes)" test "$modes" = "750 770 700 "
group_cannot() {  # group_cannot WHAT COMMAND: the client of the group tries the command
  if as_client sh -c "$2" 2>/dev/null; then
    echo "the group could: $1" >&2
    return 1
  fi
}
check "the group cannot move the key store aside and plant keys.log" group_cannot "key store" \
  "mv $state/http-keys $state/velha && mkdir $state/http-keys && echo planted >$state/http-keys/keys.log"
check "the group cannot rename its own system.reg over the monitor's" group_cannot "settings" \
  "echo '\"HttpOrigins\"=\"*\"' >$state/drive_c/meu.reg && mv $state/drive_c/meu.reg $state/system.reg"
for file in system.reg KelunordMonitor.log drive_c/windows/system32/zarovi32.ini; do
  check "the group cannot write $file" group_cannot "$file" "echo planted >>$state/$file"
done
check "the group still deletes the monitor's stale replies" as_client rm "$state/drive_c/Status.txt"

# A group member swaps the driver INI file's folder (its drive is theirs):
# the monitor refuses it at the next start and says why.
as_client sh -c "mv $state/drive_c/windows $state/drive_c/windows.velha && mkdir -p $state/drive_c/windows/system32 &&
  printf '[simulador]\nJournal=$state/system.reg\n' >$state/drive_c/windows/system32/zarovi32.ini" || true
inside systemctl restart kelunord-monitor.service 2>/dev/null || true
refused_with_message() {
  [ "$(prop kelunord-monitor.service ActiveState)" != active ] &&
    inside journalctl -q -u kelunord-monitor.service | grep "windows, que pertence a outro usuário" >/dev/null
}
check "a swapped driver INI folder is refused at start, with a message" refused_with_message
inside systemctl stop kelunord-monitor.service || true
inside sh -c "rm -rf $state/drive_c/windows && mv $state/drive_c/windows.velha $state/drive_c/windows"

# A key store another user left in the monitor's place (as an earlier layout
# allowed) is moved aside, noted, and HTTP serves with a store of its own.
inside sh -c "rm -rf $state/http-keys && mkdir $state/http-keys && echo planted >$state/http-keys/keys.log &&
  chown -R caixa:caixa $state/http-keys"
inside systemctl reset-failed kelunord-monitor.service 2>/dev/null || true
inside systemctl start kelunord-monitor.service || true
reply="$(as_client KELUNORD_PREFIX="$state" kelunord-send --url http://127.0.0.1:8080 --key venda-0001 --timeout 10000 45 || true)"
foreign_store_moved_aside() {
  [ "$reply" = "6,0,0" ] && [ "$(inside stat -c %U "$state/http-keys")" = kelunord-monitor ] &&
    inside sh -c "ls -d $state/http-keys.alheio-*" >/dev/null &&
    inside journalctl -q -u kelunord-monitor.service | grep "http-keys não era do monitor; posto de lado" >/dev/null
}
check "a foreign key store is moved aside and HTTP serves" foreign_store_moved_aside

# An upgrade from the earlier layout (the prefix and the monitor's files open
# to the group): the package's configure step closes them, the watch
# directory stays the group's.
inside systemctl stop kelunord-monitor.service
inside sh -c "chmod 0770 $state $state/drive_c/windows $state/drive_c/windows/system32 $state/http-keys &&
  chmod 0660 $state/system.reg $state/KelunordMonitor.log $state/drive_c/windows/system32/zarovi32.ini"
inside /var/lib/dpkg/info/kelunord-monitor.postinst configure
modes="$(inside stat -c %a "$state" "$state/system.reg" "$state/KelunordMonitor.log" "$state/drive_c" \
  "$state/drive_c/windows/system32" "$state/drive_c/windows/system32/zarovi32.ini" "$state/http-keys" | tr '\n' ' ')"
check "an upgrade closes the earlier layout to the group ($modes)" test "$modes" = "750 640 640 770 750 640 700 "
inside runuser -u kelunord-monitor -- env KELUNORD_PREFIX="$state" kelunord-monitor --set HttpPort=0 >/dev/null
inside systemctl start kelunord-monitor.service || true
reply="$(as_client KELUNORD_PREFIX="$state" kelunord-send --timeout 10000 45 || true)"
check "the upgraded service serves its group" test "$reply" = "6,0,0"

inside systemctl stop kelunord-monitor.service
check "stop ends in success" test "$(prop kelunord-monitor.service Result)" = success

# Two instances at once, each on its own prefix.
inside systemctl start kelunord-monitor@caixa1.service kelunord-monitor@caixa2.service || true
both_serve() {
  local name
  for name in caixa1 caixa2; do
    [ "$(prop "kelunord-monitor@$name.service" ActiveState)" = active ] || return 1
    [ "$(as_client KELUNORD_PREFIX="$state/$name" kelunord-send --timeout 10000 45)" = "6,0,0" ] || return 1
    inside test -f "$state/$name/drive_c/windows/system32/zarovi32.ini" || return 1
  done
}
check "two template instances serve side by side" both_serve

# The watchdog: the loop of caixa1 stands still; systemd kills and restarts it.
inside mkdir -p /run/systemd/system/kelunord-monitor@caixa1.service.d
inside sh -c 'printf "[Service]\nEnvironment=KELUNORD_TEST_STALL_FILE=/run/kelunord-stall\nWatchdogSec=3s\n" \
  >/run/systemd/system/kelunord-monitor@caixa1.service.d/stall.conf'
inside systemctl daemon-reload
inside systemctl restart kelunord-monitor@caixa1.service
inside touch /run/kelunord-stall
for _ in $(seq 200); do [ "$(prop kelunord-monitor@caixa1.service NRestarts)" -ge 1 ] && break; sleep 0.1; done
inside rm -f /run/kelunord-stall
restarted_by_watchdog() {
  [ "$(prop kelunord-monitor@caixa1.service NRestarts)" -ge 1 ] &&
    inside journalctl -q -u kelunord-monitor@caixa1.service | grep 'Watchdog timeout' >/dev/null
}
check "a stalled loop is restarted through the watchdog" restarted_by_watchdog
for _ in $(seq 150); do [ "$(prop kelunord-monitor@caixa1.service ActiveState)" = active ] && break; sleep 0.1; done
reply="$(as_client KELUNORD_PREFIX="$state/caixa1" kelunord-send --timeout 10000 45 || true)"
check "the restarted instance serves" test "$reply" = "6,0,0"

# The user unit of a lingering user: its manager runs with no session, and
# the unit serves the user's own prefix to that user's clients.
uid="$(inside id -u caixa)"
as_user_manager() { inside runuser -u caixa -- env XDG_RUNTIME_DIR="/run/user/$uid" systemctl --user "$@"; }
inside loginctl enable-linger caixa
for _ in $(seq 100); do inside test -S "/run/user/$uid/systemd/private" && break; sleep 0.1; done
as_user_manager start kelunord-monitor.service || true
user_prefix=/home/caixa/.local/share/kelunord-monitor
user_unit_serves() {
  local active reply
  active="$(as_user_manager show -p ActiveState --value kelunord-monitor.service)"
  reply="$(as_client KELUNORD_PREFIX="$user_prefix" kelunord-send --timeout 10000 45 || true)"
  # Only a monitor on that prefix answers there: the system's serve theirs.
  [ "$active,$reply" = "active,6,0,0" ] && return 0
  echo "user unit: $active, reply: \"$reply\"" >&2
  return 1
}
check "the user unit of a lingering user serves that user" user_unit_serves
as_user_manager stop kelunord-monitor.service || true
check "the user unit stops in success" test "$(as_user_manager show -p Result --value kelunord-monitor.service)" = success

exposure="$(inside systemd-analyze security kelunord-monitor.service 2>/dev/null |
  sed -n 's/.*Overall exposure level for kelunord-monitor.service: \([0-9.]*\).*/\1/p')"
check "system unit exposure ${exposure:-?} is 3.0 or less" awk -v e="${exposure:-99}" 'BEGIN { exit !(e <= 3.0) }'

inside systemctl poweroff >/dev/null 2>&1 || true
for _ in $(seq 150); do kill -0 "$nspawn_pid" 2>/dev/null || break; sleep 0.1; done
check_summary systemd
