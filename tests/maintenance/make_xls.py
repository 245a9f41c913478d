#!/usr/bin/python3
"""Writes an .xls workbook for the import tests from a JSON description.

Usage: make_xls.py <description.json> <out.xls>
{"sheets": [{"name": "...", "rows": [[cell, ...], ...], "merges": [[r1, c1, r2, c2]]}]}
cell: null, {"s": text}, {"n": number} or {"d": "yyyy-mm-dd"}
"""
import datetime
import json
import sys

import xlwt

desc = json.load(open(sys.argv[1], encoding="utf-8"))
book = xlwt.Workbook(encoding="utf-8")
date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
for sheet in desc["sheets"]:
    ws = book.add_sheet(sheet["name"])
    merged = set()
    for r1, c1, r2, c2 in sheet.get("merges", []):
        first = sheet["rows"][r1][c1]
        ws.write_merge(r1, r2, c1, c2, first.get("s", "") if first else "")
        merged.update((r, c) for r in range(r1, r2 + 1) for c in range(c1, c2 + 1))
    for r, row in enumerate(sheet["rows"]):
        for c, cell in enumerate(row):
            if cell is None or (r, c) in merged:
                continue
            if "s" in cell:
                ws.write(r, c, cell["s"])
            elif "n" in cell:
                ws.write(r, c, cell["n"])
            else:
                ws.write(r, c, datetime.date.fromisoformat(cell["d"]), date_style)
book.save(sys.argv[2])
