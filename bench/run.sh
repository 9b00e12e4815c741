#!/usr/bin/env bash
# Benchmark of pictally against the cost of reading its input at all: makes the benchmark streams
# with ffmpeg, builds pictally and its byte-by-byte variant, times them side by side with
# hyperfine, measures peak memory, and prints a table of ratios of medians.
#
# Usage: bench/run.sh [folder for the streams, default build/bench]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$top/build/bench}
mkdir -p "$work"
cd "$top"

missing=()
command -v ffmpeg >/dev/null || missing+=(ffmpeg)
command -v hyperfine >/dev/null || missing+=(hyperfine)
[ -x /usr/bin/time ] || missing+=(time)
command -v python3 >/dev/null || missing+=(python3)
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# The streams, made once. big.m1v: one 72-second 352x288 stream (1800 pictures, GOPs of 15 with
# 2 B pictures, no sequence-end code) written 120 times back to back: about 1 GiB and 216,000
# pictures in a single sequence. mid.m1v: its first 10 MiB. small/: 10,000 copies of a 16-picture
# 96x64 stream of about 4 KB.
# Each big file is written once more by one copy: a file written in many small pieces (by ffmpeg,
# or by appends) can come out of the page cache at two thirds of the speed of a copy of itself,
# which would make the comparisons between files unfair.
settle() { cp "$1" "$1.part" && mv "$1.part" "$1"; }
if [ ! -f "$work/big.m1v" ]; then
  ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc2=size=352x288:rate=25 \
    -frames:v 1800 -c:v mpeg1video -g 15 -bf 2 -b:v 1000k -maxrate 1000k -bufsize 1000k \
    -f mpeg1video -y "$work/one.m1v"
  for _ in $(seq 120); do cat "$work/one.m1v"; done > "$work/big.m1v.part"
  mv "$work/big.m1v.part" "$work/big.m1v"
  settle "$work/big.m1v"
fi
[ -f "$work/mid.m1v" ] || head -c 10485760 "$work/big.m1v" > "$work/mid.m1v"
# big.m2v: MPEG-2 as a DVD holds it, one 72-second 720x576 interlaced stream (top field first,
# 1800 pictures, GOPs of 12 with 2 B pictures, 5 Mbit/s, every picture with its picture coding
# extension) written 24 times back to back: about 1 GiB and 43,200 pictures.
if [ ! -f "$work/big.m2v" ]; then
  ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc2=size=720x576:rate=25 \
    -frames:v 1800 -c:v mpeg2video -flags +ilme+ildct -top 1 -g 12 -bf 2 -b:v 5000k \
    -maxrate 5000k -bufsize 1835k -f mpeg2video -y "$work/one.m2v"
  for _ in $(seq 24); do cat "$work/one.m2v"; done > "$work/big.m2v.part"
  mv "$work/big.m2v.part" "$work/big.m2v"
  settle "$work/big.m2v"
fi
# The same video in a program stream and a transport stream, for --demux, each with an MPEG
# audio stream beside it (a tone, mp2 at 128 kbit/s, as long as the video), so that what is timed
# is taking the video's payload out from among other streams. The mark file tells streams made
# so from those of the benchmark before, which held the video alone.
mux() {
  ffmpeg -nostdin -hide_banner -loglevel error -i "$work/big.m1v" \
    -f lavfi -i sine=frequency=440:sample_rate=48000 -map 0:v -map 1:a -c:v copy \
    -c:a mp2 -b:a 128k -shortest -f "$1" -y "$2"
  settle "$2"
}
if [ ! -f "$work/containers-with-audio" ]; then
  rm -f "$work/big.mpg" "$work/big.ts"
  mux mpeg "$work/big.mpg"
  mux mpegts "$work/big.ts"
  touch "$work/containers-with-audio"
