#!/usr/bin/env bash
# After a failed sanitizer run of the suite in BUILD: runs the failed tests once more when, and
# only when, every one of them failed through the leak checker's own tracer crashing at exit
# ("Tracer caught signal"), which says nothing about the test, and its output shows nothing else
# wrong. Any other failure (a sanitizer's report, a failed check, a time-out), beside the crash or
# without it, fails at once, without a second run that might hide it.
#
#   tools/rerun-tracer-crashes.sh BUILD [CTEST ARGUMENTS...]
set -euo pipefail
build=${1:?usage: $0 BUILD [CTEST ARGUMENTS...]}
shift
failed_list=$build/Testing/Temporary/LastTestsFailed.log
log=$build/Testing/Temporary/LastTest.log
if [[ ! -s $failed_list || ! -f $log ]]; then
  echo "no failed tests recorded in $build: the run failed before or outside its tests" >&2
  exit 1
fi

# The output of one test as LastTest.log keeps it: the lines between its "Output:" header and
# "<end of output>".
output_of() {
  awk -v name="$1" '
    $0 ~ /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); current = $0; next }
    current == name && $0 == "Output:" { inside = 1; getline; next }
    inside && $0 == "<end of output>" { inside = 0; current = ""; next }
    inside { print }
  ' "$log"
}

# What a real failure leaves in a test's output: GoogleTest's failed checks and tests, a
# sanitizer's report, or an undefined behaviour's line.
real_failure='^\[  FAILED  \]|: Failure$|(ERROR|WARNING|SUMMARY): [A-Za-z]+Sanitizer|Sanitizer:DEADLYSIGNAL|runtime error:'

real_failures=0
while IFS= read -r line; do
  name=${line#*:}
  output=$(output_of "$name")
  if ! grep -q "Tracer caught signal" <<< "$output"; then
    echo "$name: failed on its own account; no second run"
    real_failures=1
  elif grep -Eq "$real_failure" <<< "$output"; then
    echo "$name: the leak checker's tracer crashed, but the test failed besides; no second run"
    real_failures=1
  else
    echo "$name: the leak checker's tracer crashed at exit; run once more"
  fi
done < "$failed_list"
if (( real_failures )); then
  exit 1
fi
cd "$build"
ctest --rerun-failed --output-on-failure "$@"
