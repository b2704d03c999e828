# Sourced by scripts/backend: a world of several Parse Server processes on one PostgreSQL behind
# nginx. nginx listens at the client's address (serverHost:serverPort); process i listens at
# processPortBase + i - 1. The count of the running world is kept in $world/servers.

server_count() { if [ -f "$world/servers" ]; then cat "$world/servers"; else echo 1; fi; }

# up/test accept --servers N; without it a running world keeps its count and a stopped one has 1.
choose_servers() {
  local n=
  while [ $# -gt 0 ]; do
    case "$1" in
      --servers) [ $# -ge 2 ] || die "--servers needs a number"; n=$2; shift 2 ;;
      --servers=*) n=${1#--servers=}; shift ;;
      *) die "unknown option $1" ;;
    esac
  done
  if [ -z "$n" ]; then
    servers_running && return 0
    n=1
  fi
  [[ "$n" =~ ^[1-9][0-9]?$ ]] || die "--servers takes 1 to 99, not '$n'"
  if servers_running && [ "$n" != "$(server_count)" ]; then
    die "the world runs $(server_count) server processes; scripts/backend down first"
  fi
  mkdir -p "$world"
  echo "$n" >"$world/servers"
}

servers_running() { server_pid >/dev/null || pid_alive "$world/nginx.pid" >/dev/null || pid_alive "$world/server-1.pid" >/dev/null; }

process_port() {
  local base
  base=$(setting processPortBase 2>/dev/null) || base=$(( $(setting serverPort) + 2 ))
  echo $(( base + $1 - 1 ))
}

write_nginx_conf() {
  local n=$1 i tmp=$world/nginx-tmp user_line=
  mkdir -p "$tmp"
  # As root, nginx's workers run as nobody; they write request bodies under the world.
  if [ "$(id -u)" -eq 0 ]; then user_line="user nobody nogroup;"; chown nobody "$tmp"; fi
  {
    echo "$user_line"
    echo "worker_processes 2;"
    echo "pid $world/nginx.pid;"
    echo "error_log $world/nginx.log warn;"
    echo "events { worker_connections 4096; }"
    echo "http {"
    echo "  access_log off;"
    echo "  client_max_body_size 25m;"
    # Long queries travel in the address, as Node allows (16 kB of headers).
    echo "  large_client_header_buffers 4 32k;"
    for d in client_body proxy fastcgi uwsgi scgi; do echo "  ${d}_temp_path $tmp/$d;"; done
    echo "  upstream parse_servers {"
    echo "    least_conn;"
    for i in $(seq 1 "$n"); do echo "    server 127.0.0.1:$(process_port "$i") max_fails=0;"; done
    echo "    keepalive 256;"
    echo "  }"
    echo "  server {"
    echo "    listen $(setting serverHost):$(setting serverPort) reuseport backlog=4096;"
    echo "    location / {"
    echo "      proxy_pass http://parse_servers;"
    echo "      proxy_http_version 1.1;"
    echo "      proxy_set_header Connection \"\";"
    # The Twitter stand-in signs with the host and port the client addressed.
    echo "      proxy_set_header Host \$http_host;"
    # Long polls wait up to 60 s.
    echo "      proxy_read_timeout 90s;"
    echo "      proxy_send_timeout 90s;"
    echo "      proxy_buffering off;"
    echo "    }"
    echo "  }"
    echo "}"
  } >"$world/nginx.conf"
}

start_servers() {
  local n=$1 i pids=() status=0
  write_nginx_conf "$n"
  # The first process seeds a fresh database alone; the others start beside each other.
  start_process "$world/server-1.pid" "$(process_port 1)"
  for i in $(seq 2 "$n"); do
    start_process "$world/server-$i.pid" "$(process_port "$i")" & pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || status=1; done
  [ "$status" -eq 0 ] || die "a Parse Server process did not start, see $world/server.log"
  if ! pid_alive "$world/nginx.pid" >/dev/null; then
    command -v nginx >/dev/null || die "nginx not found (install the packages of scripts/deps/apt-backend.txt)"
    nginx -q -e "$world/nginx.log" -c "$world/nginx.conf" -p "$world" || die "nginx did not start, see $world/nginx.log"
  fi
  wait_server "$(setting backendEndpoint)health" "$(cat "$world/nginx.pid")"
}

stop_servers() {
  local f pid i
  for f in "$world"/server-*.pid; do [ -e "$f" ] && stop_process "$f" & done
  wait
  if pid=$(pid_alive "$world/nginx.pid"); then
    kill -QUIT "$pid" 2>/dev/null || true
    for i in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$world/nginx.pid"
}

# One process after the other, so a world of several never stops answering.
restart_server() {
  local n i
  n=$(server_count)
  if [ "$n" -le 1 ]; then stop_process "$world/server.pid"; start_process "$world/server.pid"; return; fi
  for i in $(seq 1 "$n"); do
    stop_process "$world/server-$i.pid"
    start_process "$world/server-$i.pid" "$(process_port "$i")"
  done
}

servers_status() {
  local n i pid
  n=$(server_count)
  if [ "$n" -le 1 ] || ! pid=$(pid_alive "$world/nginx.pid"); then echo "server: stopped"; return; fi
  echo "nginx: running (pid $pid) at $(setting backendEndpoint)"
  for i in $(seq 1 "$n"); do
    if pid=$(pid_alive "$world/server-$i.pid"); then echo "server $i: running (pid $pid) on port $(process_port "$i")"; else echo "server $i: stopped"; fi
  done
}
