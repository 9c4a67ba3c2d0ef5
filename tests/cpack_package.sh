# What the tests of cpack's packages share, sourced by them once they have set cpack, build,
# work and fail.
# shellcheck shell=bash disable=SC2154

# Makes the one package of GENERATOR with cpack from the build tree, after taking away any that
# match PATTERN (a glob in the build tree), and checks that it lands at BUILD/NAME.
make_package() {
  local generator=$1 pattern=$2 name=$3
  # shellcheck disable=SC2086,SC2206 # the pattern is a glob
  rm -f "$build"/$pattern
  if ! "$cpack" -G "$generator" --config "$build/CPackConfig.cmake" -B "$build" \
    >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack failed"
  fi
  # shellcheck disable=SC2206
  local made=("$build"/$pattern)
  [[ ${made[*]} == "$build/$name" ]] || fail "expected $build/$name, found: ${made[*]}"
}
