#!/bin/sh
# Makes the locales the tests run the program in, into the folder $1,
# for use as LOCPATH: no root needed, nothing of the machine changed.
set -eu
dir=$1
mkdir -p "$dir"
for locale in de_DE:UTF-8 de_DE:ISO-8859-1 en_US:UTF-8; do
  name=${locale%%:*}
  charset=${locale#*:}
  out="$dir/$name.$charset"
  [ -f "$out/LC_CTYPE" ] && continue
  # localedef says 1 for warnings alone; the locale is made all the same.
  localedef --no-archive -i "$name" -f "$charset" "$out" || [ -f "$out/LC_CTYPE" ]
done
