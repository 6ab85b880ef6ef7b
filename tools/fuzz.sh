#!/usr/bin/env bash
# Fuzzing the loaders with libFuzzer (clang, AddressSanitizer,
# UndefinedBehaviorSanitizer), in build-fuzz/ beside the normal build:
#
#   tools/fuzz.sh build                     install clang if missing, build
#                                           libjpeg-turbo and libmpg123 from
#                                           Debian's sources with the same
#                                           instrumentation (once), build the
#                                           targets, write the seeds
#   tools/fuzz.sh run jpeg|mesh|mp3 [SECONDS] [libFuzzer options...]
#                                           run one target (default 600 s)
#
# Seeds: the data set (run tools/setup.sh first) plus generated JPEGs and
# tones. The corpus grows in build-fuzz/corpus/<target>; inputs that fail go
# to build-fuzz/artifacts/. Replay one with build-fuzz/fuzz/fuzz_<target> FILE.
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
  mkdir -p "$out/seeds/jpeg" "$out/seeds/mesh" "$out/seeds/mp3"
  "$out/fuzz/fuzz_seeds" "$out/seeds"
  cp data/*.jpg "$out/seeds/jpeg/"
  cp data/models/*.mesh "$out/seeds/mesh/"
  # The track in 8 KB slices (a quarter second) from its start (with the
  # info frame), middle and end: frames of every kind it has, small enough
  # to mutate quickly.
  local size
  size=$(stat -c %s data/veruvad.mp3)
  for at in 0 $((size / 2)) $((size - 8192)); do
    dd if=data/veruvad.mp3 of="$out/seeds/mp3/track_$at.mp3" bs=8192 count=1 skip="$at" \
      iflag=skip_bytes status=none
  done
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
run)
  target=${2:?"which target: jpeg, mesh or mp3"}
  seconds=${3:-600}
  shift $(($# < 3 ? $# : 3))
  exe=$out/fuzz/fuzz_$target
  [ -x "$exe" ] || { echo "fuzz.sh: $exe missing; run tools/fuzz.sh build" >&2; exit 1; }
  mkdir -p "$out/corpus/$target" "$out/artifacts"
  # Longest input: most JPEGs of the data set whole, a few MP3 slices.
  case $target in
  jpeg) max_len=65536 ;;
  mp3) max_len=32768 ;;
  *) max_len=1048576 ;;
  esac
  exec nice -n 10 "$exe" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -max_len=$max_len -print_final_stats=1 -artifact_prefix="$out/artifacts/$target-" \
    "$@" "$out/corpus/$target" "$out/seeds/$target"
  ;;
*)
  sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
  ;;
esac
