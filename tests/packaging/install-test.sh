#!/usr/bin/env bash
# Installs the packages `--target package` made in BUILD_DIR and starts what they
# installed, offscreen:
#   - the Debian package with `apt-get install ./vandrel_*.deb` into a throw-away copy of
#     this system (an overlay over / in a private mount namespace, entered with chroot),
#     so the real system is never touched; the declared dependencies must resolve and
#     the installed /usr/bin/vandrel must start;
#   - the portable archive unpacked into a fresh folder, its Vandrel/bin/vandrel started.
# The overlay needs root (CI runs as root); without it the .deb part is skipped.
# Usage: install-test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob
debs=("$build"/vandrel_*.deb)
tgzs=("$build"/vandrel-*-portable.tar.gz)
if [ ${#debs[@]} -ne 1 ] || [ ${#tgzs[@]} -ne 1 ]; then
  echo "install-test: expected one .deb and one portable archive in $build (build the package target)" >&2
  exit 1
fi
deb=${debs[0]}
tgz=${tgzs[0]}
work=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-install-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The portable archive, from a fresh folder.
mkdir "$work/portable"
tar -xzf "$tgz" -C "$work/portable"
[ -f "$work/portable/Vandrel/portable" ] || { echo "install-test: the archive has no Vandrel/portable marker" >&2; exit 1; }
node "$here/start.mjs" "$work/portable/Vandrel/bin/vandrel"

# The Debian package, installed by apt into an overlay of this system.
if [ "$(id -u)" -ne 0 ]; then
  echo "install-test: not root, so the .deb is not installed (the overlay needs root)"
  exit 77
fi
mkdir -p "$work"/{upper,over,root}
cp "$deb" "$work/upper/"
unshare -m --propagation private bash -euo pipefail -s "$work" "$(basename "$deb")" "$here" <<'INNER'
work=$1 deb=$2 here=$3
root=$work/root
mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/over" "$root"
for m in proc sys dev dev/pts dev/shm; do mount --bind "/$m" "$root/$m"; done
# apt must not see a package of this name already there (a developer's machine).
if chroot "$root" dpkg-query -W vandrel >/dev/null 2>&1; then
  chroot "$root" env DEBIAN_FRONTEND=noninteractive dpkg --purge vandrel >/dev/null
fi
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "/$deb"
for f in usr/bin/vandrel usr/bin/vandrel-cli usr/share/applications/com.quillfen.vandrel.desktop \
         usr/share/mime/packages/com.quillfen.vandrel.xml usr/share/icons/hicolor/scalable/apps/com.quillfen.vandrel.svg \
         usr/share/icons/hicolor/48x48/apps/com.quillfen.vandrel.png usr/share/vandrel/third-party-notices.json; do
  [ -e "$root/$f" ] || { echo "install-test: the package did not install /$f" >&2; exit 1; }
done
if chroot "$root" ldd /usr/bin/vandrel /usr/bin/vandrel-cli | grep 'not found'; then
  echo "install-test: the installed program misses libraries" >&2
  exit 1
fi
# This system has the build's libraries anyway, so each library the programs load must
# also come from a package the .deb depends on, directly or through others; otherwise a
# fresh machine would lack it.
chroot "$root" apt-cache depends --recurse --installed --no-recommends --no-suggests \
  --no-conflicts --no-breaks --no-replaces --no-enhances vandrel | grep -v '^ ' | sort -u >"$work/closure"
missing=0
while read -r lib; do
  owner=$(chroot "$root" dpkg -S "$lib" 2>/dev/null || chroot "$root" dpkg -S "$(chroot "$root" readlink -f "$lib")" 2>/dev/null || true)
  owner=${owner%%:*}
  if [ -z "$owner" ] || ! grep -qx "$owner" "$work/closure"; then
    echo "install-test: $lib (package ${owner:-none}) is loaded but no dependency brings it" >&2
    missing=1
  fi
done < <(chroot "$root" ldd /usr/bin/vandrel /usr/bin/vandrel-cli | awk '/=> \//{print $3}' | sort -u)
[ "$missing" -eq 0 ]
chroot "$root" /usr/bin/vandrel-cli version-compare 1.0.0 1.0.1 >/dev/null
chroot "$root" env TMPDIR=/tmp node "$here/start.mjs" /usr/bin/vandrel
INNER
echo "install-test: the .deb installed and started; the portable archive started"
