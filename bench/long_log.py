#!/usr/bin/env python3
"""Writes a long, real-shaped Game.log for bench/ingest: a log repeated N
times, each copy's line times moved on by a day, so times keep rising.
  long_log.py <log file> <copies> > long.log
"""
import datetime
import re
import sys

STAMP = re.compile(rb"^<(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)(\.\d+Z>)")


def main():
    source, copies = sys.argv[1], int(sys.argv[2])
    lines = open(source, "rb").read().splitlines(keepends=True)
    out = sys.stdout.buffer
    for copy in range(copies):
        shift = datetime.timedelta(days=copy)
        for line in lines:
            m = STAMP.match(line)
            if m:
                t = datetime.datetime.fromisoformat(m.group(1).decode()) + shift
                line = b"<" + t.isoformat().encode() + m.group(2) + line[m.end():]
            out.write(line)


if __name__ == "__main__":
    main()
