# Sourced by the bench scripts: builds a commit's tools beside the working
# tree. Needs $root (the working tree) and $work (the bench folder) set.

# Builds the given targets of commit $1 (or of the working tree for
# "current") in $work/build-<name>.
build() {
  local name=$1 source
  shift
  if [ "$name" = current ]; then
    source=$root
  else
    source=$work/source-$name
    if [ ! -d "$source" ]; then
      git -C "$root" worktree add --detach "$source" "$name" >/dev/null
    else
      git -C "$source" checkout --detach --quiet "$name"
    fi
  fi
  cmake -S "$source" -B "$work/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$work/build-$name" --target "$@" >/dev/null
}
