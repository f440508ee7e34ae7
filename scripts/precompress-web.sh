#!/usr/bin/env bash
# Writes FILE.br and FILE.gz beside each compressible file of a web build folder, for
# tsubaro-service to send to browsers that take them. A copy is kept only when it is smaller; a
# copy left from an earlier build is replaced. Usage: precompress-web.sh FOLDER
set -euo pipefail
dir=${1:?usage: precompress-web.sh FOLDER}
[ -d "$dir" ] || { echo "precompress-web.sh: $dir is not a folder" >&2; exit 1; }
for tool in brotli gzip; do
  command -v "$tool" >/dev/null || { echo "precompress-web.sh: $tool is missing (Debian package $tool)" >&2; exit 1; }
done
count=0
while IFS= read -r -d '' file; do
  size=$(stat -c %s "$file")
  brotli --quality=11 --force --output="$file.br" -- "$file"
  gzip -9 --no-name --stdout -- "$file" > "$file.gz"
  for coded in "$file.br" "$file.gz"; do
    if [ "$(stat -c %s "$coded")" -ge "$size" ]; then
      rm -f -- "$coded"
    else
      # The service takes a copy as current only when it is not older than its file.
      touch --reference="$file" -- "$coded"
      count=$((count + 1))
    fi
  done
done < <(find "$dir" -type f \( -name '*.html' -o -name '*.js' -o -name '*.mjs' -o -name '*.wasm' \
  -o -name '*.data' -o -name '*.json' -o -name '*.css' -o -name '*.svg' -o -name '*.txt' \
  -o -name '*.map' -o -name '*.webmanifest' -o -name '*.ttf' \) -print0)
echo "precompress-web.sh: $count compressed copies in $dir"
