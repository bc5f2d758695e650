#!/usr/bin/env python3
"""Imaging kernels against libvips, side by side, in one run.

    bench/imaging_bench.py [BUILD_DIR]      (make bench)

Runs build/bin/imaging_bench.exe under Wine (tools/with-wine.sh): it makes a
4000 x 3000 cut-out with alpha, writes it as raw RGBA and prints the time of
each kernel measured inside the process (best of several runs, input
preparation not counted). Then loads the same picture into memory with
libvips (libvips.so.42, which Debian's libvips-tools brings, called through
ctypes) and times each libvips operation the same way inside this process:
the operation, with its result computed into memory by all of vips's
threads, net of the time vips takes to copy the picture into memory (so that
writing the result costs neither side anything).
"""
import ctypes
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


class Vips:
    """The few libvips calls the comparison needs, through ctypes."""

    def __init__(self):
        self.lib = ctypes.CDLL("libvips.so.42")
        self.glib = ctypes.CDLL("libglib-2.0.so.0")
        self.gobject = ctypes.CDLL("libgobject-2.0.so.0")
        for name in ("vips_image_new_from_file", "vips_image_copy_memory", "vips_image_write_to_memory",
                     "vips_error_buffer", "vips_version_string"):
            getattr(self.lib, name).restype = ctypes.c_void_p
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
        for image in images:
            self.gobject.g_object_unref(image)
        return elapsed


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
    ops = {"blur5": blur(5), "blur20": blur(20), "blur60": blur(60), "blur2": blur(2), "grey": recomb(grey),
           "bc": bc, "sat_down": sat_down, "sat_up": sat_up, "warm": recomb(warm), "colourize": colourize,
           "opacity0.5": linear([1, 1, 1, 0.5], [0, 0, 0, 0]), "opacity0.8": linear([1, 1, 1, 0.8], [0, 0, 0, 0]),
           "resize": resize, "over": over, "copy": copy}
    best = {}
    for _ in range(RUNS):  # all operations in turn, so that a busy moment of the machine hits them alike
        for name, build in ops.items():
            best[name] = min(best.get(name, float("inf")), vips_lib.time_into_memory(build))

    def vips(name):
        return max(best[name] - best["copy"], 0.0)

    rows = []  # (name, ours, vips, vips operations)
    for r in (5, 20, 60):
        rows.append(("blur radius %d" % r, ours["blur%d" % r], vips("blur%d" % r), "gaussblur sigma %.2f" % sigma_of(r)))
    rows.append(("colour matrix (preset 1)", ours["matrix"], vips("grey"), "recomb + cast"))
    rows.append(("brightness/contrast", ours["brightness_contrast"], vips("bc"), "linear"))
    rows.append(("hue/saturation (sat -30)", ours["saturation_down"], vips("sat_down"), "recomb + cast"))
    rows.append(("hue/saturation (sat +30)", ours["saturation_up"], vips("sat_up"), "recomb + cast"))
    shadow = vips("colourize") + vips("blur20") + vips("opacity0.5")
    border = vips("colourize") + vips("resize") + vips("opacity0.8")
    toning = vips("bc") + vips("sat_down") + vips("warm") + vips("blur2")
    compose = 3 * vips("over")
    rows.append(("export: shadow layer", ours["export_shadow"], shadow, "linear + gaussblur + linear"))
    rows.append(("export: border layer", ours["export_border"], border, "linear + resize + linear"))
    rows.append(("export: toning chain", ours["export_toning"], toning, "linear + 2 (recomb + cast) + gaussblur"))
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
    print("Ours: time of the kernel inside the process under Wine, best of several runs.")
    print("libvips %s: time of the operation computed into memory inside this process, best of %d runs, net of"
          % (vips_lib.version(), RUNS))
    print("the %.1f ms vips takes to copy the picture into memory; chains add their operations."
          % best["copy"])

if __name__ == "__main__":
    main()
