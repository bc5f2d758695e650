#!/usr/bin/env python3
"""Imaging kernels against libvips, side by side, in one run.

    bench/imaging_bench.py [BUILD_DIR]      (make bench)

Runs build/bin/imaging_bench.exe under Wine (tools/with-wine.sh): it makes a
4000 x 3000 cut-out with alpha, writes it as raw RGBA and prints the best and
the median time of each kernel over RUNS runs measured inside the process
(input preparation not counted). Then loads the same picture into memory with
libvips (libvips.so.42, which Debian's libvips-tools brings, called through
ctypes) and times each libvips operation the same way inside this process:
the operation, with its result computed into memory by all of vips's
threads, net of the time vips takes to copy the picture into memory (so that
writing the result costs neither side anything). Ratios are ours / libvips,
of the best times and of the medians.

Under the kernel table it times the anchor of the canvas export (export_anchor):
the export's whole pipeline as one libvips graph written to a PNG file.
"""
import ctypes
import math
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bench"))
from verdicts import missed  # noqa: E402
WIDTH, HEIGHT = 4000, 3000
RUNS = 11  # both sides; imaging_bench.exe runs as many
EXPORT_RUNS = 3
BLUR_RADII = (2, 5, 8, 9, 20, 60)  # short kernel up to 8, running boxes from 9


