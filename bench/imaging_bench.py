#!/usr/bin/env python3
"""Imaging kernels against libvips, side by side, in one run.

    bench/imaging_bench.py [BUILD_DIR]      (make bench)

Runs build/bin/imaging_bench.exe under Wine (tools/with-wine.sh): it makes a
4000 x 3000 cut-out with alpha, writes it as raw RGBA and prints the time of
each kernel measured inside the process (best of several runs, input
preparation not counted). Then times the libvips command-line tool on the same
picture (converted once to the .v format, which vips maps straight into
memory): every vips operation is run several times and its best wall time is
taken net of the best wall time of a plain `vips copy` (or `vips cast ...
float` for operations whose output is float) of the same picture, which
loads, starts and saves the same way but computes nothing.
"""
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WIDTH, HEIGHT = 4000, 3000
RUNS = 9


def sigma_of(radius):
    """Standard deviation of our blur: three boxes whose half-widths add up to the radius."""
    r = round(radius)
    halves = [r // 3 + (1 if i < r % 3 else 0) for i in range(3)]
    return (sum(h * (h + 1) for h in halves) / 3.0) ** 0.5


def wall_time(cmd):
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return (time.perf_counter() - start) * 1000.0


def run_ours(build, work):
    exe = os.path.join(build, "bin", "imaging_bench.exe")
    win_work = "Z:" + work.replace("/", "\\")
    out = subprocess.run([os.path.join(ROOT, "tools", "with-wine.sh"), build, "wine", exe, win_work],
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    ours = {}
    for line in out.splitlines():
        key, _, value = line.partition("\t")
        if value:
            ours[key] = float(value)
    return ours


def write_matrix(path, rows):
    with open(path, "w") as f:
        f.write("%d %d 1 0\n" % (len(rows[0]), len(rows)))  # width, height, scale, offset
        for row in rows:
            f.write(" ".join("%g" % v for v in row) + "\n")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    work = os.path.join(build, "bench-imaging")
    os.makedirs(work, exist_ok=True)
    ours = run_ours(build, work)

    pic = os.path.join(work, "picture.v")
    outputs = {}

    def out(name):
        """Every operation writes its own file, so none pays for replacing another's output of another size."""
        return outputs.setdefault(name, os.path.join(work, "out-%s.v" % name))
    subprocess.run(["vips", "rawload", os.path.join(work, "picture.rgba"), pic, str(WIDTH), str(HEIGHT), "4",
                    "--interpretation", "srgb"], check=True)
    base = os.path.join(work, "background.v")
    subprocess.run(["vips", "linear", pic, base, "0 0 0 0", "240 240 240 255", "--uchar"], check=True)

    # vips recomb: output row j = sum over bands i of m[j][i] * in[i]; our matrices are the transpose.
    grey = os.path.join(work, "grey.mat")  # preset 1 with opacity 0.8
    write_matrix(grey, [[0.3, 0.59, 0.11, 0], [0.3, 0.59, 0.11, 0], [0.3, 0.59, 0.11, 0], [0, 0, 0, 0.8]])
    luma = [0.299, 0.587, 0.114]

    def saturation_matrix(name, s):  # a mix with luma: s < 1 less, s > 1 more saturated
        path = os.path.join(work, name)
        write_matrix(path, [[(1 - s) * luma[i] + (s if i == j else 0) for i in range(3)] + [0] for j in range(3)]
                     + [[0, 0, 0, 1]])
        return path

    warm = os.path.join(work, "warm.mat")  # preset 3 with opacity 0.9
    write_matrix(warm, [[1, 0, 0, 0], [0, 0.88, 0, 0], [0, 0, 0.69, 0], [0, 0, 0, 0.9]])
    k = 100.0 / 85.0  # brightness 20, contrast 15
    b = 127.5 * (1 - k) + 20

    copy = ("copy", pic, out("copy"))
    to_float = ("cast", pic, out("cast"), "float")

    def blur(radius):
        return ("gaussblur", pic, out("blur%d" % radius), "%.3f" % sigma_of(radius))

    def recomb(matrix):
        return ("recomb", pic, out(os.path.basename(matrix)), matrix)

    def opacity(o):
        return ("linear", pic, out("opacity%g" % o), "1 1 1 %g" % o, "0 0 0 0", "--uchar")

    # "--" ends the options, so that a negative offset is not taken for one
    linear_bc = ("linear", "--uchar", "--", pic, out("bc"), "%g %g %g 1" % (k, k, k), "%g %g %g 0" % (b, b, b))
    colourize = ("linear", pic, out("colourize"), "0 0 0 1", "32 32 32 0", "--uchar")
    over = ("composite2", base, pic, out("over"), "over", "--x", "20")
    resize = ("resize", pic, out("resize"), "1.001")
    sat_down = recomb(saturation_matrix("saturation-down.mat", 0.7))
    sat_up = recomb(saturation_matrix("saturation-up.mat", 1.3))
    # Each operation with the baseline whose loading and saving it shares.
    baseline_of = {blur(5): copy, blur(20): copy, blur(60): copy, blur(2): copy, recomb(grey): to_float,
                   linear_bc: copy, sat_down: to_float, sat_up: to_float, recomb(warm): to_float,
                   colourize: copy, opacity(0.5): copy, opacity(0.8): copy, resize: copy, over: copy}
    best = {}
    for _ in range(RUNS):  # all operations in turn, so that a busy moment of the machine hits them alike
        for op in [copy, to_float] + list(baseline_of):
            best[op] = min(best.get(op, float("inf")), wall_time(["vips"] + list(op)))

    def vips(op):
        return max(best[op] - best[baseline_of[op]], 0.0)

    rows = []  # (name, ours, vips, vips operations)
    for r in (5, 20, 60):
        rows.append(("blur radius %d" % r, ours["blur%d" % r], vips(blur(r)), "gaussblur sigma %.2f" % sigma_of(r)))
    rows.append(("colour matrix (preset 1)", ours["matrix"], vips(recomb(grey)), "recomb"))
    rows.append(("brightness/contrast", ours["brightness_contrast"], vips(linear_bc), "linear"))
    rows.append(("hue/saturation (sat -30)", ours["saturation_down"], vips(sat_down), "recomb"))
    rows.append(("hue/saturation (sat +30)", ours["saturation_up"], vips(sat_up), "recomb"))
    shadow = vips(colourize) + vips(blur(20)) + vips(opacity(0.5))
    border = vips(colourize) + vips(resize) + vips(opacity(0.8))
    toning = vips(linear_bc) + vips(sat_down) + vips(recomb(warm)) + vips(blur(2))
    compose = 3 * vips(over)
    rows.append(("export: shadow layer", ours["export_shadow"], shadow, "linear + gaussblur + linear"))
    rows.append(("export: border layer", ours["export_border"], border, "linear + resize + linear"))
    rows.append(("export: toning chain", ours["export_toning"], toning, "linear + 2 recomb + gaussblur"))
    rows.append(("export: compose 3 layers", ours["export_compose"], compose, "3 x composite2 over"))
    rows.append(("export: whole chain", ours["export_chain"], shadow + border + toning + compose,
                 "sum of the above"))

    print()
    print("Imaging kernels on a %d x %d picture with alpha (%d threads), milliseconds" %
          (WIDTH, HEIGHT, int(ours.get("threads", 0))))
    print()
    print("| kernel | ours | libvips | ratio | libvips operations |")
    print("|---|---:|---:|---:|---|")
    for name, mine, ref, ops in rows:
        if ref < 1.0:  # the operation costs vips no more than its own loading and saving
            print("| %s | %.1f | < 1 | - | %s |" % (name, mine, ops))
        else:
            print("| %s | %.1f | %.1f | %.2f | %s |" % (name, mine, ref, mine / ref, ops))
    print()
    print("Blur flat in the radius: %.1f / %.1f / %.1f ms at radius 5 / 20 / 60 (one thread at radius 20: %.1f ms)"
          % (ours["blur5"], ours["blur20"], ours["blur60"], ours["blur20_1thread"]))
    print("Screen-size toning chain (1280 x 960; target under 16 ms): %.1f ms without blur, %.1f ms with blur 5"
          % (ours["screen_toning_blur0"], ours["screen_toning_blur5"]))
    print()
    print("Ours: time of the kernel inside the process, best of several runs, under Wine.")
    print("libvips %s: best wall time of the command minus the best wall time of `vips copy` of the same"
          % subprocess.run(["vips", "--version"], stdout=subprocess.PIPE, text=True).stdout.strip())
    print("picture (`vips cast ... float` for recomb, whose output is float); chains add their operations.")
    print("Those baselines took %.1f ms and %.1f ms. vips computes while it loads and saves, so a cheap operation"
          % (best[copy], best[to_float]))
    print("can cost it almost nothing beyond them; every figure is the best of %d runs on a machine shared with"
          % RUNS)
    print("other work, so single figures vary between runs.")


if __name__ == "__main__":
    main()
