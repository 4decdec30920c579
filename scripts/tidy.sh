#!/usr/bin/env bash
# clang-tidy (the checks of .clang-tidy) on the C++ sources this branch changes since it
# left main (or since the last commit, on main itself), with the compile commands of the
# given build. Any finding fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
base=$(git merge-base HEAD main 2>/dev/null || true)
if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
  base=$(git rev-parse HEAD~1 2>/dev/null || git rev-parse HEAD)
fi
files=()
while IFS= read -r file; do
  # Only what the build compiles: the fuzz targets are not in its compile commands.
  [ -f "$file" ] && grep -q "\"file\": \"$PWD/$file\"" "$build/compile_commands.json" &&
    files+=("$file")
done < <(git diff --name-only --diff-filter=AMR "$base" -- '*.cpp')
echo "clang-tidy on ${#files[@]} changed files"
[ ${#files[@]} -eq 0 ] && exit 0
# The compile commands are GCC's; clang does not know some of its options.
printf '%s\n' "${files[@]}" |
  xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet \
    --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-ignored-optimization-argument
