"""Prints the rows of a CSV file as a JSON list of lists, read the way spreadsheet tools do.

An optional second argument is the separator the reader assumes: a spreadsheet in a locale whose
list separator is ";" reads a comma file with ";", and a paste into one splits at tabs. Such a
reader is lenient about stray quotes, as spreadsheets are; the comma reader is strict.
"""
import csv
import json
import sys

delimiter = sys.argv[2] if len(sys.argv) > 2 else ","
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    rows = csv.reader(f, delimiter=delimiter, strict=(delimiter == ","))
    json.dump(list(rows), sys.stdout, ensure_ascii=False)