fi
if [ ! -f "$work/small/09999.m1v" ]; then
  ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc2=size=96x64:rate=25 \
    -frames:v 16 -c:v mpeg1video -g 15 -bf 2 -q:v 20 -f mpeg1video -y "$work/small.m1v"
  mkdir -p "$work/small"
  for i in $(seq -w 0 9999); do cp "$work/small.m1v" "$work/small/$i.m1v"; done
fi

# The program, and the same code built to search one byte at a time in 8 KiB reads.
cmake --workflow --preset release >/dev/null
cmake -S . -B build/bytewise -G Ninja -DCMAKE_BUILD_TYPE=Release -DPICTALLY_BYTEWISE=ON \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build build/bytewise >/dev/null
# And the same code built to look for no notes, with which the notes' cost is measured.
cmake -S . -B build/without-notes -G Ninja -DCMAKE_BUILD_TYPE=Release -DPICTALLY_WITHOUT_NOTES=ON \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build build/without-notes >/dev/null
pictally=$top/build/release/pictally
bytewise=$top/build/bytewise/pictally
without_notes=$top/build/without-notes/pictally
# And the least that reading a file on threads costs, with and without copying a transport
# stream's video payload, which --demux cannot do without.
c++ -O2 -std=c++20 -pthread -I"$top" "$top/bench/read_floor.cc" -o "$top/build/read_floor"
read_floor=$top/build/read_floor

