#!/usr/bin/env bash
# kit_check.sh - the applet author's path, end to end, against the installed kit only:
#
#   scripts/kit_check.sh [BUILD]      BUILD: a configured and built tree (default build/)
#
# Installs the kit into a temporary prefix, makes a project with `velkar new`, builds it out of
# the tree with find_package(Velkar) (nothing from the source tree on any path), runs it
# headless under --strict and its golden-frame test, builds the same module with pkg-config
# alone, then builds the Debian package and checks its control data and contents (Depends holds
# the package of every library an installed ELF file needs).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "kit_check: $*" >&2; exit 1; }
step() { echo "kit_check: $*"; }

# A user's settings file that would change every run (a bigger screen, turned, at scale 2): the
# kit's golden test must not read it (--no-config), and this script's runs say --no-config too.
mkdir -p "$work/.config/velkar"
printf 'screen = "qvga"\nscale = 2\nlandscape = true\n' >"$work/.config/velkar/config.toml"
export XDG_CONFIG_HOME="$work/.config"

prefix="$work/prefix"
step "install into $prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
velkar="$prefix/bin/velkar"
"$velkar" list | grep -q "^velkar_01 .*$prefix/lib/velkar/apps/velkar_01$" ||
  fail "the installed velkar does not list its own apps from $prefix/lib/velkar/apps"

step "velkar new, then build against the installed package"
cd "$work"
"$velkar" new bouncer "$work/bouncer" >/dev/null
# Its README names the guide where this install has it.
grep -q "($prefix/share/doc/velkar/write_an_applet.md)\|(\`$prefix/share/doc/velkar/write_an_applet.md\`)" \
  "$work/bouncer/README.md" || fail "the new project's README does not name $prefix/share/doc/velkar/write_an_applet.md"
[[ -f $prefix/share/doc/velkar/write_an_applet.md ]] || fail "no guide in $prefix/share/doc/velkar"
# A clean environment: only the prefix is known; the source tree is not on any path.
env -i PATH=/usr/bin:/bin HOME="$work" \
  cmake -S "$work/bouncer" -B "$work/bouncer/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
env -i PATH=/usr/bin:/bin HOME="$work" cmake --build "$work/bouncer/build" >/dev/null
if grep -rq -- "$root" "$work/bouncer/build/build.ninja" "$work/bouncer/build/CMakeCache.txt"; then
  fail "the project's build refers to the source tree $root"
fi
app="$work/bouncer/build/apps/bouncer"
for f in bouncer.so manifest.txt colours.txt; do
  [[ -f $app/$f ]] || fail "no $f in the app folder $app"
done

step "run it headless under --strict, by name through VELKAR_APPS"
VELKAR_APPS="$work/bouncer/build/apps" "$velkar" run bouncer --no-config --headless --strict --frames 20 \
  --out "$work/out" --log "$work/bouncer.log" >/dev/null
grep -q "square: started" "$work/bouncer.log" || fail "the new applet did not start (see its log)"

step "its golden-frame test"
env -i PATH=/usr/bin:/bin HOME="$work" ctest --test-dir "$work/bouncer/build" --no-tests=error --output-on-failure >/dev/null ||
  fail "the new project's golden-frame test failed"
# And the test catches a change: another colour must fail it with exit 4.
sed -i 's/^square .*/square FF0000/' "$app/colours.txt"
status=0
"$velkar" run "$app" --no-config --headless --script "$work/bouncer/tests/golden.script" \
  --expect "$work/bouncer/tests/golden" --out "$work/changed" >/dev/null 2>&1 || status=$?
[[ $status == 4 ]] || fail "a changed picture exited $status, not 4"

step "velkar test on its definition, with a report"
cp "$work/bouncer/colours.txt" "$app/colours.txt"
(cd "$work/bouncer" && VELKAR_APPS="$work/bouncer/build/apps" "$velkar" test tests \
  --out "$work/test-out" --html "$work/report" --junit "$work/test.xml" >/dev/null) ||
  fail "velkar test does not pass the new project's definition"
[[ -f $work/report/index.html ]] || fail "velkar test wrote no report"
grep -q 'name="device" value="default"' "$work/test.xml" || fail "the JUnit file names no device"
# The changed colour fails it too (exit 4), naming the first GL call that differs.
sed -i 's/^square .*/square FF0000/' "$app/colours.txt"
status=0
(cd "$work/bouncer" && VELKAR_APPS="$work/bouncer/build/apps" "$velkar" test tests \
  --out "$work/test-changed" >/dev/null 2>"$work/test-changed.txt") || status=$?
[[ $status == 4 ]] || fail "velkar test on a changed picture exited $status, not 4"
grep -q "^  frame [0-9]*, call [0-9]*: " "$work/test-changed.txt" ||
  fail "velkar test names no GL call that differs ($(cat "$work/test-changed.txt"))"

step "the same module with pkg-config only"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
mkdir -p "$work/pc/bouncer"
# shellcheck disable=SC2046
c++ -std=c++17 -shared -fPIC -fvisibility=hidden $(pkg-config --cflags velkar) \
  -DVELKAR_APP_CLASS_ID=0x0102ABCD "$work/bouncer/applet.cpp" -o "$work/pc/bouncer/bouncer.so" \
  $(pkg-config --libs velkar) -Wl,--version-script="$(pkg-config --variable=version_script velkar)"
# Exactly the exports of a module built by velkar_add_module, and no GL or EGL library needed.
exports() { nm -D --defined-only "$1" | awk '{print $3}' | sed 's/@.*//' | sort; }
[[ "$(exports "$work/pc/bouncer/bouncer.so")" == "$(exports "$app/bouncer.so")" ]] ||
  fail "the pkg-config module's exports differ from the CMake-built module's"
