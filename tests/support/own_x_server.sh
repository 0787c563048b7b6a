#!/usr/bin/env bash
# own_x_server.sh COMMAND [ARGS...]: runs the command on an X server of its own, so the pointer, the focus
# and the windows it reads belong to it alone while other tests run beside it. Exits with the command's
# status, or 125 when no server started.
set -u
dir=$(mktemp -d) || exit 125
server=""
stop() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 143' TERM INT
# The server writes its display number on the pipe once it accepts connections; a server that fails
# closes the pipe unwritten. Many starting at once now and then fail: a few tries.
for _ in 1 2 3; do
  mkfifo "$dir/number" || exit 125
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/number" 2>"$dir/server.log" &
  server=$!
  number=""
  read -r number <"$dir/number"
  rm -f "$dir/number"
  [[ -n "$number" ]] && break
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  server=""
done
if [[ -z "$server" ]]; then
  echo "own_x_server.sh: Xvfb did not start" >&2
  cat "$dir/server.log" >&2
  exit 125
fi
DISPLAY=":$number" "$@"
exit $?
