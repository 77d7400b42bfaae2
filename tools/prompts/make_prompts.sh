#!/usr/bin/env bash
# Speaks one language's column of the prompt table into wave files:
#   make_prompts.sh <espeak-ng> <sox> <table> <column> <voice> <folder>
# column 2, 3 or 4 of the tab-separated table (Russian, Ukrainian, English); each file
# is 16-bit PCM mono WAVE at 22050 Hz, normalised. A file is written whole or not at
# all, so an interrupted build never leaves a truncated prompt behind.
set -euo pipefail
if [ $# -ne 6 ]; then
  echo "usage: $0 <espeak-ng> <sox> <table> <column> <voice> <folder>" >&2
  exit 2
fi
espeak=$1 sox=$2 table=$3 column=$4 voice=$5 folder=$6

mkdir -p "$folder"
# The folder holds the table's prompts and nothing else: a name dropped from the table
# leaves no stale file behind.
rm -f "$folder"/*.wav
raw=$(mktemp "$folder/.speech.XXXXXX")
trap 'rm -f "$raw" "$folder"/.*.part' EXIT

count=0
while IFS= read -r line || [ -n "$line" ]; do
  case $line in '' | '#'*) continue ;; esac
  name=$(printf '%s' "$line" | cut -s -f1)
  text=$(printf '%s' "$line" | cut -s -f"$column")
  if [ -z "$name" ] || [ -z "$text" ]; then
    echo "$table: a line without a file name or without column $column: $line" >&2
    exit 1
  fi
  # espeak-ng's Ukrainian reads the apostrophe (п'ять) as a pause; the word is said the
  # same without it.
  if [ "$voice" = uk ]; then text=${text//\'/}; fi
  "$espeak" -v "$voice" -w "$raw" -- "$text"
  # -D: no dither, so the same text gives the same bytes on every build.
  "$sox" -D -V1 "$raw" -r 22050 -e signed-integer -b 16 -c 1 -t wav "$folder/.$name.part" norm
  mv -f "$folder/.$name.part" "$folder/$name"
  count=$((count + 1))
done < "$table"

if [ "$count" -eq 0 ]; then
  echo "$table: no prompts in column $column" >&2
  exit 1
fi
