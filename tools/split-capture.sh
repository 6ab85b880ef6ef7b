#!/usr/bin/env bash
# Runs a capture as segments on GNU parallel, on this machine or on others
# over SSH, then joins them:
#
#   tools/split-capture.sh OUT --jobs N [--hosts FILE] [capture options]
#
# OUT is the .mp4 or .mkv to make; the capture options are vessels' own
# (--start, --end, --fps, --size, --compo, --crf, --data ...). The plan
# splits the span into N segments per job slot; each segment writes its
# PNG frames into OUT.parts/segNNN. With --hosts FILE (GNU parallel's
# --sshloginfile: one "[ncpus/]sshlogin" per line, ":" for this machine) the
# segments run on those machines, in a scratch folder there, and their
# folders come back with --return; each machine needs the same vessels
# program at the same path (the package, or the build) and finds its own
# data. A segment already finished for this capture is not run again, so a
# second run after a failure renders only what is missing. VESSELS names the
# program (default: build/vessels beside this script).
set -euo pipefail

usage() {
    echo "usage: tools/split-capture.sh OUT.mp4|OUT.mkv --jobs N [--hosts FILE] [capture options]" >&2
    exit 2
}

[ $# -ge 1 ] || usage
out=$1
shift
jobs=""
hosts=""
options=()
while [ $# -gt 0 ]; do
    case "$1" in
    --jobs) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
    --hosts) [ $# -ge 2 ] || usage; hosts=$2; shift 2 ;;
    *) options+=("$1"); shift ;;
    esac
done
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || usage
case "$out" in *.mp4 | *.mkv) ;; *) usage ;; esac

here=$(cd "$(dirname "$0")/.." && pwd)
program=${VESSELS:-$here/build/vessels}
command -v parallel >/dev/null || {
    echo "split-capture: GNU parallel is not installed (Debian package parallel)" >&2
    exit 1
}
if [ -n "$hosts" ]; then
    [ -r "$hosts" ] || { echo "split-capture: cannot read $hosts" >&2; exit 1; }
    hosts=$(cd "$(dirname "$hosts")" && pwd)/$(basename "$hosts")
fi

# Relative names, so that a segment's folder is the same path on every
# machine and comes back to the same place here.
cd "$(dirname "$out")"
out=$(basename "$out")

# One segment per job slot on every machine: the plan balances them by cost.
slots=$jobs
if [ -n "$hosts" ]; then
    slots=0
    while read -r line; do
        line=${line%%#*}
        [ -n "${line// /}" ] || continue
        cpus=$jobs
        [[ "$line" =~ ^([0-9]+)/ ]] && cpus=${BASH_REMATCH[1]}
        slots=$((slots + cpus))
    done <"$hosts"
    [ "$slots" -gt 0 ] || { echo "split-capture: no machines in $hosts" >&2; exit 1; }
fi

mapfile -t commands < <("$program" --capture-plan "$slots" --capture "$out" "${options[@]}")
[ "${#commands[@]}" -ge 2 ] || exit 1
join=${commands[-1]}
unset 'commands[-1]'

# A segment whose record matches its line of the plan is done.
todo=()
i=0
while read -r record; do
    folder=$(printf '%s.parts/seg%03d' "$out" "$i")
    if [ "$(cat "$folder/segment.txt" 2>/dev/null)" != "$record" ]; then
        todo+=("${commands[$i]}")
    fi
    i=$((i + 1))
done <"$out.parts/plan.txt"

if [ "${#todo[@]}" -gt 0 ]; then
    # The segment's folder is the word after --capture.
    folder='{= s/^.* --capture (\S+) .*$/$1/ =}'
    remote=()
    if [ -n "$hosts" ]; then
        remote=(--sshloginfile "$hosts" --workdir ... --return "$folder" --cleanup)
    fi
    status=0
    printf '%s\n' "${todo[@]}" |
        parallel --will-cite --bar -j "$jobs" "${remote[@]}" 'eval {}' ||
        status=$?
    [ "$status" -eq 0 ] || echo "split-capture: $status segment(s) failed; the join names them" >&2
fi
eval "$join"
