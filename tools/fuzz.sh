#!/usr/bin/env bash
# Fuzzing the loaders with libFuzzer (clang, AddressSanitizer,
# UndefinedBehaviorSanitizer), in build-fuzz/ beside the normal build:
#
#   tools/fuzz.sh build                     install clang if missing, build
#                                           libjpeg-turbo and libmpg123 from
#                                           Debian's sources with the same
#                                           instrumentation (once), build the
#                                           targets, write the seeds
#   tools/fuzz.sh run TARGET [SECONDS] [libFuzzer options...]
#                                           run one target (default 600 s):
#                                           jpeg, mesh, mp3, options or sync
#   tools/fuzz.sh merge TARGET              make fuzz/corpus/TARGET afresh: the
#                                           inputs of the committed corpus,
#                                           the grown one and the seeds that
#                                           add coverage, fewest and smallest
#
# Seeds: the data set (run tools/setup.sh first) plus generated JPEGs,
# tones, command lines and envelope files; the committed corpus in
# fuzz/corpus/<target> and the inputs that found faults, fuzz/faults/<target>,
# are read too. The corpus grows in
# build-fuzz/corpus/<target>; inputs that fail go to build-fuzz/artifacts/.
# Replay one with build-fuzz/fuzz/fuzz_<target> FILE.
# VESSELS_FUZZ_BUILD=DIR puts the whole fuzz build elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${VESSELS_FUZZ_BUILD:-$root/build-fuzz}
# The same instrumentation for our code (CMakeLists.txt) and the libraries.
sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

