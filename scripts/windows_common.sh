# Shared by the Windows build's scripts (scripts/windows.sh, bench/wine.sh);
# sourced, not run.

# fetch_httplib DIR: the HTTP library, header-only, from Debian's source
# package (the binary package is built for Linux only), kept in DIR.
fetch_httplib() {
  local dir="$1" fetch
  [ -f "$dir/httplib.h" ] && return 0
  local sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  if ! grep -qsr '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq </dev/null
  fi
  fetch="$(mktemp -d)"
  (cd "$fetch" && apt-get source -qq cpp-httplib </dev/null >/dev/null)
  mkdir -p "$dir"
  cp "$fetch"/cpp-httplib-*/httplib.h "$dir/httplib.h"
  rm -rf "$fetch"
}

# start_display [NAME]: a display of our own for the windows (Xvfb on a free
# display number, a window manager, a notification area for the tray icon),
# exported as DISPLAY, its logs in $work (named after NAME: one display per
# name, side by side), its processes added to display_pids for the caller to
# end.
start_display() {
  local name="${1:-display}"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/$name" 2>"$work/$name-xvfb.log" &
  display_pids+=($!)
  for _ in $(seq 100); do [ -s "$work/$name" ] && break; sleep 0.1; done
  [ -s "$work/$name" ] || { cat "$work/$name-xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(cat "$work/$name")"
  openbox >"$work/$name-openbox.log" 2>&1 &
  display_pids+=($!)
  trayer --edge bottom --align right --widthtype pixel --width 160 --height 24 >"$work/$name-trayer.log" 2>&1 &
  display_pids+=($!)
  sleep 1
}
