#!/usr/bin/env bash
# The installed folders (build-win64/dist) as a Windows user runs them: copied into a folder named in
# Latin, Greek and CJK letters, from another working folder, with Windows' own folders only on the PATH
# (no WINEPATH), not the build's bin/.
#   DistTest.sh <wine> <dist folder> <work folder> <examples folder> <injector sample folder>
# tlpryx info of each tool library, a sample job of each tool, the sample package injected into a host
# folder whose TlPryx.exe is the installed one (its version read from its version resource).
set -euo pipefail
wine=$1 dist=$2 work=$3 examples=$4 sample=$5
unset WINEPATH
# Wine reads the programs' arguments in the locale's character set: UTF-8 for the names below.
export LC_ALL=C.UTF-8
# Installed as a user may: in a folder whose name no ANSI code page holds, outputs in another.
installed="$work/Programme Prüfung Δοκιμή 測定"
host="$installed/TlPryx/bin/win64"
tlpryx="$host/tlpryx.exe"
injector="$installed/TlAddOn/TlZykUtil.exe"

# Z: is Wine's drive for the Unix root.
win() {
  local p
  p=$(realpath -m "$1")
  printf 'Z:%s' "${p//\//\\}"
}
fail() {
  echo "DistTest: $*" >&2
  exit 1
}
# Whether Windows shows `file` as hidden: Wine keeps the attribute where Samba does, in an extended
# attribute (a leading dot hides nothing on Windows).
hidden() {
  local value
  value=$(getfattr --only-values -n user.DOSATTRIB "$1" 2>/dev/null | tr -d '\0') || return 1
  [ -n "$value" ] && (((value & 2) != 0))
}

rm -rf "$work"
out="$work/Ausgabe ü Δ 測"
mkdir -p "$work/cwd" "$out"
cp -r "$dist" "$installed"
cd "$work/cwd"

tools=0
for dll in "$host"/ZykApp*.dll; do
  "$wine" "$tlpryx" info "$(win "$dll")" >"$work/info.txt" 2>&1 || { cat "$work/info.txt"; fail "tlpryx info $(basename "$dll") failed"; }
  name=$(basename "$dll" .dll)
  grep -Eq "^ *library +${name#ZykApp} " "$work/info.txt" || { cat "$work/info.txt"; fail "tlpryx info $name names another tool"; }
  tools=$((tools + 1))
