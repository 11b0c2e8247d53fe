#!/usr/bin/env bash
# The viewer's scripted session (pimview --scripted, see examples/pimview/viewsession.h) run on the
# release build under valgrind's memcheck: the main job's sample document looked through, saved,
# printed, a long print aborted from its status window, a damaged file opened, the document closed
# and the window closed while a print runs, all through the windows' own events. The sample is made
# first, outside valgrind. Fails as tools/valgrind-session.sh says.
# Usage: tools/viewer-session.sh [RELEASE_BUILD_DIR]
source "$(dirname "$0")/valgrind-session.sh"
QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96 "$BUILD/examples/pimsample" "$OUT" > /dev/null
valgrind_session viewer "$BUILD/examples/pimview" --scripted "$OUT/sample.pim" "$OUT/session"
