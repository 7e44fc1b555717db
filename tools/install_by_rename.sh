#!/bin/sh
# Installs files so that a process that has the old ones open or mapped (a host with the plug-in loaded) keeps
# them whole: each new file is written under a temporary name beside its place, then renamed over it. A rename
# replaces the name in one step and leaves the old file to those that hold it; copying over it in place would
# change the code under a running host.
#
#     install_by_rename.sh file SOURCE DESTINATION     copy SOURCE to DESTINATION
#     install_by_rename.sh unzip ARCHIVE FOLDER        unpack ARCHIVE into FOLDER, each file renamed into place
#
# The archive is unpacked into a temporary folder inside FOLDER (so on the same file system, where a rename is
# possible), and the data-version text goes last, as a download installs it: a version text never names data
# files that are not there yet.
set -eu

usage() {
    echo "usage: $0 file SOURCE DESTINATION | unzip ARCHIVE FOLDER" >&2
    exit 2
}

[ $# -eq 3 ] || usage
mode=$1
source=$2
target=$3

case $mode in
file)
    folder=$(dirname "$target")
    mkdir -p "$folder"
    temporary=$(mktemp "$folder/.$(basename "$target").XXXXXX")
    trap 'rm -f "$temporary"' EXIT
    cp "$source" "$temporary"
    chmod "$(stat -c %a "$source")" "$temporary"
    mv -f "$temporary" "$target"
    trap - EXIT
    ;;
unzip)
    mkdir -p "$target"
    temporary=$(mktemp -d "$target/.installing-XXXXXX")
    trap 'rm -rf "$temporary"' EXIT
    unzip -q "$source" -d "$temporary"
    # Every file but the version texts first, then those.
    (cd "$temporary" && find . -type f ! -name '*Vers.txt' && find . -type f -name '*Vers.txt') | while read -r file; do
        mkdir -p "$target/$(dirname "$file")"
        mv -f "$temporary/$file" "$target/$file"
    done
    rm -rf "$temporary"
    trap - EXIT
    ;;
*)
    usage
    ;;
esac
