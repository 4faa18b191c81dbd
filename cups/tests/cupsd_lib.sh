# Shared steps of the tests that print through a private cupsd: one temporary
# folder holds its configuration, spool, logs, domain socket, ServerBin
# (symlinks to the system's /usr/lib/cups) and file: devices; the cupsd is
# stopped by its own pid. Sourced by the *_test.sh scripts.
#
#   cupsd_missing             prints why a private cupsd cannot run here
#                             (programs, root) and returns 0; else returns 1
#   cupsd_make_dir            makes CUPSD_DIR with its layout and configuration
#   cupsd_start               starts cupsd, sets CUPSD_PID, exports CUPS_SERVER
#   cupsd_stop                stops it (SIGTERM, by its pid) and waits for it
#   cupsd_print_and_wait      prints a file and waits until its job completed
#   cupsd_wait_job            waits until a job ends
#
# The caller sets a trap that calls cupsd_stop and removes CUPSD_DIR, and
# defines fail().

cupsd_missing() {
  local program
  for program in cupsd lp lpadmin lpstat gs "$@"; do
    if ! command -v "$program" >/dev/null 2>&1; then
      echo "$program is not installed (scripts/install-deps.sh cups cups-client cups-filters ghostscript)"
      return 0
    fi
  done
  if [ "$(id -u)" -ne 0 ]; then
    echo "a private cupsd runs its filters as the lp user and needs root"
    return 0
  fi
  if [ ! -x /usr/lib/cups/filter/gstoraster ]; then
    echo "gstoraster is not installed (package cups-filters)"
    return 0
  fi
  return 1
}

cupsd_make_dir() {
  # A short path: the domain socket's path holds at most 107 bytes.
  CUPSD_DIR=$(mktemp -d "${TMPDIR:-/tmp}/inkband-cupsd.XXXXXX")
  local dir=$CUPSD_DIR entry
  # The folder is searched by lp (filters, TempDir) and written by root alone;
  # a group- or world-writable filter folder makes cupsd refuse the filter
  # with a misleading "No such file or directory".
  chmod 0755 "$dir"
  mkdir -p "$dir/conf/ppd" "$dir/conf/ssl" "$dir/spool" "$dir/cache" "$dir/state" "$dir/log" "$dir/out" \
    "$dir/bin/filter"
  mkdir -m 1777 "$dir/spool/tmp" # gstoraster writes here as lp; unwritable, it fails and stops the queue
  for entry in /usr/lib/cups/*; do
    [ "$(basename "$entry")" = filter ] || ln -s "$entry" "$dir/bin/$(basename "$entry")"
  done
  for entry in /usr/lib/cups/filter/*; do
    ln -s "$entry" "$dir/bin/filter/$(basename "$entry")"
  done

  cat >"$dir/conf/cups-files.conf" <<EOF
ServerRoot $dir/conf
ServerBin $dir/bin
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/printcap
FileDevice Yes
User lp
Group lp
SystemGroup root
EOF
  cat >"$dir/conf/cupsd.conf" <<EOF
Listen $dir/socket
LogLevel debug
Browsing No
WebInterface No
DefaultShared No
MaxLogSize 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
}

cupsd_start() {
  local dir=$CUPSD_DIR
  export CUPS_SERVER="$dir/socket"
  cupsd -t -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" >"$dir/log/config_check" 2>&1 ||
    fail "cupsd refuses the configuration: $(cat "$dir/log/config_check")"
  cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" &
  CUPSD_PID=$!
  for _ in $(seq 100); do
    [ -S "$dir/socket" ] && lpstat -r >/dev/null 2>&1 && break
    kill -0 "$CUPSD_PID" 2>/dev/null || fail "cupsd stopped at start"
    sleep 0.1
  done
  lpstat -r >/dev/null 2>&1 || fail "cupsd does not answer on $dir/socket"
}

cupsd_stop() {
  [ -n "${CUPSD_PID:-}" ] || return 0
  kill "$CUPSD_PID" 2>/dev/null || true
  wait "$CUPSD_PID" 2>/dev/null || true
  CUPSD_PID=
}

# cupsd_print_and_wait QUEUE FILE OPTIONS: prints FILE on QUEUE with OPTIONS
# (words) and waits until the job ends completed; sets job and number.
# Completed, aborted and cancelled jobs end in the completed list; a filter
# that fails stops its job, whatever the error policy.
cupsd_print_and_wait() {
  local queue=$1 document=$2 options=$3 label request
  label="$(basename "$document")${options:+ $options}"
  # shellcheck disable=SC2086 # the options are words
  request=$(lp -d "$queue" $options "$document")
  job=$(sed -n "s/^request id is \($queue-[0-9]*\).*/\1/p" <<<"$request")
  [ -n "$job" ] || fail "$label: lp said: $request"
  number=${job##*-}
  cupsd_wait_job "$label"
  grep -q "\[Job $number\] Job completed" "$CUPSD_DIR/log/error_log" ||
    fail "$label: $job did not complete: $(grep "^E .*\[Job $number\]" "$CUPSD_DIR/log/error_log")"
}

# cupsd_wait_job LABEL: waits until job (its number in number) ends.
cupsd_wait_job() {
  for _ in $(seq 600); do
    lpstat -W completed -o | grep -q "^$job " && return 0
    if grep -q "\[Job $number\] Job stopped" "$CUPSD_DIR/log/error_log"; then
      fail "$1: $job stopped: $(grep "^E .*\[Job $number\]" "$CUPSD_DIR/log/error_log")"
    fi
    sleep 0.1
  done
  fail "$1: $job did not end within a minute"
}