cd "$work"
cat big.m1v big.m2v big.mpg big.ts mid.m1v small/* > /dev/null  # into the page cache
hyperfine --shell=bash --ignore-failure --warmup 2 --runs "${RUNS:-15}" --export-json times.json \
  -n cat 'cat big.m1v > /dev/null' \
  -n level3 "$pictally -3 big.m1v > /dev/null" \
  -n level3-file "$pictally -3 big.m1v > report.txt" \
  -n level2-pipe "$pictally -2 big.m1v | cat > /dev/null" \
  -n one-thread "$pictally --threads=1 -3 big.m1v > report.txt" \
  -n check "$pictally --check big.m1v > report.txt" \
  -n check-one-thread "$pictally --threads=1 --check big.m1v > report.txt" \
  -n json "$pictally --json big.m1v > report.txt" \
  -n json-one-thread "$pictally --threads=1 --json big.m1v > report.txt" \
  -n json-without-notes "$without_notes --json big.m1v > report.txt" \
  -n json-one-thread-without-notes "$without_notes --threads=1 --json big.m1v > report.txt" \
  -n json-mpeg2 "$pictally --json big.m2v > report.txt" \
  -n json-mpeg2-one-thread "$pictally --threads=1 --json big.m2v > report.txt" \
  -n cat-pinned 'taskset -c 0,1 cat big.m1v > /dev/null' \
  -n level3-pinned "taskset -c 0,1 $pictally -3 big.m1v > report.txt" \
  -n level2-pinned "taskset -c 0,1 $pictally -2 big.m1v | cat > /dev/null" \
  -n level1 "$pictally -1 big.m1v > /dev/null" \
  -n cat-mpeg2 'cat big.m2v > /dev/null' \
  -n mpeg2-level3 "$pictally -3 big.m2v > report.txt" \
  -n mpeg2-one-thread "$pictally --threads=1 -3 big.m2v > report.txt" \
  -n cat-program 'cat big.mpg > /dev/null' \
  -n cat-transport 'cat big.ts > /dev/null' \
  -n demux-program "$pictally --demux -3 big.mpg > report.txt" \
  -n demux-transport "$pictally --demux -3 big.ts > report.txt" \
  -n demux-check-transport "$pictally --demux --check big.ts > report.txt" \
  -n cat-program-pinned 'taskset -c 0,1 cat big.mpg > /dev/null' \
  -n cat-transport-pinned 'taskset -c 0,1 cat big.ts > /dev/null' \
  -n demux-program-pinned "taskset -c 0,1 $pictally --demux -3 big.mpg > report.txt" \
  -n demux-transport-pinned "taskset -c 0,1 $pictally --demux -3 big.ts > report.txt" \
  -n read-floor "$read_floor read big.m1v > /dev/null" \
  -n read-floor-transport "$read_floor read big.ts > /dev/null" \
  -n payload-floor-transport "$read_floor payload big.ts > /dev/null" \
  -n bytewise3 "$bytewise --threads=1 -3 big.m1v > report.txt" \
  -n cat-files 'cat small/* > /dev/null' \
  -n files-level2 "$pictally -2 'small/*' > /dev/null" \
  -n cat-files-pinned 'taskset -c 0,1 cat small/* > /dev/null' \
  -n files-level2-pinned "taskset -c 0,1 $pictally -2 'small/*' > /dev/null" >/dev/null 2>&1

# The ratios the notes and checks are held to, each pair taken in turn, run after run, so that
# the machine's drift over the minutes falls on both commands alike (hyperfine runs one command's
# runs, then the next's).
python3 - "${RUNS:-15}" "$pictally" "$without_notes" > turns.json <<'PY'
import json, os, statistics, subprocess, sys, time
runs, pictally, without_notes = int(sys.argv[1]), sys.argv[2], sys.argv[3]
pairs = {
    "json": ([pictally, "--json", "big.m1v"], [without_notes, "--json", "big.m1v"]),
    "json-one-thread": ([pictally, "--threads=1", "--json", "big.m1v"],
                        [without_notes, "--threads=1", "--json", "big.m1v"]),
    "check-mpeg2": ([pictally, "--check", "big.m2v"], [pictally, "-3", "big.m2v"]),
    "check-mpeg2-one-thread": ([pictally, "--threads=1", "--check", "big.m2v"],
                               [pictally, "--threads=1", "-3", "big.m2v"]),
    "demux-check": ([pictally, "--demux", "--check", "big.ts"], [pictally, "--demux", "-3", "big.ts"]),
    "demux-transport": ([pictally, "--demux", "-3", "big.ts"], ["cat", "big.ts"]),
    "demux-transport-pinned": (["taskset", "-c", "0,1", pictally, "--demux", "-3", "big.ts"],
                               ["taskset", "-c", "0,1", "cat", "big.ts"]),
    "demux-program": ([pictally, "--demux", "-3", "big.mpg"], ["cat", "big.mpg"]),
    "demux-program-pinned": (["taskset", "-c", "0,1", pictally, "--demux", "-3", "big.mpg"],
                             ["taskset", "-c", "0,1", "cat", "big.mpg"]),
}
# The notes' pairs differ by a few per cent, within the machine's noise from run to run: they
# are taken over three times the rounds.
closest = {"json", "json-one-thread"}
out = {}
with open(os.devnull, "w") as null:
    for name, commands in pairs.items():
        times = ([], [])
        for run in range((3 * runs if name in closest else runs) + 2):
            for k, command in enumerate(commands):
                start = time.perf_counter()
                subprocess.run(command, stdout=null, stderr=null)
                if run >= 2:  # two rounds to warm up
                    times[k].append(time.perf_counter() - start)
        # The ratio is the median of each round's own: a round's two runs are seconds apart, so
        # the machine's drift between rounds falls out of it.
        out[name] = [statistics.median(times[0]), statistics.median(times[1]),
                     statistics.median(a / b for a, b in zip(*times))]
json.dump(out, sys.stdout)
PY

# Peak resident set in KiB; a premature-end error does not matter here.
peak() { { /usr/bin/time -f %M "$@" 2>&1 >/dev/null || true; } | tail -n 1; }
mid_kib=$(peak "$pictally" -3 mid.m1v)
big_kib=$(peak "$pictally" -3 big.m1v)
program_kib=$(peak "$pictally" --demux -3 big.mpg)
transport_kib=$(peak "$pictally" --demux -3 big.ts)

sort_line=""
if (cd "$top" && cmake --preset test && cmake --build --preset test --target pictally_benchmarks) >/dev/null 2>&1; then
  sort_line=$("$top/build/test/pictally_benchmarks" --benchmark_filter='sort_records_table/100000/100$' \
    --benchmark_format=csv 2>/dev/null | tail -n 1)
fi

processors=$(nproc)
python3 - "$mid_kib" "$big_kib" "$sort_line" "$processors" "$program_kib" "$transport_kib" <<'PY'
import json, sys
mid_kib, big_kib, sort_line, processors, program_kib, transport_kib = sys.argv[1:7]
median = {r["command"]: r["median"] for r in json.load(open("times.json"))["results"]}
turns = json.load(open("turns.json"))


def in_turn(name, first, second, limit):
    with_it, without, ratio = turns[name]
    return (f"{first}, against {second}, taken in turn", f"{with_it * 1000:.0f} ms",
            f"{with_it / cat:.2f}", f"{ratio:.2f} x it (at most {limit})")


cat, files = median["cat"], median["cat-files"]
rows = [
    ("cat big.m1v > /dev/null", f"{cat * 1000:.0f} ms", "1.00", "-"),
    ("pictally -3 big.m1v > report.txt", f"{median['level3-file'] * 1000:.0f} ms",
     f"{median['level3-file'] / cat:.2f}", "at most 0.6"),
    ("pictally -2 big.m1v \\| cat > /dev/null", f"{median['level2-pipe'] * 1000:.0f} ms",
     f"{median['level2-pipe'] / cat:.2f}", "at most 0.6"),
    ("taskset -c 0,1 cat big.m1v", f"{median['cat-pinned'] * 1000:.0f} ms", "1.00", "-"),
    ("taskset -c 0,1 pictally -3 big.m1v > report.txt", f"{median['level3-pinned'] * 1000:.0f} ms",
     f"{median['level3-pinned'] / median['cat-pinned']:.2f}", "at most 0.9 of pinned cat"),
    ("taskset -c 0,1 pictally -2 big.m1v \\| cat", f"{median['level2-pinned'] * 1000:.0f} ms",
     f"{median['level2-pinned'] / median['cat-pinned']:.2f}", "at most 0.9 of pinned cat"),
    ("pictally --threads=1 -3 big.m1v > report.txt", f"{median['one-thread'] * 1000:.0f} ms",
     f"{median['one-thread'] / cat:.2f}", "at most 1.8"),
    ("pictally --check big.m1v > report.txt", f"{median['check'] * 1000:.0f} ms",
     f"{median['check'] / cat:.2f}",
     f"{median['check'] / median['level3-file']:.2f} x -3 (at most 1.5)"),
    ("pictally --threads=1 --check big.m1v > report.txt",
     f"{median['check-one-thread'] * 1000:.0f} ms", f"{median['check-one-thread'] / cat:.2f}",
     f"{median['check-one-thread'] / median['one-thread']:.2f} x -3 on one thread (at most 1.5)"),
    # JSON holds the facts of the pictures, their notes and the buffer model's figures, which the
    # text report does without.
    ("pictally --json big.m1v > report.txt", f"{median['json'] * 1000:.0f} ms",
     f"{median['json'] / cat:.2f}", f"{median['json'] / median['level3-file']:.2f} x -3"),
    ("pictally --threads=1 --json big.m1v > report.txt",
     f"{median['json-one-thread'] * 1000:.0f} ms", f"{median['json-one-thread'] / cat:.2f}",
     f"{median['json-one-thread'] / median['one-thread']:.2f} x -3 on one thread"),
    ("the same without notes (built so): --json big.m1v",
     f"{median['json-without-notes'] * 1000:.0f} ms", f"{median['json-without-notes'] / cat:.2f}",
     f"the notes {median['json'] / median['json-without-notes']:.2f} x it (at most 1.05)"),
    ("the same without notes (built so): --threads=1 --json big.m1v",
     f"{median['json-one-thread-without-notes'] * 1000:.0f} ms",
     f"{median['json-one-thread-without-notes'] / cat:.2f}",
     f"the notes {median['json-one-thread'] / median['json-one-thread-without-notes']:.2f} x it "
     "(at most 1.05)"),
    in_turn("json", "--json big.m1v", "the build without notes", "1.05"),
    in_turn("json-one-thread", "--threads=1 --json big.m1v", "the build without notes", "1.05"),
    in_turn("check-mpeg2", "--check big.m2v", "-3 big.m2v", "1.5"),
    in_turn("check-mpeg2-one-thread", "--threads=1 --check big.m2v", "--threads=1 -3 big.m2v",
            "1.5"),
    in_turn("demux-check", "--demux --check big.ts", "--demux -3 big.ts", "1.2"),
    in_turn("demux-transport", "--demux -3 big.ts", "cat big.ts", "0.6"),
    in_turn("demux-transport-pinned", "taskset -c 0,1 --demux -3 big.ts", "its pinned cat", "1.0"),
    in_turn("demux-program", "--demux -3 big.mpg", "cat big.mpg", "0.6"),
    in_turn("demux-program-pinned", "taskset -c 0,1 --demux -3 big.mpg", "its pinned cat", "1.0"),
    ("pictally -1 big.m1v", f"{median['level1'] * 1000:.1f} ms", "-", "at most 10 ms"),
    ("cat big.m2v > /dev/null (MPEG-2)", f"{median['cat-mpeg2'] * 1000:.0f} ms",
     f"{median['cat-mpeg2'] / cat:.2f}", "-"),
    ("pictally -3 big.m2v > report.txt", f"{median['mpeg2-level3'] * 1000:.0f} ms",
     f"{median['mpeg2-level3'] / median['cat-mpeg2']:.2f}", "within 1.05 of the release before"),
    ("pictally --threads=1 -3 big.m2v > report.txt", f"{median['mpeg2-one-thread'] * 1000:.0f} ms",
     f"{median['mpeg2-one-thread'] / median['cat-mpeg2']:.2f}", "within 1.05 of the release before"),
    ("pictally --json big.m2v > report.txt", f"{median['json-mpeg2'] * 1000:.0f} ms",
     f"{median['json-mpeg2'] / median['cat-mpeg2']:.2f}",
     f"{median['json-mpeg2'] / median['mpeg2-level3']:.2f} x -3"),
    ("pictally --threads=1 --json big.m2v > report.txt",
     f"{median['json-mpeg2-one-thread'] * 1000:.0f} ms",
     f"{median['json-mpeg2-one-thread'] / median['cat-mpeg2']:.2f}",
     f"{median['json-mpeg2-one-thread'] / median['mpeg2-one-thread']:.2f} x -3 on one thread"),
    ("cat big.mpg > /dev/null (program stream)", f"{median['cat-program'] * 1000:.0f} ms",
     f"{median['cat-program'] / cat:.2f}", "-"),
    ("cat big.ts > /dev/null (transport stream)", f"{median['cat-transport'] * 1000:.0f} ms",
     f"{median['cat-transport'] / cat:.2f}", "-"),
]
# The containers, each against its own cat and against -3 big.m1v at the same thread count.
for kind, file in (("program", "big.mpg"), ("transport", "big.ts")):
    own = median[f"cat-{kind}"]
    rows += [
        (f"pictally --demux -3 {file} ({kind} stream)", f"{median[f'demux-{kind}'] * 1000:.0f} ms",
         f"{median[f'demux-{kind}'] / cat:.2f}",
         f"{median[f'demux-{kind}'] / own:.2f} x its cat (at most 0.6), "
         f"{median[f'demux-{kind}'] / median['level3-file']:.2f} x -3 big.m1v (at most 1.5)"),
        (f"taskset -c 0,1 pictally --demux -3 {file}",
         f"{median[f'demux-{kind}-pinned'] * 1000:.0f} ms",
         f"{median[f'demux-{kind}-pinned'] / median['cat-pinned']:.2f}",
         f"{median[f'demux-{kind}-pinned'] / median[f'cat-{kind}-pinned']:.2f} x its pinned cat "
         f"(at most 1.0), {median[f'demux-{kind}-pinned'] / median['level3-pinned']:.2f} x "
         "pinned -3 big.m1v (at most 1.5)"),
    ]
# What reading on threads costs at the least, nothing searched: the containers' scans are held to
# 1.5 x -3 big.m1v, and copying the transport stream's video payload out of its packets alone
# takes most of that.
rows += [
    ("the least for reading big.m1v on threads (bench/read_floor.cc)",
     f"{median['read-floor'] * 1000:.0f} ms", f"{median['read-floor'] / cat:.2f}",
     f"{median['read-floor'] / median['level3-file']:.2f} x -3 big.m1v"),
    ("the least for reading big.ts on threads", f"{median['read-floor-transport'] * 1000:.0f} ms",
     f"{median['read-floor-transport'] / cat:.2f}",
     f"{median['read-floor-transport'] / median['level3-file']:.2f} x -3 big.m1v"),
    ("the same, its video payload copied out of the packets",
     f"{median['payload-floor-transport'] * 1000:.0f} ms",
     f"{median['payload-floor-transport'] / cat:.2f}",
     f"{median['payload-floor-transport'] / median['level3-file']:.2f} x -3 big.m1v; "
     f"--demux -3 big.ts {median['demux-transport'] / median['payload-floor-transport']:.2f} x it"),
]
rows.append(("pictally --demux --check big.ts", f"{median['demux-check-transport'] * 1000:.0f} ms",
             f"{median['demux-check-transport'] / cat:.2f}",
             f"{median['demux-check-transport'] / median['demux-transport']:.2f} x --demux -3 "
             "(at most 1.2)"))
rows += [
    ("byte-by-byte search, 8 KiB reads, one thread: pictally -3 big.m1v",
     f"{median['bytewise3'] * 1000:.0f} ms", f"{median['bytewise3'] / cat:.2f}",
     f"{median['bytewise3'] / median['one-thread']:.1f} x the bulk search on one thread"),
    ("cat small/* > /dev/null (10,000 files)", f"{files * 1000:.0f} ms", "1.00", "-"),
    ("pictally -2 'small/*' (10,000 files)", f"{median['files-level2'] * 1000:.0f} ms",
     f"{median['files-level2'] / files:.2f}", "at most 0.5"),
    ("taskset -c 0,1 cat small/*", f"{median['cat-files-pinned'] * 1000:.0f} ms", "1.00", "-"),
    ("taskset -c 0,1 pictally -2 'small/*'", f"{median['files-level2-pinned'] * 1000:.0f} ms",
     f"{median['files-level2-pinned'] / median['cat-files-pinned']:.2f}", "at most 0.8 of pinned cat"),
    ("peak memory, pictally -3 on 10 MiB (default threads)", f"{int(mid_kib) / 1024:.1f} MiB", "-",
     "at most 32 MiB, as for 1 GiB"),
    ("peak memory, pictally -3 on 1 GiB (default threads)", f"{int(big_kib) / 1024:.1f} MiB", "-",
     "at most 32 MiB"),
    ("peak memory, pictally --demux -3 big.mpg", f"{int(program_kib) / 1024:.1f} MiB", "-",
     "at most 32 MiB"),
    ("peak memory, pictally --demux -3 big.ts", f"{int(transport_kib) / 1024:.1f} MiB", "-",
     "at most 32 MiB"),
]
if sort_line:
    fields = sort_line.split(",")  # name, iterations, real_time, cpu_time, time_unit, ...
    rows.append(("ordering 100,000 records", f"{float(fields[2]):.1f} {fields[4]}", "-", "under 50 ms"))
print(f"{processors} processors")
print()
print("| measurement | median | ratio to cat | target |")
print("| --- | --- | --- | --- |")
for row in rows:
    print("| " + " | ".join(row) + " |")
PY
