#!/usr/bin/env bash
# tarvex-cli.exe under Wine on SSH addresses, where Wine has no ssh.exe: a missing ssh is exit 69
# with the program named and what to install, at once and without a prompt; and after Ctrl-C a
# running ssh (a stand-in that waits, with a child of its own) ends with the program, its child
# through the job object the program holds. (Killing a Wine program outright can stall the
# suites run beside it, so that path, the same job closing, is not run here.)
#   cli_ssh_on_windows.sh WINE_RUN TARVEX_CLI_EXE
set -euo pipefail
wine_run=$1 program=$2
scratch=$(mktemp -d)
cli_pid=''
# The stand-in ssh: cmd.exe running a ping of a count no other program here uses, which outlives
# cmd.exe's own parent unless the system ends it with the program. A failed run leaves none.
count=$((400 + $$ % 500))
stand_in="cmd /c ping -n $count 127.0.0.1 & rem"
# (The bracket keeps the waits below, whose own command lines hold the pattern, from matching.)
pinging="pgrep -f 'pin[g] -n $count 127.0.0.1' >/dev/null"
trap 'kill $cli_pid $(pgrep -f "pin[g] -n $count 127.0.0.1") 2>/dev/null || true; rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# ADDRESS SSH_COMMAND(empty: the plain "ssh") NAMED: exit 69 within the bound, naming the
# program that cannot run and Windows' OpenSSH Client.
missing_ssh() {
    local status=0
    TARVEX_SSH_COMMAND=$2 timeout 60 "$wine_run" "$program" read --device "$1" \
        </dev/null >/dev/null 2>"$scratch/errors" || status=$?
    local said
    said=$(tr -d '\r' <"$scratch/errors")
    [ "$status" -ne 124 ] || fail "$1: still running after 60 s"
    [ "$status" -eq 69 ] || fail "$1 with \"$2\": exit $status: $said"
    grep -qF "cannot run $3" <<<"$said" || fail "$1: the program is not named: $said"
    grep -qF 'optional feature "OpenSSH Client"' <<<"$said" || fail "$1: no install hint: $said"
    grep -qF 'Add-WindowsCapability -Online -Name OpenSSH.Client~~~~0.0.1.0' <<<"$said" ||
        fail "$1: no PowerShell command: $said"
}
missing_ssh 'rfc2217://127.0.0.1:4001?via=gw' '' ssh
missing_ssh 'ssh://admin:port05@console:2222' '' ssh
missing_ssh 'tcp://127.0.0.1:4001?via=gw' 'C:\nowhere\ssh.exe -F C:\nowhere\config' \
    'C:\nowhere\ssh.exe'

# The program waits for the stand-in's login; Ctrl-C ends it, the stand-in and its child.
TARVEX_SSH_COMMAND=$stand_in "$wine_run" "$program" read --device 'tcp://127.0.0.1:4001?via=gw' \
    </dev/null >/dev/null 2>"$scratch/errors" &
cli_pid=$!
timeout 30 bash -c "until $pinging; do sleep 0.2; done" ||
    fail "the stand-in ssh never started: $(cat "$scratch/errors")"
kill -INT "$cli_pid"
status=0
wait "$cli_pid" || status=$?
cli_pid=''
[ "$status" -eq 130 ] || fail "Ctrl-C: exit $status: $(cat "$scratch/errors")"
timeout 10 bash -c "while $pinging; do sleep 0.2; done" ||
    fail "Ctrl-C: the ssh's child outlived the program"
echo "tarvex-cli.exe: no ssh is exit 69 with what to install; ssh's children end with the program"
