#!/usr/bin/env bash
# Finds the tests that start threads running the project's code, and fails when one of them
# lacks the label "threads" (tests/ThreadTests.cmake), by which `make test-threads` picks what
# ThreadSanitizer runs. The tests named by the CTest arguments (all of them by default; never the
# whole passes or the fuzz replays) run as CTest runs them, each in a process of its own, with a
# small library preloaded that notes every thread a process starts and whose code the thread runs.
#
# A thread counts when it runs the test program's own code (the engine, the game, the shell or the
# test: a BackgroundThread, a std::thread, an operation queue, a local server) or GStreamer's
# (whose streaming threads call the video view back); Mesa's and OpenAL's own threads don't.
# Use it on a plain build: the sanitizers' runtimes must come first in a process.
#
#   tools/thread-tests.sh [BUILD] [CTEST ARGUMENTS...]    e.g. tools/thread-tests.sh build -R Promotion -j 4
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
shift || true
tools=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cc -shared -fPIC -O2 -o "$work/thread-start-log.so" "$tools/thread-tests/ThreadStartLog.c" -ldl
mkdir "$work/log"
if ! (cd "$build" && LD_PRELOAD="$work/thread-start-log.so" THREAD_START_LOG_DIR="$work/log" \
      ctest -E '\.whole_shuffled$|^fuzz_|\.fails_without_gl$' "$@" > "$work/ctest.log" 2>&1); then
  echo "note: some tests failed (their threads are counted all the same):"
  grep -E '^\s+[0-9]+ - ' "$work/ctest.log" || true
fi

# The tests' own processes: CTest runs each discovered test as PROGRAM --gtest_filter=NAME.
: > "$work/starting"
for file in "$work"/log/*; do
  [[ -e $file ]] || continue
  command=$(sed -n '1s/^command //p' "$file")
  program=${command%% *}
  [[ $program == "$build"/tests/test_* ]] || continue
  name=$(grep -o -- '--gtest_filter=[^ ]*' <<< "$command" | head -n 1 | cut -d= -f2-)
  [[ -n $name ]] || continue
  if grep -qxF "thread $program" "$file" || grep -qE '^thread .*/lib(gstreamer|glib)-[^/]*$' "$file"; then
    echo "$name" >> "$work/starting"
  fi
done
sort -u -o "$work/starting" "$work/starting"
(cd "$build" && ctest -N -L threads) | sed -n 's/^ *Test *#[0-9]*: //p' | sed 's/  # GetParam() = .*//' | sort -u > "$work/labelled"

sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .*/\1/p' "$work/ctest.log" | sort -u > "$work/ran"

echo "tests run: $(wc -l < "$work/ran"); of them start threads: $(wc -l < "$work/starting")"
stale=$(comm -23 "$work/labelled" "$work/starting" | comm -12 - "$work/ran")
if [[ -n $stale ]]; then
  echo "note: labelled \"threads\" but started none this time:"
  sed 's/^/  /' <<< "$stale"
fi
unlabelled=$(comm -23 "$work/starting" "$work/labelled")
if [[ -n $unlabelled ]]; then
  echo "start threads but lack the label \"threads\" (add them to tests/ThreadTests.cmake):"
  sed 's/^/  /' <<< "$unlabelled"
  exit 1
fi
echo "every one of them carries the label \"threads\""