def median(values):
    ordered = sorted(values)
    return ordered[len(ordered) // 2]


def sigma_of(radius):
    """Standard deviation of our blur: three boxes whose half-widths add up to the radius."""
    r = round(radius)
    halves = [r // 3 + (1 if i < r % 3 else 0) for i in range(3)]
    return (sum(h * (h + 1) for h in halves) / 3.0) ** 0.5


class Vips:
    """The few libvips calls the comparison needs, through ctypes."""

    def __init__(self):
        self.lib = ctypes.CDLL("libvips.so.42")
        self.glib = ctypes.CDLL("libglib-2.0.so.0")
        self.gobject = ctypes.CDLL("libgobject-2.0.so.0")
        for name in ("vips_image_new_from_file", "vips_image_copy_memory", "vips_image_write_to_memory",
                     "vips_error_buffer", "vips_version_string"):
            getattr(self.lib, name).restype = ctypes.c_void_p
        for name in ("vips_image_get_width", "vips_image_get_height"):
            getattr(self.lib, name).argtypes = [ctypes.c_void_p]
        self.gobject.g_object_unref.argtypes = [ctypes.c_void_p]
        self.glib.g_free.argtypes = [ctypes.c_void_p]
        if self.lib.vips_init(b"imaging_bench") != 0:
            raise RuntimeError("vips_init failed")

    def version(self):
        return ctypes.string_at(self.lib.vips_version_string()).decode()

    def fail(self, what):
        raise RuntimeError("%s: %s" % (what, ctypes.string_at(self.lib.vips_error_buffer()).decode()))

    def load(self, path):
        image = self.lib.vips_image_new_from_file(path.encode(), None)
        return image or self.fail(path)

    def in_memory(self, image):
        """The image computed once and kept in memory."""
        return self.lib.vips_image_copy_memory(ctypes.c_void_p(image)) or self.fail("copy to memory")

    @staticmethod
    def doubles(*values):
        return (ctypes.c_double * len(values))(*values)

    def call(self, operation, image, *args):
        """vips_<operation>(image, &out, args..., NULL), or for composite2 (base, overlay, &out, ...):
        a lazy result."""
        out = ctypes.c_void_p()
        function = getattr(self.lib, "vips_" + operation)
        if operation == "composite2":
            status = function(ctypes.c_void_p(image), ctypes.c_void_p(args[0]), ctypes.byref(out), *args[1:], None)
        else:
            status = function(ctypes.c_void_p(image), ctypes.byref(out), *args, None)
        if status != 0:
            self.fail(operation)
        return out.value

    def sharpen(self, image, sigma, gain):
        """Unsharp mask of the lightness (vips sharpens in LabS) with the gain in flat and jaggy areas alike:
        a lazy result in the input's colour space and format."""
        return self.call("sharpen", image, b"sigma", ctypes.c_double(sigma), b"m1", ctypes.c_double(gain),
                         b"m2", ctypes.c_double(gain))

    def pngsave(self, image, path):
        """Computes the image and writes it as a PNG file with vips's defaults."""
        if self.lib.vips_pngsave(ctypes.c_void_p(image), path.encode(), None) != 0:
            self.fail("pngsave " + path)

    def black(self, width, height, bands):
        out = ctypes.c_void_p()
        if self.lib.vips_black(ctypes.byref(out), ctypes.c_int(width), ctypes.c_int(height), b"bands",
                               ctypes.c_int(bands), None) != 0:
            self.fail("black")
        return out.value

    def size(self, image):
        return self.lib.vips_image_get_width(image), self.lib.vips_image_get_height(image)

    def unref(self, images):
        for image in images:
            self.gobject.g_object_unref(image)

    def time_into_memory(self, build):
        """Milliseconds to build the operation's result and compute it into memory."""
        start = time.perf_counter()
        images = build()
        size = ctypes.c_size_t()
        pixels = self.lib.vips_image_write_to_memory(ctypes.c_void_p(images[-1]), ctypes.byref(size))
        elapsed = (time.perf_counter() - start) * 1000.0
        if not pixels:
            self.fail("write to memory")
        self.glib.g_free(ctypes.c_void_p(pixels))
        self.unref(images)
        return elapsed


def run_ours(build, work):
    exe = os.path.join(build, "bin", "imaging_bench.exe")
    win_work = "Z:" + work.replace("/", "\\")
    out = subprocess.run([os.path.join(ROOT, "tools", "with-wine.sh"), build, "wine", exe, win_work],
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    ours = {}  # key: (best, median), or a plain number
    for line in out.splitlines():
        fields = line.split("\t")
        if len(fields) == 3:
            ours[fields[0]] = (float(fields[1]), float(fields[2]))
        elif len(fields) == 2:
            ours[fields[0]] = float(fields[1])
    return ours


def write_matrix(path, rows):
    with open(path, "w") as f:
        f.write("%d %d 1 0\n" % (len(rows[0]), len(rows)))  # width, height, scale, offset
        for row in rows:
            f.write(" ".join("%g" % v for v in row) + "\n")


LUMA = (0.299, 0.587, 0.114)


def saturation_rows(s):
    """vips recomb rows (output band = row . input bands) mixing with luma: s < 1 less, s > 1 more saturated."""
    return [[(1 - s) * LUMA[i] + (s if i == j else 0) for i in range(3)] + [0] for j in range(3)] + [[0, 0, 0, 1]]


def brightness_contrast(brightness, contrast):
    """Factor and offset of our brightness/contrast (contrast above 0) as one vips linear."""
    k = 100.0 / (100 - contrast)
    return k, 127.5 * (1 - k) + brightness


# The export the canvas benchmark runs, and so its anchor: a colour background,
# the shadow (black at opacity 50 %, distance 20 at angle 30, blur 20), the
# border (white, 2 pixels, opacity 100 %), filter preset 3 at toning opacity
# 100 %, brightness 20, contrast 15, saturation -30, sharpen 20 (amount 40 at
# radius 2) and toning blur 2.
EXPORT_BACKGROUND = (240, 236, 228)
EXPORT_SHADOW = dict(colour=(0, 0, 0), opacity=0.5, distance=20, angle=30, blur=20)
EXPORT_BORDER = dict(colour=(255, 255, 255), opacity=1.0, thickness=2)
EXPORT_TONING = dict(preset=3, opacity=1.0, brightness=20, contrast=15, saturation=-30, sharpen=20, blur=2)
PRESET10 = (260, 378)
VIPS_INTERPRETATION_SRGB = 22


def export_anchor(vips, cutout, path, work, preset10=False):
    """Milliseconds libvips takes for the canvas export as one graph, computed and written to `path`.

    cutout: the full-size cut-out (a 4-band sRGB vips image of 8-bit bands, kept in memory with
    Vips.in_memory, for example 4000 x 3000). The export draws only layers made from the cut-out, so the
    photograph it was cut from takes no part. work: a folder for the graph's matrix files.

    The graph, with the parameters of EXPORT_SHADOW, EXPORT_BORDER and EXPORT_TONING:
      background  black + linear + copy (as sRGB): the opaque colour EXPORT_BACKGROUND (240, 236, 228) at
                  the cut-out's size;
      shadow      colourize (linear: the colour, alpha kept) + gaussblur at the sigma of our blur of radius
                  20 + linear (alpha x 0.5), composited at (17, 10): distance 20 at angle 30 (20 cos 30,
                  20 sin 30, truncated);
      border      colourize white + resize to 4 pixels wider and taller + linear (alpha x 1.0), composited at
                  (-2, -2): thickness 2 all round;
      toning      linear (brightness 20, contrast 15) + recomb (saturation -30 as a mix with luma) + cast +
                  sharpen (the sigma of our radius 2, gain 0.4 in flat and jaggy areas: amount 40) +
                  recomb (preset 3: green x 0.88, blue x 0.69, alpha x 1.0) + cast + gaussblur (the sigma
                  of our radius 2), composited at (0, 0);
      composite2  over (mode 2), three times, onto the background;
      preset 10   with preset10: tilecache (512 x 512 tiles, unbounded, threaded: without it the resize's
                  overlapping requests make vips compute the blurs again and again, about 20 s in all), crop to
                  the frame of preset 10 (the largest 260:378 rectangle, centred across the picture's width)
                  and resize it to 260 x 378;
      pngsave     with vips's defaults.
    Once as the 12 MP PNG of page 2 (preset10 False) and once as the 260 x 378 PNG of page 4 with preset 10
    applied. Timed from the first operation to the file written.
    """
    width, height = vips.size(cutout)
    saturation = os.path.join(work, "export-saturation.mat")
    write_matrix(saturation, saturation_rows(1 + EXPORT_TONING["saturation"] / 100.0))
    warm = os.path.join(work, "export-preset3.mat")
    write_matrix(warm, [[1, 0, 0, 0], [0, 0.88, 0, 0], [0, 0, 0.69, 0], [0, 0, 0, EXPORT_TONING["opacity"]]])
    matrices = [vips.load(saturation), vips.load(warm)]
    images = []

    def keep(image):
        images.append(image)
        return image

    def linear(image, a, b):
        return keep(vips.call("linear", image, vips.doubles(*a), vips.doubles(*b), ctypes.c_int(4), b"uchar",
                              ctypes.c_int(1)))

    def over(base, layer, x, y):
        return keep(vips.call("composite2", base, layer, ctypes.c_int(2), b"x", ctypes.c_int(x), b"y", ctypes.c_int(y)))

    start = time.perf_counter()
    background = linear(keep(vips.black(width, height, 4)), (0, 0, 0, 0), EXPORT_BACKGROUND + (255,))
    background = keep(vips.call("copy", background, b"interpretation", ctypes.c_int(VIPS_INTERPRETATION_SRGB)))

    shadow = EXPORT_SHADOW
    angle = math.radians(shadow["angle"])
    shadow_layer = linear(cutout, (0, 0, 0, 1), shadow["colour"] + (0,))
    shadow_layer = keep(vips.call("gaussblur", shadow_layer, ctypes.c_double(sigma_of(shadow["blur"]))))
    shadow_layer = linear(shadow_layer, (1, 1, 1, shadow["opacity"]), (0, 0, 0, 0))

    border = EXPORT_BORDER
    t = border["thickness"]
    border_layer = linear(cutout, (0, 0, 0, 1), border["colour"] + (0,))
    border_layer = keep(vips.call("resize", border_layer, ctypes.c_double((width + 2 * t) / width), b"vscale",
                                  ctypes.c_double((height + 2 * t) / height)))
    border_layer = linear(border_layer, (1, 1, 1, border["opacity"]), (0, 0, 0, 0))

    toning = EXPORT_TONING
    k, offset = brightness_contrast(toning["brightness"], toning["contrast"])
    toned = linear(cutout, (k, k, k, 1), (offset, offset, offset, 0))
    toned = keep(vips.call("cast", keep(vips.call("recomb", toned, ctypes.c_void_p(matrices[0]))), ctypes.c_int(0)))
    toned = keep(vips.sharpen(toned, sigma_of(2), toning["sharpen"] * 2 / 100.0))
    toned = keep(vips.call("cast", keep(vips.call("recomb", toned, ctypes.c_void_p(matrices[1]))), ctypes.c_int(0)))
    toned = keep(vips.call("gaussblur", toned, ctypes.c_double(sigma_of(toning["blur"]))))

    composed = over(background, shadow_layer, int(shadow["distance"] * math.cos(angle)),
                    int(shadow["distance"] * math.sin(angle)))
    composed = over(composed, border_layer, -t, -t)
    composed = over(composed, toned, 0, 0)
    if preset10:
        # resize asks for overlapping strips, for which vips would compute the blurs again and again
        # (about 20 s in all, against 2 s with this cache of the composite).
        composed = keep(vips.call("tilecache", composed, b"tile_width", ctypes.c_int(512), b"tile_height",
                                  ctypes.c_int(512), b"max_tiles", ctypes.c_int(-1), b"threaded", ctypes.c_int(1)))
        frame_width = int(PRESET10[0] * height / PRESET10[1])
        cropped = keep(vips.call("crop", composed, ctypes.c_int((width - frame_width) // 2), ctypes.c_int(0),
                                 ctypes.c_int(frame_width), ctypes.c_int(height)))
        composed = keep(vips.call("resize", cropped, ctypes.c_double(PRESET10[0] / frame_width), b"vscale",
                                  ctypes.c_double(PRESET10[1] / height)))
    vips.pngsave(composed, path)
    elapsed = (time.perf_counter() - start) * 1000.0
    vips.unref(images + matrices)
    return elapsed


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    work = os.path.join(build, "bench-imaging")
    os.makedirs(work, exist_ok=True)
    ours = run_ours(build, work)

    subprocess.run(["vips", "rawload", os.path.join(work, "picture.rgba"), os.path.join(work, "picture.v"),
                    str(WIDTH), str(HEIGHT), "4", "--interpretation", "srgb"], check=True)
    vips_lib = Vips()
    pic = vips_lib.in_memory(vips_lib.load(os.path.join(work, "picture.v")))
    base = vips_lib.in_memory(vips_lib.call("linear", pic, vips_lib.doubles(0, 0, 0, 0),
                                            vips_lib.doubles(240, 240, 240, 255), ctypes.c_int(4), b"uchar",
                                            ctypes.c_int(1)))

    # vips recomb: output row j = sum over bands i of m[j][i] * in[i]; our matrices are the transpose.
    grey = os.path.join(work, "grey.mat")  # preset 1 with opacity 0.8
    write_matrix(grey, [[0.3, 0.59, 0.11, 0], [0.3, 0.59, 0.11, 0], [0.3, 0.59, 0.11, 0], [0, 0, 0, 0.8]])

    def saturation_matrix(name, s):
        path = os.path.join(work, name)
        write_matrix(path, saturation_rows(s))
        return path

    warm = os.path.join(work, "warm.mat")  # preset 3 with opacity 0.9
    write_matrix(warm, [[1, 0, 0, 0], [0, 0.88, 0, 0], [0, 0, 0.69, 0], [0, 0, 0, 0.9]])
    k, b = brightness_contrast(20, 15)

    # Each operation builds its (lazy) result; timing computes it into memory.
    def blur(radius):
        return lambda: [vips_lib.call("gaussblur", pic, ctypes.c_double(sigma_of(radius)))]

    def recomb(path):
        matrix = vips_lib.load(path)
        def build():
            mixed = vips_lib.call("recomb", pic, ctypes.c_void_p(matrix))
            return [mixed, vips_lib.call("cast", mixed, ctypes.c_int(0))]  # back to 8 bits, as ours
        return build

    def linear(a, offset):
        return lambda: [vips_lib.call("linear", pic, vips_lib.doubles(*a), vips_lib.doubles(*offset), ctypes.c_int(4),
                                      b"uchar", ctypes.c_int(1))]

    copy = lambda: [vips_lib.call("copy", pic)]
    bc = linear([k, k, k, 1], [b, b, b, 0])
    colourize = linear([0, 0, 0, 1], [32, 32, 32, 0])
    sat_down = recomb(saturation_matrix("saturation-down.mat", 0.7))
    sat_up = recomb(saturation_matrix("saturation-up.mat", 1.3))
    over = lambda: [vips_lib.call("composite2", base, pic, ctypes.c_int(2), b"x", ctypes.c_int(20))]  # mode 2: over
    resize = lambda: [vips_lib.call("resize", pic, ctypes.c_double(1.001))]
    sharpen = lambda: [vips_lib.sharpen(pic, sigma_of(2), 0.4)]
    ops = {"grey": recomb(grey), "bc": bc, "sat_down": sat_down, "sat_up": sat_up, "warm": recomb(warm),
           "colourize": colourize, "opacity0.5": linear([1, 1, 1, 0.5], [0, 0, 0, 0]),
           "opacity0.8": linear([1, 1, 1, 0.8], [0, 0, 0, 0]), "resize": resize, "over": over, "sharpen2": sharpen,
           "copy": copy}
    for r in BLUR_RADII:
        ops["blur%d" % r] = blur(r)
    times = {name: [] for name in ops}
    for _ in range(RUNS):  # all operations in turn, so that a busy moment of the machine hits them alike
        for name, build_op in ops.items():
            times[name].append(vips_lib.time_into_memory(build_op))
    copy_best, copy_median = min(times["copy"]), median(times["copy"])

    def vips(*names):
        """Best and median of the operations' times, net of the copy, added up."""
        return (sum(max(min(times[n]) - copy_best, 0.0) for n in names),
                sum(max(median(times[n]) - copy_median, 0.0) for n in names))

    rows = []  # (name, ours (best, median), vips (best, median), vips operations)
    for r in BLUR_RADII:
        rows.append(("blur radius %d" % r, ours["blur%d" % r], vips("blur%d" % r), "gaussblur sigma %.2f" % sigma_of(r)))
    rows.append(("sharpen radius 2, amount 40", ours["sharpen2"], vips("sharpen2"),
                 "sharpen sigma %.2f, m1 = m2 = 0.4" % sigma_of(2)))
    rows.append(("colour matrix (preset 1)", ours["matrix"], vips("grey"), "recomb + cast"))
    rows.append(("brightness/contrast", ours["brightness_contrast"], vips("bc"), "linear"))
    rows.append(("hue/saturation (sat -30)", ours["saturation_down"], vips("sat_down"), "recomb + cast"))
    rows.append(("hue/saturation (sat +30)", ours["saturation_up"], vips("sat_up"), "recomb + cast"))
    shadow = ("colourize", "blur20", "opacity0.5")
    border = ("colourize", "resize", "opacity0.8")
    toning = ("bc", "sat_down", "sharpen2", "warm", "blur2")
    compose = ("over",) * 3
    rows.append(("export: shadow layer", ours["export_shadow"], vips(*shadow), "linear + gaussblur + linear"))
    rows.append(("export: border layer", ours["export_border"], vips(*border), "linear + resize + linear"))
    rows.append(("export: toning chain", ours["export_toning"], vips(*toning),
                 "linear + recomb + cast + sharpen + recomb + cast + gaussblur"))
    rows.append(("export: compose 3 layers", ours["export_compose"], vips(*compose), "3 x composite2 over"))
    rows.append(("export: whole chain", ours["export_chain"], vips(*(shadow + border + toning + compose)),
                 "sum of the above"))

    def ratio(mine, ref):
        return "-" if ref < 1.0 else "%.2f" % (mine / ref)  # under 1 ms: no more than vips's own copy

    print()
    print("Imaging kernels on a %d x %d picture with alpha (%d threads), milliseconds" %
          (WIDTH, HEIGHT, int(ours.get("threads", 0))))
    print()
    print("| kernel | ours best | ours median | libvips best | libvips median | ratio best | ratio median "
          "| libvips operations |")
    print("|---|---:|---:|---:|---:|---:|---:|---|")
    for name, mine, ref, ops_text in rows:
        print("| %s | %.1f | %.1f | %s | %s | %s | %s | %s |" % (
            name, mine[0], mine[1], "%.1f" % ref[0] if ref[0] >= 1.0 else "< 1",
            "%.1f" % ref[1] if ref[1] >= 1.0 else "< 1", ratio(mine[0], ref[0]), ratio(mine[1], ref[1]), ops_text))
    print()
    print("Blur best at radius %s: %s ms (one thread at radius 5 / 20: %.1f / %.1f ms)" % (
        " / ".join(str(r) for r in BLUR_RADII), " / ".join("%.1f" % ours["blur%d" % r][0] for r in BLUR_RADII),
        ours["blur5_1thread"][0], ours["blur20_1thread"][0]))
    print("Screen-size toning chain (1280 x 960; target under 16 ms), median: %.1f ms without blur, %.1f ms with blur 5"
          % (ours["screen_toning_blur0"][1], ours["screen_toning_blur5"][1]))
    for key, label in (("screen_toning_blur0", "without blur"), ("screen_toning_blur5", "with blur 5")):
        if ours[key][1] >= 16.0:
            missed("imaging kernels", "screen-size toning chain %s, median %.1f ms (target under 16 ms)"
                   % (label, ours[key][1]))
    print()
    print("Ours: time of the kernel inside the process under Wine, best and median of %d runs." % RUNS)
    print("libvips %s: time of the operation computed into memory inside this process, best and median of %d runs,"
          % (vips_lib.version(), RUNS))
    print("net of the best / median %.1f / %.1f ms vips takes to copy the picture into memory; chains add their"
          % (copy_best, copy_median))
    print("operations.")

    anchors = []
    for name, preset10 in (("12 MP PNG (page 2)", False), ("preset 10, 260 x 378 (page 4)", True)):
        path = os.path.join(work, "export-anchor-%s.png" % ("preset10" if preset10 else "full"))
        runs = [export_anchor(vips_lib, pic, path, work, preset10) for _ in range(EXPORT_RUNS)]
        anchors.append((name, min(runs), median(runs), os.path.getsize(path)))
    print()
    print("Canvas export anchor: libvips, the export as one graph written to a PNG file (export_anchor)")
    print()
    print("| export | libvips best | libvips median | file bytes |")
    print("|---|---:|---:|---:|")
    for name, best_ms, median_ms, size in anchors:
        print("| %s | %.1f | %.1f | %d |" % (name, best_ms, median_ms, size))
    print()
    print("Best and median of %d runs; the canvas's own export joins this table with the canvas." % EXPORT_RUNS)


if __name__ == "__main__":
    main()
