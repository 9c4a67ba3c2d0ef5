#!/usr/bin/env bash
# Registers qemu-user with the kernel for ARM programs (arm64 and 32-bit ARM), so that the ARM
# builds' tests can start their ARM game by name as a player would. Debian registers qemu with the
# flag O, by which the kernel opens the program for qemu: a program started with its standard input
# closed then finds its own executable there as file descriptor 0. This registers qemu with P
# (the program's own argv[0]) and F (qemu opened once, here, so that it serves in a chroot or as
# another user too) alone, in place of any registration of another kind. Run as root.
set -euo pipefail
binfmt=/proc/sys/fs/binfmt_misc
[[ -e $binfmt/register ]] || mount -t binfmt_misc binfmt_misc "$binfmt"
for cpu in aarch64 arm; do
  # Debian's own line for it, from qemu-user-static, with its flags replaced.
  IFS=: read -r _ name type offset magic mask interpreter _ <"/usr/lib/binfmt.d/qemu-$cpu.conf"
  entry=$binfmt/$name
  if [[ -e $entry ]]; then
    if grep -qx "interpreter $interpreter" "$entry" && grep -qx 'flags: PF' "$entry"; then
      continue
    fi
    echo -1 >"$entry"
  fi
  echo ":$name:$type:$offset:$magic:$mask:$interpreter:PF" >"$binfmt/register"
done
