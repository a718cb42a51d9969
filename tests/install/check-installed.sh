#!/usr/bin/env bash
# Installs the build into a scratch root (DESTDIR) and runs the installed
# program from there as a member's desktop would, with HOME and the XDG folders
# in scratch folders of their own:
# - the root holds what a package holds and nothing else (no development tool,
#   test or benchmark), and the menu entry is valid;
# - without a configuration the program names every place it looked at, in order;
# - with one under XDG_CONFIG_HOME it reads it and logs in (the member database,
#   the notice server and the file server it names), and the ID it stores goes
#   to settings.ini under XDG_DATA_HOME; nothing under the root changes.
# The login window is driven as a member drives it: on a virtual screen (Xvfb),
# keys typed into it by xdotool. The offscreen platform takes no input from
# outside the program.
#
#   check-installed.sh BUILD_DIR PREFIX SYSCONFDIR MARIADB_DIR WEBSTUB FILESERVER
# (PREFIX and SYSCONFDIR as the build was configured: CMAKE_INSTALL_PREFIX and
# CMAKE_INSTALL_FULL_SYSCONFDIR.)
set -euo pipefail

build=$1 prefix=$2 sysconfdir=$3 db_dir=$4 webstub=$5 fileserver=$6

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-installed.XXXXXX")
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits up to a minute for a command to succeed (a loaded machine starts
# programs slowly). With "--while PID" it gives up as soon as that process
# has ended.
wait_for() {
    local watch=
    if [[ $1 == --while ]]; then
        watch=$2
        shift 2
    fi
    local end=$((SECONDS + 60))
    until "$@"; do
        ((SECONDS < end)) || return 1
        [[ -z "$watch" ]] || kill -0 "$watch" 2>/dev/null || return 1
        sleep 0.1
    done
}

root=$work/root
DESTDIR=$root cmake --install "$build" >"$work/install.log"

# --- what is installed -------------------------------------------------------
expected=(
    bin/quorvent
    share/applications/quorvent.desktop
    share/doc/quorvent/README.md
    share/doc/quorvent/changelog.gz
    share/doc/quorvent/copyright
    share/doc/quorvent/db/schema.sql
    share/doc/quorvent/quorvent.ini.example
    share/icons/hicolor/scalable/apps/quorvent.svg
    share/man/man1/quorvent.1.gz
    "share/quorvent/타브룬 프로그램 매뉴얼.pdf"
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/quorvent.png")
done
diff -u <(printf '%s\n' "${expected[@]/#/${prefix#/}/}" | LC_ALL=C sort) \
    <(cd "$root" && find . ! -type d -printf '%P\n' | LC_ALL=C sort) ||
    fail "the installed files differ from a package's (- expected, + installed)"

desktop=$root$prefix/share/applications/quorvent.desktop
desktop-file-validate "$desktop" || fail "the menu entry is not valid"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
icon=$(sed -n 's/^Icon=//p' "$desktop")
[[ -f "$root$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ]] ||
    fail "the menu entry's icon \"$icon\" is not installed"

# The program as the menu starts it: the entry's command, found on PATH. Run
# in the background, the subshell becomes the program, so that $! is its pid.
mkdir -p "$work/home" "$work/config" "$work/data"
start() {
    exec env -i HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
        XDG_RUNTIME_DIR="$work/runtime" PATH="$root$prefix/bin:/usr/bin:/bin" LANG=C.UTF-8 \
        "$@" $exec_line
}
mkdir -m 700 "$work/runtime"
snapshot() { (cd "$root" && find . -printf '%P %s %T@\n' | LC_ALL=C sort); }
snapshot >"$work/root.before"

# --- no configuration anywhere ----------------------------------------------
# The refusal is written to standard error, then shown in a box that waits
# for a click: the test reads the one and ends the other.
start QT_QPA_PLATFORM=offscreen >"$work/noconfig.out" 2>"$work/noconfig.err" &
pid=$!
pids+=("$pid")
# The message's last words: it is whole.
wait_for --while "$pid" grep -qs 'lists every key' "$work/noconfig.err" || {
    cat "$work/noconfig.err" >&2
    fail "without a configuration the program did not say where it looked"
}
kill "$pid" 2>/dev/null || true
# QUORVENT_CONFIG is unset, so not looked at.
places=(
    "$root$prefix/bin/quorvent.ini"
    "$work/config/quorvent/quorvent.ini"
    "$sysconfdir/quorvent/quorvent.ini"
)
rest=$(cat "$work/noconfig.err")
for place in "${places[@]}"; do
    [[ "$rest" == *"$place"* ]] || {
        cat "$work/noconfig.err" >&2
        fail "the refusal does not name $place (or not in the order of the lookup)"
    }
    rest=${rest#*"$place"}
done

# --- a configuration under XDG_CONFIG_HOME -------------------------------------
db_port=$(sed -n 's/^port=//p' "$db_dir/connection.ini")
db_password=$(sed -n 's/^password=//p' "$db_dir/connection.ini")
# A member of this test's own in the shared database, with a phone number and
# mail address no other test looks up, removed again at the end.
member=inst01 password=inst12
db() { mariadb --no-defaults -h127.0.0.1 -P"$db_port" -uroot -p"$db_password" CustomerDB; }
db <<SQL
INSERT INTO Customer (user_id, password, name, phone, note2, note3, note4)
VALUES ('$member', SHA2('$password', 256), 'install', '01099990271', 'inst01@install.test', '', '')
ON DUPLICATE KEY UPDATE password = VALUES(password);
SQL
trap 'db <<<"DELETE FROM Customer WHERE user_id = '"'"'$member'"'"'"; cleanup' EXIT

"$webstub" --port 0 --notice NONE >"$work/webstub.out" 2>&1 &
pids+=($!)
mkdir "$work/files"
"$fileserver" --root "$work/files" --port 0 >"$work/fileserver.out" 2>&1 &
pids+=($!)
wait_for test -s "$work/webstub.out" || fail "the notice stand-in did not start"
wait_for test -s "$work/fileserver.out" || fail "the file server did not start"
web_port=$(head -n 1 "$work/webstub.out")
file_port=$(head -n 1 "$work/fileserver.out")

b64() { printf '%s' "$1" | base64 -w0; }
mkdir -p "$work/config/quorvent"
cat >"$work/config/quorvent/quorvent.ini" <<INI
[database]
line1=$(b64 "Server=127.0.0.1")
line2=$(b64 "Database=CustomerDB")
line3=$(b64 "User_Name=root")
line4=$(b64 "Password=$db_password")
line5=$(b64 "Port=$db_port")
line6=$(b64 "UseSSL=False")
line7=$(b64 "SSLMode=DISABLED")

[notice]
host=127.0.0.1:$web_port

[fileserver]
host=127.0.0.1
port=$file_port
INI

# A virtual screen of the test's own, on a display number Xvfb picks itself
# (free of a race with another run). The server takes every cookie in its
# file whatever display the entry names; the programs look theirs up by the
# number, which is known once the server runs.
auth=$work/Xauthority
cookie=$(openssl rand -hex 16)
: >"$auth"
xauth -q -f "$auth" add :0 . "$cookie"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -auth "$auth" \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for --while "$!" test -s "$work/display" || {
    cat "$work/xvfb.log" >&2
    fail "the virtual screen did not start"
}
display=:$(head -n 1 "$work/display")
xauth -q -f "$auth" add "$display" . "$cookie"
x() { DISPLAY=$display XAUTHORITY=$auth "$@"; }

start DISPLAY="$display" XAUTHORITY="$auth" QT_QPA_PLATFORM=xcb \
    >"$work/run.out" 2>"$work/run.err" &
pid=$!
pids+=("$pid")
# Found by its title: the login window, then after the login the analysis window.
window() { x xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
has_window() { [[ -n "$(window "$1")" ]]; }
wait_for --while "$pid" has_window 'Tavrune Corp\.' || {
    cat "$work/run.err" >&2
    fail "the login window did not open"
}
# ID, Tab to the password, Enter: the login stores the ID, then checks it.
x xdotool windowfocus --sync "$(window 'Tavrune Corp\.')"
x xdotool type --delay 30 "$member"
x xdotool key Tab
x xdotool type --delay 30 "$password"
x xdotool key Return
wait_for --while "$pid" has_window 'Tavrune Corp\. Data' || {
    cat "$work/run.err" >&2
    fail "the login with the configuration under XDG_CONFIG_HOME did not open the analysis window"
}
kill "$pid"

settings=$work/data/quorvent/settings.ini
[[ -f "$settings" ]] || fail "no settings.ini under XDG_DATA_HOME ($settings)"
grep -qx "UserID=$member" <(tr -d '\r' <"$settings") ||
    fail "settings.ini does not hold the ID: $(cat "$settings")"
diff -u "$work/root.before" <(snapshot) >&2 || fail "the program changed the installed root"
echo "installed program: files, refusal without a configuration and the XDG folders checked"
