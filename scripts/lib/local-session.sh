# Sourced by the benchmark and screenshot scripts (inside scripts/test-env): a virtual display,
# a local server with a fresh database, accounts, and a login stored the way the program stores
# it. Call session_start first; everything it starts ends with the calling script.

session_start() { # build-dir
  session_build="$1"
  session_work="$(mktemp -d)"
  session_pids=()
  trap 'kill "${session_pids[@]}" 2>/dev/null || true; rm -rf "$session_work"' EXIT
  for tool in Xvfb curl secret-tool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps)" >&2; exit 1; }
  done
  # A display that is really up: a number another session holds makes Xvfb exit, so try again.
  local up=""
  for _ in 1 2 3 4 5; do
    display=":$((RANDOM % 400 + 100))"
    Xvfb "$display" -screen 0 1400x1000x24 -noreset >/dev/null 2>&1 &
    local xvfb=$!
    for _ in $(seq 1 50); do
      if DISPLAY="$display" xdpyinfo >/dev/null 2>&1; then up=yes; break; fi
      kill -0 "$xvfb" 2>/dev/null || break
      sleep 0.1
    done
    if [ -n "$up" ]; then session_pids+=("$xvfb"); break; fi
    kill "$xvfb" 2>/dev/null || true
  done
  [ -n "$up" ] || { echo "Xvfb did not start" >&2; exit 1; }
  # Every account of the session is made from this machine: no sign-up limit.
  "$session_build/server/domivo-server" --listen 127.0.0.1:0 --signups-per-hour 0 \
    --db "sqlite:$session_work/db.sqlite" >"$session_work/server.out" 2>/dev/null &
  session_pids+=($!)
  for _ in $(seq 1 100); do grep -q listening "$session_work/server.out" && break; sleep 0.1; done
  address="$(sed -n 's/^domivo-server listening on //p' "$session_work/server.out")"
  [ -n "$address" ] || { echo "the server did not start" >&2; exit 1; }
  root="http://$address/"
}

# api ENDPOINT JSON [TOKEN]: one action, its reply on standard output.
api() {
  curl -s -X POST -H 'Content-Type: application/json; charset=utf-8' \
    ${3:+-H "Authorization: Bearer $3"} -d "$2" "${root}domivo/zelto/$1"
}

# account EMAIL PASSWORD NAME: signs up and prints the login's session token.
account() {
  api auth.php "{\"action\":\"signup\",\"email\":\"$1\",\"password\":\"$2\",\"name\":\"$3\"}" >/dev/null
  api auth.php "{\"action\":\"login\",\"email\":\"$1\",\"password\":\"$2\"}" |
    sed -n 's/.*"token":"\([^"]*\)".*/\1/p'
}

# stored_login THEME [EMAIL PASSWORD NAME]: the settings file (theme, and the address and record
# when an e-mail is given) and the secret in the keyring (QtKeychain's attributes).
stored_login() {
  mkdir -p "$XDG_CONFIG_HOME/Domivo"
  {
    echo '[General]'
    echo "theme=$1"
    if [ -n "${2:-}" ]; then
      echo "user_email=$2"
      echo "user_data=\"{\\\"name\\\":\\\"$4\\\",\\\"currency\\\":\\\"USD\\\",\\\"user_email\\\":\\\"$2\\\"}\""
    fi
  } > "$XDG_CONFIG_HOME/Domivo/Domivo.conf"
  if [ -n "${2:-}" ]; then
    printf '{"password":"%s"}' "$3" |
      secret-tool store --label=Domivo user "$2" server Domivo type plaintext
  fi
}
