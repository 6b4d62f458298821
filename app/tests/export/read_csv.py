"""Prints the rows of a CSV file as a JSON list of lists, read the way spreadsheet tools do."""
import csv
import json
import sys

with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    json.dump(list(csv.reader(f, strict=True)), sys.stdout, ensure_ascii=False)
