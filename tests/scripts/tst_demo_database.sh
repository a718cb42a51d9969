#!/usr/bin/env bash
# The run's database on a private server of this test:
#  - the demo member and the AuthLog rows are whole again after a temporary
#    password and a sign-up code were asked for (db/demo-member.sql, which the
#    run loads at every start);
#  - PID files naming a live process that is not the server are neither trusted
#    ("keep" starts the server) nor signalled ("suspend");
#  - a "keep" cut short while the server starts (Ctrl-C) leaves no server once
#    the run's clean-up ("suspend") has run.
#
#   tst_demo_database.sh SOURCE_DIR WORK_DIR
set -euo pipefail
root=${1:?usage: tst_demo_database.sh SOURCE_DIR WORK_DIR}
dir=${2:?usage: tst_demo_database.sh SOURCE_DIR WORK_DIR}
db="$root/tests/fixtures/mariadb.sh"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

stranger=
finish() {
    [[ -z "$stranger" ]] || kill "$stranger" 2>/dev/null || true
    bash "$db" stop "$dir" >/dev/null 2>&1 || true
}
trap finish EXIT

# The mariadbd processes whose command line names this data folder.
servers() {
    local pid
    for pid in $(pgrep -x mariadbd); do
        { tr '\0' '\n' <"/proc/$pid/cmdline"; } 2>/dev/null | grep -Fxq -- "--datadir=$dir/data" &&
            echo "$pid"
    done
    return 0
}

rm -rf "$dir"
bash "$db" start "$dir" >/dev/null
port=$(sed -n 's/^port=//p' "$dir/connection.ini")
password=$(sed -n 's/^password=//p' "$dir/connection.ini")
sql() { mariadb --no-defaults -h127.0.0.1 -P"$port" -uroot -p"$password" -N -B CustomerDB "$@"; }

# --- the demo member, whole at every start
demo_row="SELECT user_id, password = SHA2('demo12', 256), name, phone, note2,
    IFNULL(note3, 'NULL'), IFNULL(note4, 'NULL') FROM Customer WHERE user_id = 'demo'"
whole=$(printf 'demo\t1\t데모\t01012345678\tdemo@example.com\t\t')
sql <"$root/db/demo-member.sql"
[[ "$(sql -e "$demo_row")" == "$whole" ]] || fail "first start: $(sql -e "$demo_row")"
# A temporary password (new password, today's day in note3) and a sign-up
# code's wait for this device.
sql -e "UPDATE Customer SET password = SHA2('x7k2p9', 256), note3 = CURDATE(), note4 = 'x',
            name = 'x', phone = '01099990000', note2 = 'x@example.com' WHERE user_id = 'demo';
        INSERT INTO AuthLog VALUES ('01055556666', '00:1A:2B:3C:4D:5E', NOW());"
sql <"$root/db/demo-member.sql"
[[ "$(sql -e "$demo_row")" == "$whole" ]] || fail "after the tries: $(sql -e "$demo_row")"
[[ "$(sql -e 'SELECT COUNT(*) FROM AuthLog')" == 0 ]] || fail "the sign-up wait stayed"
sql -e "DELETE FROM Customer WHERE user_id = 'demo'"
sql <"$root/db/demo-member.sql"
[[ "$(sql -e "$demo_row")" == "$whole" ]] || fail "a deleted demo member is not back"

# --- PID files naming a live stranger
bash "$db" suspend "$dir"
[[ -z "$(servers)" ]] || fail "suspend left a server"
sleep 600 &
stranger=$!
echo "$stranger" >"$dir/server.pid"
echo "$stranger" >"$dir/mysqld.pid"
bash "$db" keep "$dir" >/dev/null
[[ -n "$(servers)" ]] || fail "keep trusted a PID file naming another process and started nothing"
sql -e 'SELECT 1' >/dev/null || fail "keep's server does not answer"
kill -0 "$stranger" 2>/dev/null || fail "keep signalled the process a PID file named"
echo "$stranger" >"$dir/server.pid"
echo "$stranger" >"$dir/mysqld.pid"
bash "$db" suspend "$dir"
kill -0 "$stranger" 2>/dev/null || fail "suspend signalled the process a PID file named"
[[ -z "$(servers)" ]] || fail "suspend left the server that the PID file did not name"

# --- a start cut short while the server starts (Ctrl-C that ends "keep"
# between two pings): "keep" runs in a process group of its own, the server is
# held (SIGSTOP) as soon as it shows, so "keep" is still waiting for its answer,
# and the group is killed. A round in which the server was ready first is tried
# again.
readies() { grep -c 'ready for connections' "$dir/server.err" || true; }
cut=
for _ in 1 2 3 4 5; do
    before=$(readies)
    setsid bash "$db" keep "$dir" >/dev/null 2>&1 &
    job=$!
    server=
    for _ in $(seq 1 1000); do
        server=$(servers)
        [[ -z "$server" ]] || break
        sleep 0.01
    done
    [[ -n "$server" ]] || fail "keep started no server"
    kill -STOP $server
    [[ "$(readies)" == "$before" ]] && cut=yes
    kill -KILL -- "-$job" 2>/dev/null || true # gone when it saw the server ready
    wait "$job" 2>/dev/null || true
    kill -CONT $server
    bash "$db" suspend "$dir" # as the run's clean-up does
    [[ -z "$(servers)" ]] || fail "a start cut short left a server: $(servers)"
    [[ -z "$cut" ]] || break
done
[[ -n "$cut" ]] || fail "the server was ready before every cut; the cut start was not tried"
echo "demo member put back; no PID file trusted or signalled; nothing left by a cut start"