install_missing() {
  local missing=()
  for p in clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# The decoding libraries, built from Debian's own sources (the versions
# installed) with coverage and sanitizers: linked as they are installed,
# the fuzzer would see nothing of what happens inside them. Apt reads a
# source list of its own here; the system's lists are left alone.
build_libraries() {
  local prefix=$out/deps src=$out/deps-src
  [ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/lib/libmpg123.a" ] && return
  mkdir -p "$src" "$out/apt/lists/partial" "$prefix/include" "$prefix/lib"
  echo "deb-src http://deb.debian.org/debian bookworm main" >"$out/apt/sources.list"
  local apt=(-o Dir::Etc::SourceList="$out/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$out/apt/lists")
  apt-get "${apt[@]}" update
  local jpeg mpg
  jpeg=$(dpkg-query -W -f='${source:Version}' libjpeg62-turbo-dev)
  mpg=$(dpkg-query -W -f='${source:Version}' libmpg123-dev)
  # The mirror may lack an upstream signature the .dsc lists; the tarballs
  # are what is needed.
  (cd "$src" && apt-get "${apt[@]}" source --download-only "libjpeg-turbo=$jpeg" "mpg123=$mpg") || true
  unpack "$src" libjpeg-turbo "${jpeg#*:}" "$src/jpeg"
  unpack "$src" mpg123 "${mpg#*:}" "$src/mpg123"
  local flags="$sanitize -g -O1"
  cmake -S "$src/jpeg" -B "$src/jpeg/build" -DCMAKE_C_COMPILER=clang -DCMAKE_C_FLAGS="$flags" \
    -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
  cmake --build "$src/jpeg/build" -j2 --target jpeg-static
  cp "$src/jpeg/build/libjpeg.a" "$prefix/lib/"
  cp "$src/jpeg/build/jconfig.h" "$src"/jpeg/{jpeglib.h,jmorecfg.h,jerror.h} "$prefix/include/"
  (cd "$src/mpg123" && CC=clang CFLAGS="$flags" ./configure --prefix="$prefix" \
    --with-cpu=generic_fpu --enable-static --disable-shared &&
    make -j2 && make install)
}

# Unpacks the upstream tarball of source package $2, version $3 (without
# epoch), into $4 and applies Debian's patches.
unpack() {
  local dir=$1 name=$2 version=$3 dest=$4
  rm -rf "$dest"
  mkdir -p "$dest"
  tar xf "$dir/${name}_${version%-*}.orig.tar."* -C "$dest" --strip-components=1
  tar xf "$dir/${name}_${version}.debian.tar."* -C "$dest"
  if [ -f "$dest/debian/patches/series" ]; then
    grep -v '^#' "$dest/debian/patches/series" | while read -r patch; do
      [ -n "$patch" ] && patch -d "$dest" -p1 -s <"$dest/debian/patches/$patch"
    done
  fi
}

# Seeds for each target in $out/seeds/<target>.
write_seeds() {
  if [ ! -f data/veruvad.mp3 ] || [ ! -d data/models ]; then
    echo "fuzz.sh: no data set in data/; run tools/setup.sh first" >&2
    exit 1
  fi
  rm -rf "$out/seeds"
  mkdir -p "$out"/seeds/{jpeg,mesh,mp3,options,sync}
  # Generated seeds, and the data set's images within the JPEG target's
  # pixel budget.
  "$out/fuzz/fuzz_seeds" "$out/seeds" data/*.jpg
  cp data/models/*.mesh "$out/seeds/mesh/"
  # The track in 24 KB slices (about 30 frames) from its start (with the
  # info frame), a quarter, the middle and the end: frames of every kind it
  # has, long enough for damage over several frames.
  local size slice=24576
  size=$(stat -c %s data/veruvad.mp3)
  for at in 0 $((size / 4)) $((size / 2)) $((size - slice)); do
    dd if=data/veruvad.mp3 of="$out/seeds/mp3/track_$at.mp3" bs=$slice count=1 skip="$at" \
      iflag=skip_bytes status=none
  done
  # The envelope as it is (mode byte 0), and its first rows repeated to a
  # table (mode byte 1).
  { printf '\0'; cat data/veruvad.sync; } >"$out/seeds/sync/veruvad"
  { printf '\1'; head -c 256 data/veruvad.sync; } >"$out/seeds/sync/veruvad_rows"
}

# Makes fuzz/corpus/$target afresh from the committed corpus, the grown one
# and the seeds: libFuzzer's set-cover merge measures the edges each input
# covers (inputs cut to 16 KB, hit counts not told apart), then the inputs
# that add the most edges are taken, up to 48 (the smallest of equals).
merge_corpus() {
  local work
  work=$(mktemp -d)
  # Expanded now: the variable is gone when the script exits.
  # shellcheck disable=SC2064
  trap "rm -rf '$work'" EXIT
  mkdir "$work/old" "$work/out"
  cp "$root/fuzz/corpus/$target"/* "$work/old/" 2>/dev/null || true
  "$exe" -set_cover_merge=1 -use_counters=0 -max_len=16384 "${flags[@]}" \
    -merge_control_file="$work/control" "$work/out" "$work/old" "$out/corpus/$target" \
    "$out/seeds/$target" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
  awk -v limit=48 -f - "$work/control" >"$work/chosen" 2>"$work/edges" <<'AWK'
NR == 1 { files = $1; next }
NR == 2 { next }
NR <= files + 2 { path[NR - 3] = $0; next }
$1 == "STARTED" { size[$2] = $3 }
$1 == "COV" {
  n[$2] = NF - 2
  for (i = 3; i <= NF; i++) { edge[$2, i - 2] = $i; all[$i] = 1 }
}
END {
  for (k in all) total++
  for (round = 0; round < limit; round++) {
    best = -1; gain = 0
    for (f in n) {
      if (f in taken) continue
      g = 0
      for (j = 1; j <= n[f]; j++) if (!(edge[f, j] in have)) g++
      if (g > gain || (g == gain && g > 0 && size[f] < size[best])) { best = f; gain = g }
    }
    if (gain == 0) break
    taken[best] = 1
    for (j = 1; j <= n[best]; j++) have[edge[best, j]] = 1
    covered += gain
    print path[best]
  }
  printf "%d of %d edges", covered, total > "/dev/stderr"
}
AWK
  rm -f "$root/fuzz/corpus/$target"/*
  while read -r f; do
    head -c 16384 "$f" >"$work/unit"
    mv "$work/unit" "$root/fuzz/corpus/$target/$(sha1sum <"$work/unit" | cut -c1-40)"
  done <"$work/chosen"
  echo "fuzz/corpus/$target: $(find "$root/fuzz/corpus/$target" -type f | wc -l) files," \
    "$(cat "$root/fuzz/corpus/$target"/* | wc -c) bytes, $(cat "$work/edges")"
}

case "${1:-}" in
build)
  install_missing
  build_libraries
  PKG_CONFIG_PATH=$out/deps/lib/pkgconfig cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVESSELS_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_PREFIX_PATH="$out/deps"
  cmake --build "$out" -j2
  write_seeds
  ;;
run | merge)
  target=${2:?"which target: jpeg, mesh, mp3, options or sync"}
  exe=$out/fuzz/fuzz_$target
  [ -x "$exe" ] || { echo "fuzz.sh: $exe missing; run tools/fuzz.sh build" >&2; exit 1; }
  mkdir -p "$out/corpus/$target" "$out/artifacts" "$root/fuzz/corpus/$target"
  # Longest input: most JPEGs of the data set whole, MP3 stretches of
  # about 60 frames, command lines longer than a path may be, an envelope
  # table, the data set's models.
  case $target in
  jpeg) max_len=65536 ;;
  mp3) max_len=49152 ;;
  options) max_len=8192 ;;
  sync) max_len=131072 ;;
  *) max_len=262144 ;;
  esac
  flags=(-timeout=30 -rss_limit_mb=2048)
  # MP3 inputs may be long from the start, not only after a long run.
  [ "$target" = mp3 ] && flags+=(-len_control=0)
  if [ "$1" = merge ]; then
    merge_corpus
    exit 0
  fi
  seconds=${3:-600}
  shift $(($# < 3 ? $# : 3))
  inputs=("$out/corpus/$target" "$root/fuzz/corpus/$target" "$out/seeds/$target")
  [ -d "$root/fuzz/faults/$target" ] && inputs+=("$root/fuzz/faults/$target")
  exec nice -n 10 "$exe" -max_total_time="$seconds" -max_len=$max_len "${flags[@]}" \
    -print_final_stats=1 -artifact_prefix="$out/artifacts/$target-" "$@" "${inputs[@]}"
  ;;
*)
  sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
  ;;
esac
