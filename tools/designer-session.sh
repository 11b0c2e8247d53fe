#!/usr/bin/env bash
# The designer's scripted session (pimdesigner --scripted, see examples/pimdesigner/session.h) run on
# the release build under valgrind's memcheck: an afternoon's work on examples/orders.rep through the
# windows' own events. Fails as tools/valgrind-session.sh says.
# Usage: tools/designer-session.sh [RELEASE_BUILD_DIR]
source "$(dirname "$0")/valgrind-session.sh"
valgrind_session designer "$BUILD/examples/pimdesigner" --scripted examples/orders.rep "$OUT/orders.rep"
