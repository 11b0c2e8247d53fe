# What the scripted sessions share, sourced by tools/designer-session.sh and tools/viewer-session.sh
# with their own arguments: it enters the project's folder, takes the release build's folder from
# the first argument (build/release when none) as BUILD and makes OUT, a folder removed at the end.
#
# valgrind_session NAME PROGRAM ARGS... then runs PROGRAM with ARGS on the offscreen platform under
# valgrind's memcheck, its logs kept in OUT. It shows the session's fault and summary lines and
# valgrind's error and leak summaries, and fails on any fault the session finds, any invalid read or
# write, use of uninitialised memory or bad free, and any block definitely lost.
# tools/valgrind.supp hides only what the system's own libraries do.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
BUILD="${1:-build/release}"
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT

valgrind_session() {
    local name="$1"
    shift
    local status=0
    # Qt compiles regular expressions (a file dialog's name filters) into machine code that memcheck
    # cannot follow: it reports the generated code's reads as uninitialised. Interpreted, they are
    # checked like the rest.
    QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96 QT_ENABLE_REGEXP_JIT=0 \
        valgrind --tool=memcheck --error-exitcode=3 --leak-check=full --show-leak-kinds=definite \
        --errors-for-leak-kinds=definite --num-callers=40 --suppressions=tools/valgrind.supp \
        --log-file="$OUT/valgrind.log" "$@" 2> "$OUT/session.log" || status=$?
    grep -E '^(FAULT|session):' "$OUT/session.log" || true
    grep -E 'ERROR SUMMARY|definitely lost' "$OUT/valgrind.log" || true
    if [ "$status" -ne 0 ]; then
        echo "$name session failed (status $status); valgrind's report:"
        cat "$OUT/valgrind.log"
        return 1
    fi
    echo "$name session passed under valgrind"
}
