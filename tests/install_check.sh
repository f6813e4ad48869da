#!/usr/bin/env bash
# The installed program: `cmake --install` into a fresh folder (prefix /usr under DESTDIR)
# lays out every program, its libraries and its data; each installed program starts from
# there with an empty environment (its libraries found through its own run path, its
# catalogs in <prefix>/share/velmora-backup-harvest), and the desktop entry, the icons and
# the software-centre description are valid and name each other.
# Usage: install_check.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1
source=$2
version=$3
id=example.velmora.BackupHarvest
work=$(mktemp -d "${TMPDIR:-/tmp}/install-check-XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
prefix=$root/usr
data=$prefix/share/velmora-backup-harvest
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log"; exit 1; }

# What the program reads at start and while it runs, where GetDataFolder() looks.
for file in option.cfg template.html Themes/face.xml Themes/default.zip; do
  [ -s "$data/$file" ] || fail "$data/$file is missing"
done
for catalog in "$source"/data/language/*.po; do
  code=$(basename "$catalog" .po)
  [ -s "$data/Language/$code/language.mo" ] || fail "the $code catalog is not installed"
done
[ -e "$prefix/Themes" ] || [ -e "$prefix/Language" ] && fail "data left at the top of the prefix"

# Every installed program, in an environment that names no library folder and no settings.
programs=("$prefix"/bin/*)
[ -x "$prefix/bin/harvest" ] || fail "bin/harvest is not installed"
home=$work/home
mkdir -p "$home"
run() { env -i HOME="$home" XDG_CONFIG_HOME="$home/.config" PATH=/usr/bin:/bin "$@"; }
for program in "${programs[@]}"; do
  name=$(basename "$program")
  answer=$(run "$program" --version) || fail "$name --version failed"
  [[ "$answer" == *" $version"* ]] || fail "$name --version printed \"$answer\""
  # Every library of the project comes from the installed lib/, none from the build tree.
  while read -r library _ path _; do
    case $library in
      libbackupcore*|libTAV_Tool*)
        [ "$(realpath "$path")" = "$(realpath "$prefix/lib/$library")" ] ||
          fail "$name loads $library from $path" ;;
    esac
  done < <(run ldd "$program" | grep '=>')
  run ldd "$program" | grep -q 'not found' && fail "$name lacks a library: $(run ldd "$program" | grep 'not found')"
done

# The catalogs are found from the prefix: the installed program answers in German as the
# build tree's does, not in English.
german=$(run LANG=de_DE.UTF-8 "$prefix/bin/harvest" --help)
english=$(run LANG=C "$prefix/bin/harvest" --help)
[ "$german" = "$(run LANG=de_DE.UTF-8 "$build/bin/harvest" --help)" ] ||
  fail "the installed program's German help differs from the build tree's"
[ "$german" != "$english" ] || fail "the installed program found no catalogs"

# The desktop entry, its icon in every size and the description.
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" ||
  { cat "$work/appstream.log"; fail "appstreamcli validate $metainfo"; }
grep -qx "Exec=harvest" "$desktop" || fail "the desktop entry does not start harvest"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry names another icon"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the description does not name the desktop entry"
grep -q 'Comment\[de\]=' "$desktop" || fail "the desktop entry has no German comment"
grep -q '<summary xml:lang="de">' "$metainfo" || fail "the description has no German summary"
# Its newest release is the program's version.
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ "$release" = "$version" ] ||
  fail "the newest release of the description ($release) is not the program's version"
for size in 16 22 24 32 48 64 128 256 512; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -s "$icon" ] || { fail "no ${size}x${size} icon"; continue; }
  [ "$(identify -format '%m %wx%h' "$icon")" = "PNG ${size}x${size}" ] ||
    fail "$icon is $(identify -format '%m %wx%h' "$icon")"
done
[ -s "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"

[ "$failed" -eq 0 ] && echo "installed: ${#programs[@]} program(s), data, desktop entry, icons, description"
exit "$failed"