done
[ "$tools" -eq 9 ] || fail "$tools tool libraries installed, 9 expected"
# Every file beside the host program is on the list of what the distribution ships there.
for file in "$host"/*; do
  name=$(basename "$file")
  [ "$name" = TlPryx-shipped.txt ] || grep -Fqx "$name" "$host/TlPryx-shipped.txt" || fail "$name is not in TlPryx-shipped.txt"
done

run_job() { # job file, output name
  "$wine" "$tlpryx" run "$(win "$1")" --out "$(win "$out/$2")" >"$work/run.txt" 2>&1 || {
    cat "$work/run.txt"
    fail "tlpryx run $1 failed"
  }
  [ -f "$out/$2/tlpryx-run.json" ] || fail "tlpryx run $1 wrote no run manifest"
}
run_job "$examples/barcode/barcode.json" barcode
run_job "$examples/distortion/alignment.json" distortion
run_job "$examples/ocr/ocr.json" ocr
run_job "$examples/profilesort/profilesort.json" profilesort
run_job "$examples/radial/cylinder.json" radial
run_job "$examples/siderotation/alignment.json" siderotation
grep -q . "$out/ocr/read/Text.jsonl" || fail "the OCR tool read nothing (trained data not found?)"
# The profile sort's surfaces loaded back and their intensity turned into heights.
count=$(find "$out/profilesort/sort" -name 'Surface_*.srf' | wc -l)
[ "$count" -gt 0 ] || fail "the profile sort wrote no surfaces"
folder=$(win "$out/profilesort/sort")
cat >"$work/load.json" <<JOB
{"name": "load", "steps": [
  {"name": "load", "tool": "ZykAppSurfaceDataLoad",
   "params": {"LoadFileLocal/FolderPathLocal": "${folder//\\/\\\\}", "LocalMode": true, "LoadFileLocal/AutoLoad": true,
              "LoadFileLocal/LoadModeLocal": "Continuously"},
   "inputs": {"StreamInput": {"kind": "empty", "count": $count}}},
  {"name": "convert", "tool": "ZykAppSurfaceConverter", "params": {"Mode": "Intensity to Height"},
   "inputs": {"SurfaceInput": {"from": "load/Surface"}}}]}
JOB
TLPRYX_WORKSPACE="$(win "$work/workspace")" run_job "$work/load.json" load

# The sample package into a host folder holding the installed host program as bin\win64\TlPryx.exe.
package=$(ls "$sample"/packages/*.tar | head -n 1)
mkdir -p "$work/host/bin/win64"
cp "$tlpryx" "$work/host/bin/win64/TlPryx.exe"
cat >"$work/update_config.xml" <<CONFIG
<?xml version="1.0" encoding="UTF-8"?><UpdatePackageConfig><OutputPrefix>Dist</OutputPrefix>
<StockPackages><StockPackage>$(win "$work/host")</StockPackage></StockPackages>
<ZykPkgsToLoad><ZykPkg>$(win "$package")</ZykPkg></ZykPkgsToLoad></UpdatePackageConfig>
CONFIG
"$wine" "$injector" --config "$(win "$work/update_config.xml")" --platform win >"$work/inject.txt" 2>&1 || {
  cat "$work/inject.txt"
  fail "the injector could not add the sample package to a host folder"
}
library=$(basename "$package" .tar)
[ -f "$work/host/bin/win64/$library.dll" ] || { cat "$work/inject.txt"; fail "the host folder has no $library.dll"; }

# The installed host folder itself, under a package list that hands a package a library of a stock
# tool (which the host program does not load): the removal refuses it and the library stays.
stock=$(cd "$installed/TlPryx/bin/win64" && ls libopencv_core*.dll | head -n 1)
cat >"$installed/TlPryx/zykPackages.xml" <<LIST
<ZykAppPackage><BeVersion>8.6.12.2</BeVersion><Platform>win</Platform><ZykApp name="Crafted">
<File type="ZykApp"><Source>x.dll</Source><Destination>bin\\win64\\$stock</Destination></File></ZykApp></ZykAppPackage>
LIST
cat >"$work/remove_config.xml" <<CONFIG
<?xml version="1.0" encoding="UTF-8"?><UpdatePackageConfig><OutputPrefix>Dist</OutputPrefix>
<StockPackages><StockPackage>$(win "$installed/TlPryx")</StockPackage></StockPackages>
<ZykPkgsToRemove><ZykPkg>Crafted</ZykPkg></ZykPkgsToRemove></UpdatePackageConfig>
CONFIG
"$wine" "$injector" --config "$(win "$work/remove_config.xml")" --platform win >"$work/remove.txt" 2>&1 &&
  { cat "$work/remove.txt"; fail "a package list handed a package the stock library $stock"; }
grep -q "it is shipped with the host program" "$work/remove.txt" || { cat "$work/remove.txt"; fail "the refusal did not say why"; }
[ -f "$installed/TlPryx/bin/win64/$stock" ] || fail "$stock was deleted"
rm -f "$installed/TlPryx/zykPackages.xml" "$installed/TlPryx/.zykPackages.xml.lock"
grep -q "<BeVersion>8.6.12.2</BeVersion>" "$work/host/zykPackages.xml" ||
  fail "the host folder's package list has not the installed host program's version"
hidden "$work/host/.zykPackages.xml.lock" || fail "the host folder's lock file is not hidden"
# The shipped configuration names no containers: those in the pkg folder beside TlAddOn\ are updated,
# and without that folder the failure names where it looked.
"$wine" "$injector" --config update_config.xml --platform all >"$work/default.txt" 2>&1 &&
  fail "the injector ran without a pkg folder beside TlAddOn"
grep -qF "Could not find any packages to process in $(win "$installed/pkg") (" "$work/default.txt" ||
  { cat "$work/default.txt"; fail "the injector did not name the pkg folder it searched"; }
mkdir "$installed/pkg"
cp "$sample/pkg/14.2.3-sample.dat" "$installed/pkg/"
"$wine" "$injector" --config update_config.xml --platform all >"$work/default.txt" 2>&1 ||
  { cat "$work/default.txt"; fail "the shipped configuration did not update the pkg folder beside TlAddOn"; }
grep -qF "Processing Archive: $(win "$installed/pkg/14.2.3-sample.dat")" "$work/default.txt" ||
  { cat "$work/default.txt"; fail "the shipped configuration did not take the container in pkg"; }
hidden "$installed/pkg/.14.2.3-sample.dat.lock" || fail "the container's lock file is not hidden"
echo "DistTest: $tools tool libraries, 7 jobs and the injections ran from the installed folders"
