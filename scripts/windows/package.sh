#!/usr/bin/env bash
# Writes the zip a Windows user unpacks and runs: spheres.exe (stripped), earth2048.bmp beside
# it, and a short README. Refuses an exe that needs DLLs other than Windows' own.
# Usage: scripts/windows/package.sh SPHERES_EXE ZIP
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=$1
zip=$(mkdir -p "$(dirname "$2")" && cd "$(dirname "$2")" && pwd)/$(basename "$2")

# Windows' own DLLs; anything else (libstdc++-6.dll, libwinpthread-1.dll, ...) would have to
# travel with the exe.
system='^(KERNEL32|USER32|GDI32|SHELL32|ADVAPI32|OPENGL32|msvcrt|WS2_32|ole32|IMM32)\.dll$'
foreign=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | grep -viE "$system" ||
    true)
if [[ -n $foreign ]]; then
    echo "error: $exe needs DLLs that Windows does not have: $foreign" >&2
    exit 1
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/spheres"
x86_64-w64-mingw32-strip -o "$stage/spheres/spheres.exe" "$exe"
cp "$root/data/earth2048.bmp" "$stage/spheres/"
cat >"$stage/spheres/README.txt" <<'TEXT'
spheres: three spheres drawn with OpenGL 3.3 (flat, smooth, and smooth with a map of the Earth)

Run spheres.exe from this folder; it reads earth2048.bmp from the folder it is started in.
It needs a graphics driver with OpenGL 3.3 and nothing else (no DLLs to install).

  left drag    turn the spheres
  right drag   move them nearer or farther
  D            filled, wireframe and point rendering
  Space        turn both meshes inside out
  Escape       quit

Started from a console (cmd or PowerShell) it prints the sphere's figures and the OpenGL
version it got.
TEXT
sed -i 's/$/\r/' "$stage/spheres/README.txt"
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip spheres)
echo "wrote ${zip#"$root"/} ($(du -k "$zip" | cut -f1) KB)"