if readelf -d "$work/pc/bouncer/bouncer.so" "$app/bouncer.so" | grep -q "NEEDED.*lib\(EGL\|GLES\|GL\)"; then
  fail "a module needs a GL or EGL library"
fi
cp "$work/bouncer/colours.txt" "$work/pc/bouncer/"
printf 'class = 0x0102ABCD\nmodule = bouncer.so\n' > "$work/pc/bouncer/manifest.txt"
"$velkar" run "$work/pc/bouncer" --no-config --headless --strict --script "$work/bouncer/tests/golden.script" \
  --expect "$work/bouncer/tests/golden" --out "$work/pc/out" --log /dev/null >/dev/null ||
  fail "the pkg-config build does not match the golden pictures"

step "the Debian package"
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/velkar_*.deb | head -1)"
info="$(dpkg-deb -I "$deb")"
for dep in libegl1 libgles1 libegl-mesa0 libgl1-mesa-dri libpng16-16 libsdl2-2.0-0 libfreetype6 \
           fonts-dejavu-core; do
  grep -q "^ Depends:.*\b$dep\b" <<<"$info" || fail "$deb does not depend on $dep"
done
# Depends comes from the installed files: every library an installed ELF file needs (a program,
# the window plug-in, a module) must belong to a package Depends names, or to the package itself.
depends="$(sed -n 's/^ Depends: //p' <<<"$info" | tr ',' '\n' | sed 's/^ *//; s/ .*//')"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
# The package of the library the dynamic loader finds for a name, this machine's architecture.
package_of() {
  local path p
  for path in $(ldconfig -p | awk -v lib="$1" '$1 == lib {print $NF}' | grep "/$multiarch/"); do
    for p in "$path" "${path#/usr}" "/usr$path" "$(readlink -f "$path")"; do
      dpkg -S "$p" 2>/dev/null | sed -n '1s/:.*//p' | grep . && return
    done
  done
  return 0
}
dpkg-deb -x "$deb" "$work/deb"
while IFS= read -r elf; do
  while IFS= read -r lib; do
    [[ -n $(find "$work/deb" -name "$lib" -print -quit) ]] && continue
    owner="$(package_of "$lib")"
    [[ -n $owner ]] || fail "no Debian package holds $lib, which ${elf#"$work/deb"} needs"
    grep -qx -- "$owner" <<<"$depends" ||
      fail "${elf#"$work/deb"} needs $lib from $owner, which $deb does not depend on"
  done < <(readelf -d "$elf" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
done < <(find "$work/deb" -type f -exec sh -c 'head -c4 "$1" | grep -q "ELF"' _ {} \; -print)
for f in ./usr/share/doc/velkar/copyright ./usr/share/doc/velkar/changelog.gz; do
  [[ -n $(dpkg-deb -c "$deb" | awk '{print $6}' | grep -x -- "$f") ]] || fail "$deb has no $f"
done
zcat "$work/deb/usr/share/doc/velkar/changelog.gz" | head -1 | grep -q "^velkar (" ||
  fail "$deb's changelog is not a Debian changelog"
contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for f in ./usr/bin/velkar ./usr/lib/velkar/apps/velkar_01/velkar_01.so \
         ./usr/lib/velkar/apps/velkar_02/manifest.txt ./usr/lib/velkar/apps/velkar_03/skybox_top.ppm \
         ./usr/include/velkar/frame/applet.h ./usr/include/velkar/frame/gl_entry_points.def \
         ./usr/lib/libvelkar_frame.a ./usr/lib/cmake/Velkar/VelkarConfig.cmake \
         ./usr/lib/cmake/Velkar/velkar.cmake ./usr/lib/pkgconfig/velkar.pc \
         ./usr/share/velkar/velkar_module.map ./usr/share/doc/velkar/write_an_applet.md \
         ./usr/lib/velkar/velkar_window.so ./usr/lib/velkar/velkar_text.so \
         ./usr/lib/velkar/velkar_png.so ./usr/lib/velkar/velkar_capture.so; do
  grep -qx -- "$f" <<<"$contents" || fail "$deb has no $f"
done
if grep -q "tests/apps\|velkar_spine\|velkar_probe" <<<"$contents"; then
  fail "$deb holds test apps"
fi
# Unpacked anywhere, the program finds its apps beside it.
"$work/deb/usr/bin/velkar" list | grep -q "velkar_03 .*$work/deb/usr/lib/velkar/apps/velkar_03" ||
  fail "the packaged velkar does not find its apps"
"$work/deb/usr/bin/velkar" run velkar_02 --no-config --headless --strict --frames 3 --out "$work/deb-out" \
  --log /dev/null >/dev/null || fail "the packaged velkar_02 does not run"
# Its plug-ins load from the package: the triangle's menu (text), its PNG and a capture.
"$work/deb/usr/bin/velkar" run velkar_01 --no-config --headless --keys "tap select; frames 2" \
  --out "$work/deb-out" --capture "$work/deb-out/menu.gif" --log /dev/null >/dev/null \
  2>"$work/deb-err.txt" || fail "the packaged velkar_01 does not run: $(head -1 "$work/deb-err.txt")"
if grep -q "plug-in" "$work/deb-err.txt" || [[ ! -s $work/deb-out/velkar_01.png || ! -s $work/deb-out/menu.gif ]]; then
  fail "the packaged velkar's plug-ins did not draw and write: $(head -1 "$work/deb-err.txt")"
fi
step "passed ($(basename "$deb"))"
