# Shared steps of the printer application's tests: a private instance on a
# loopback port, in a temp folder that holds its state, spool, log, control
# socket and device files; stopped by its own pid. Sourced by the *_test.sh.
# Needs APP (the executable) and INSPECT (the inkband tool) set by the caller.

skip() {
  echo "SKIPPED: $*"
  exit 77
}

fail() {
  echo "FAIL: $*" >&2
  [ -n "${WORK:-}" ] && [ -f "$WORK/log" ] && tail -n 30 "$WORK/log" >&2
  exit 1
}

require_tools() {
  pkg-config --exists pappl 2>/dev/null || [ -x "$APP" ] || skip "PAPPL is not installed"
  command -v ipptool >/dev/null || skip "ipptool (cups-ipp-utils) is not installed"
  [ -x "$APP" ] || skip "the printer application was not built"
}

# A free loopback port: asks the kernel for one.
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

# Makes WORK, a temp folder removed at exit with the instance stopped.
make_work() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/inkband-app-test.XXXXXX")
  mkdir -p "$WORK/spool" "$WORK/out" "$WORK/env"
  trap cleanup EXIT
}

cleanup() {
  stop_app
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}

# The environment that keeps client sub-commands and the server's socket and
# state inside WORK (SNAP_COMMON as root, TMPDIR and XDG_CONFIG_HOME otherwise).
app() {
  SNAP_COMMON="$WORK/env" TMPDIR="$WORK/env" XDG_CONFIG_HOME="$WORK/env" HOME="$WORK/env" "$APP" "$@"
}

# start_app [extra -o options...]: starts the server and waits until it answers.
# APP_PATH, when set, is the server's PATH (e.g. one without Ghostscript).
start_app() {
  PORT=${PORT:-$(free_port)}
  PATH="${APP_PATH:-$PATH}" SNAP_COMMON="$WORK/env" TMPDIR="$WORK/env" XDG_CONFIG_HOME="$WORK/env" HOME="$WORK/env" \
    "$APP" server -o server-port="$PORT" -o listen-hostname=localhost -o spool-directory="$WORK/spool" \
    -o log-file="$WORK/log" -o log-level=debug -o state-file="$WORK/state" "$@" \
    >"$WORK/server.out" 2>&1 &
  APP_PID=$!
  for _ in $(seq 1 100); do
    if ipptool -q "ipp://localhost:$PORT/ipp/system" get-system-attributes.test >/dev/null 2>&1 ||
      curl -s -o /dev/null "http://localhost:$PORT/"; then
      # printer-up-time counts whole seconds from the start: wait for 1.
      sleep 1.2
      return 0
    fi
    kill -0 "$APP_PID" 2>/dev/null || fail "the server exited: $(cat "$WORK/server.out")"
    sleep 0.1
  done
  fail "the server did not answer on port $PORT"
}

# Stops the instance with SIGTERM and waits for it; nothing of it is left.
stop_app() {
  [ -n "${APP_PID:-}" ] || return 0
  kill -TERM "$APP_PID" 2>/dev/null || true
  for _ in $(seq 1 100); do
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=
}

# add_printer NAME DRIVER DEVICE-PATH: a printer on a file: device that exists.
add_printer() {
  app add -d "$1" -m "$2" -v "file://$3" >/dev/null || fail "cannot add printer $1"
}

# Prints FILE on printer NAME with ipptool; extra ATTR lines for the request
# come as "-d name=value" through print_job_with.test.
printer_uri() { echo "ipp://localhost:$PORT/ipp/print/$1"; }

# wait_job NAME ID: waits until job ID ends; prints its state.
wait_job() {
  local state=""
  for _ in $(seq 1 300); do
    state=$(ipptool -t -d job=$2 -v "$(printer_uri "$1")" "$TESTS/job_state.test" 2>/dev/null |
      sed -n 's/.*job-state (enum) = \([a-z-]*\).*/\1/p' | head -n 1)
    case "$state" in completed | aborted | canceled) echo "$state"; return 0 ;; esac
    sleep 0.1
  done
  echo "${state:-unknown}"
}

# submit NAME FILE FORMAT [ATTR=VALUE ...]: Print-Job; prints the job id.
submit() {
  local name=$1 file=$2 format=$3
  shift 3
  local extra=()
  for pair in "$@"; do extra+=(-d "$pair"); done
  ipptool -t -v -f "$file" -d format="$format" "${extra[@]}" "$(printer_uri "$name")" "$TESTS/submit_job.test" \
    2>&1 | sed -n 's/.*job-id (integer) = \([0-9]*\).*/\1/p' | head -n 1
}
