#!/usr/bin/env bash
# Instructions per moving sprite of the engine's own code against the plain loop, counted by
# callgrind over the storm benchmark's fixed frames (bench/storm.cpp, BM_StormInstructions).
# The GL (Mesa's driver, its generated code and the GL dispatch libraries) is left out: what the
# engine calls in it is subtracted with everything it runs there.
#
#   tools/bench_instructions.sh BUILD_DIR
set -euo pipefail

build=${1:-build}
bench="$build/bench/bench_storm"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export EGL_PLATFORM=${EGL_PLATFORM:-surfaceless}

# Runs one kind under callgrind, counting only inside its frame function; prints
# "frames sprites instructions".
count() {
    local kind=$1 function=$2
    valgrind --tool=callgrind --callgrind-out-file="$out/$kind.cg" --collect-atstart=no \
        "--toggle-collect=*$function*" "$bench" \
        "--benchmark_filter=BM_StormInstructions/sprites:10000/kind:$kind/" \
        --benchmark_format=json >"$out/$kind.json" 2>"$out/$kind.log"
    local frames sprites
    frames=$(sed -n 's/.*"frames": *\([0-9.e+]*\).*/\1/p' "$out/$kind.json" | head -1)
    sprites=$(sed -n 's/.*"sprites": *\([0-9.e+]*\).*/\1/p' "$out/$kind.json" | head -1)
    awk -v frames="$frames" -v sprites="$sprites" '
        function isGL(object) { return object ~ /(dri\/|mesa|gallium|libGLES|libEGL|libGLdispatch|libglapi|libLLVM|^\?\?\?$)/ }
        # "(id) name" defines an id, "(id)" refers to one.
        function resolve(kind, value,    id, name) {
            if (value ~ /^\([0-9]+\)/) {
                id = value; sub(/\).*/, "", id); sub(/^\(/, "", id)
                name = value; sub(/^\([0-9]+\) ?/, "", name)
                if (name != "") names[kind, id] = name
                return names[kind, id]
            }
            return value
        }
        /^ob=/ { object = resolve("ob", substr($0, 4)); next }
        /^cob=/ { callee = resolve("ob", substr($0, 5)); next }
        /^calls=/ { inCall = 1; next }
        /^summary:/ { total = $2; next }
        /^[0-9+*-]/ {
            if (inCall) {
                target = callee != "" ? callee : object
                if (!isGL(object) && isGL(target)) gl += $NF
                inCall = 0; callee = ""
            }
            next
        }
        /^(fn|cfn|fl|fi|fe|cfi|cfl)=/ { if ($0 ~ /^fn=/) callee = ""; next }
        END {
            own = total - gl
            printf "%s %s %d\n", frames, sprites, own
        }' "$out/$kind.cg"
}

read -r engineFrames engineSprites engineOwn < <(count 0 stormFrameEngine)
read -r plainFrames plainSprites plainOwn < <(count 1 stormFramePlain)
engine=$(awk -v i="$engineOwn" -v f="$engineFrames" -v s="$engineSprites" 'BEGIN { printf "%.1f", i / (f * s) }')
plain=$(awk -v i="$plainOwn" -v f="$plainFrames" -v s="$plainSprites" 'BEGIN { printf "%.1f", i / (f * s) }')
ratio=$(awk -v e="$engine" -v p="$plain" 'BEGIN { printf "%.2f", e / p }')
printf "instructions per moving sprite at N = %.0f (the GL left out):\n" "$engineSprites"
echo "  engine      $engine"
echo "  plain loop  $plain"
echo "  engine / plain loop: ${ratio}x"
