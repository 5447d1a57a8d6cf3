#!/usr/bin/env bash
# Builds Ostrel's Linux release artefacts, each signed with the given update key:
#   dist/ostrel_<version>_<arch>.deb        the Debian package (CPack)
#   dist/Ostrel-Setup-<version>.run         the self-contained installer holding that package
#   dist/appcast.xml                        an appcast offering the installer (for the backend's --appcast)
#
#   scripts/build-installer.sh --key SECRET_KEY_FILE [--url-base URL] [--out DIR]
#
# The key file holds the base64 Ed25519 secret key (tools/update_signing.py keygen makes one); the
# matching public key must be in the clients' deployment settings. Keys never live in the repository.
# The build uses its own folder (build-package, or $OSTREL_PACKAGE_BUILD_DIR) and only the targets
# that ship, so the everyday build and its tests are left alone.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
key="" out="$root/dist" url_base="https://downloads.ostrel.app/linux"
while [ $# -gt 0 ]; do
  case "$1" in
    --key) key="$2"; shift ;;
    --out) out="$2"; shift ;;
    --url-base) url_base="${2%/}"; shift ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ -n "$key" ] || { echo "--key SECRET_KEY_FILE is required" >&2; exit 2; }
[ -r "$key" ] || { echo "cannot read the key file $key" >&2; exit 2; }
python=/usr/bin/python3
"$python" -c "import nacl" 2>/dev/null || { echo "needs python3-nacl (apt-get install python3-nacl)" >&2; exit 1; }

build_dir="${OSTREL_PACKAGE_BUILD_DIR:-$root/build-package}"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
fi
cmake --build "$build_dir" --target ostrel ostrel-app -j "$(nproc)"

mkdir -p "$out"
(cd "$build_dir" && cpack -G DEB -B "$build_dir/cpack" >/dev/null)
deb=$(ls -t "$build_dir"/cpack/ostrel_*.deb | head -n 1)
cp "$deb" "$out/"
deb="$out/$(basename "$deb")"
version=$(dpkg-deb -f "$deb" Version)

# The installer: the header script, then the payload from the line after it.
run="$out/Ostrel-Setup-$version.run"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$deb" "$stage/"
header_lines=$(wc -l < "$root/packaging/linux/installer-header.sh")
sed "s/__PAYLOAD_LINE__/$((header_lines + 1))/" "$root/packaging/linux/installer-header.sh" > "$run"
tar -czf - -C "$stage" "$(basename "$deb")" >> "$run"
chmod 755 "$run"

"$python" "$root/tools/update_signing.py" appcast --key "$key" --url "$url_base/$(basename "$run")" \
  --version "$version" "$run" > "$out/appcast.xml"
"$python" "$root/tools/update_signing.py" sign --key "$key" "$deb" > "$deb.sig"
echo "$deb"
echo "$run"
echo "$out/appcast.xml"
