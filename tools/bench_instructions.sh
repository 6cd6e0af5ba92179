#!/usr/bin/env bash
# Instructions per moving sprite of the engine's own code against the plain loop, counted by
# callgrind over the storm benchmark's fixed frames (bench/storm.cpp, BM_StormInstructions).
# Counted: the instructions spent in the engine's own code and in the maths and C++ libraries it
# calls. Left out: the GL (Mesa's driver, its generated code, the dispatch libraries) and the C
# library, where the GL copies and clears its buffers.
#
#   tools/bench_instructions.sh BUILD_DIR
set -euo pipefail

build=${1:-build}
bench="$build/bench/bench_storm"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export EGL_PLATFORM=${EGL_PLATFORM:-surfaceless}

# Runs one kind under callgrind, counting only inside its frame function; prints
# "frames sprites own-instructions all-instructions" (all: the GL and the C library included).
count() {
    local kind=$1 function=$2
    valgrind --tool=callgrind --callgrind-out-file="$out/$kind.cg" --collect-atstart=no \
        "--toggle-collect=*$function*" "$bench" \
        "--benchmark_filter=BM_StormInstructions/sprites:10000/kind:$kind/" \
        --benchmark_format=json >"$out/$kind.json" 2>"$out/$kind.log"
    local frames sprites
    frames=$(sed -n 's/.*"frames": *\([0-9.e+]*\).*/\1/p' "$out/$kind.json" | head -1)
    sprites=$(sed -n 's/.*"sprites": *\([0-9.e+]*\).*/\1/p' "$out/$kind.json" | head -1)
    # Self cost by object: the benchmark executable (the engine is linked in) and the maths and
    # C++ libraries count; the GL, its generated code, the C library (where the GL copies and
    # clears buffers) and the compiler's helper library (whose bit counts only the GL calls) don't.
    # Lines without an object are code inlined from headers into a function of a named one.
    callgrind_annotate --auto=no --inclusive=no --threshold=100 "$out/$kind.cg" |
        awk -v frames="$frames" -v sprites="$sprites" '
        /PROGRAM TOTALS/ { total = $1; gsub(",", "", total) }
        /^ *[0-9,]+ / && !/PROGRAM TOTALS/ {
            if ($NF ~ /^\[/ && $NF ~ /(dri\/|mesa|gallium|libGLES|libEGL|libGLdispatch|libglapi|libLLVM|libc\.so|libgcc_s|\?\?\?)/) next
            if ($3 ~ /^\?\?\?:/) next
            cost = $1; gsub(",", "", cost)
            own += cost
        }
        END { printf "%s %s %d %d\n", frames, sprites, own, total }'
}

read -r engineFrames engineSprites engineOwn engineAll < <(count 0 stormFrameEngine)
read -r plainFrames plainSprites plainOwn plainAll < <(count 1 stormFramePlain)
read -r batchFrames batchSprites batchOwn batchAll < <(count 2 stormFrameBatch)
engine=$(awk -v i="$engineOwn" -v f="$engineFrames" -v s="$engineSprites" 'BEGIN { printf "%.1f", i / (f * s) }')
plain=$(awk -v i="$plainOwn" -v f="$plainFrames" -v s="$plainSprites" 'BEGIN { printf "%.1f", i / (f * s) }')
ratio=$(awk -v e="$engine" -v p="$plain" 'BEGIN { printf "%.2f", e / p }')
printf "instructions per moving sprite at N = %.0f (the GL left out):\n" "$engineSprites"
echo "  engine      $engine"
echo "  plain loop  $plain"
echo "  engine / plain loop: ${ratio}x"
engineWhole=$(awk -v i="$engineAll" -v f="$engineFrames" -v s="$engineSprites" 'BEGIN { printf "%.1f", i / (f * s) }')
batchWhole=$(awk -v i="$batchAll" -v f="$batchFrames" -v s="$batchSprites" 'BEGIN { printf "%.1f", i / (f * s) }')
wholeRatio=$(awk -v e="$engineWhole" -v b="$batchWhole" 'BEGIN { printf "%.2f", e / b }')
echo "the whole frame, the GL included:"
echo "  engine                $engineWhole"
echo "  hand-written batch    $batchWhole"
echo "  engine / batch: ${wholeRatio}x"
