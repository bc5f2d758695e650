#!/usr/bin/env python3
"""End-to-end test: Snipvera.exe under Wine cuts a portrait out against the
segmenting matting stand-in and saves it, then meets a refusal, then is
closed while the service holds a cut-out back: it ends at once, and a second
start right after it keeps and saves its own cut-out.

Runs inside tools/with-wine.sh with a fresh prefix and an X server of its own
(tests/e2e/run-e2e.sh sets both up). The program runs from a copy of the
program folder against the stand-ins of tools/local-services.sh, which
writes its Config.ini as for the local run; the layout dump of duikitu
(DUIKITU_LAYOUT_DUMP) says where the controls are, xdotool clicks them, and
ui_driver.exe fills the common dialogs.

  e2e_test.py BUILD_DIR

A failure saves a screenshot, the layout dump and the stand-ins' logs in
BUILD_DIR/e2e.
"""

import base64
import glob
import importlib.util
import json
import os
import shutil
import subprocess
import sys
import time
import types
import urllib.request

import cv2
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
FIXTURES = os.path.join(REPO, "tests", "fixtures")
sys.path.insert(0, FIXTURES)
sys.path.insert(0, os.path.join(FIXTURES, "servers"))
import matting  # noqa: E402  (its checks of the recorded request)
import segmenting  # noqa: E402  (its face cascade, for the independent check)
import startup_traffic  # noqa: E402


def stand_in_module(name):
    """A module of tests/fixtures/servers loaded by its path ("stat" is also
    the name of a module of Python's own)."""
    spec = importlib.util.spec_from_file_location("stand_in_" + name, os.path.join(FIXTURES, "servers", name + ".py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module

PROGRAM_FILES = ["Snipvera.exe", "duikitu.dll", "node.dll"]
# What the update and toolbox stand-ins serve from their state folder's
# sibling "bin".
STAND_IN_FILES = ["TestPatch.dll", "TestSetup.exe", "TestToolbox.zip", "TestInstaller.exe"]
OUTPUT_FOLDER_NAME = "Snipvera Output"  # "OutputPath" of the English language file
MAIN_CLASS = "SnipveraWndClass"
DIALOG_CLASS = "SnipveraDlg"
STEP_SECONDS = 60  # the longest any one wait may take


class Failure(Exception):
    pass


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Run:
    def __init__(self, build):
        self.build = os.path.abspath(build)
        self.work = os.path.join(self.build, "e2e")
        # "bin" beside "services": stand-ins that serve files of the build
        # look for them in their state folder's sibling "bin".
        self.program = os.path.join(self.work, "bin")
        self.services = os.path.join(self.work, "services")
        self.dump = os.path.join(self.work, "layout.txt")
        self.driver = os.path.join(self.build, "bin", "ui_driver.exe")
        self.process = None
        self.ports = {}
        self.gone = set()  # windows closed since: their dump lines no longer count

    # --- set-up ---------------------------------------------------------------

    def prepare(self):
        os.makedirs(self.work, exist_ok=True)
        shutil.rmtree(self.program, ignore_errors=True)
        os.makedirs(self.program)
        for name in PROGRAM_FILES + STAND_IN_FILES:
            shutil.copy2(os.path.join(self.build, "bin", name), self.program)
        shutil.copytree(os.path.join(self.build, "bin", "language"), os.path.join(self.program, "language"))
        pictures = subprocess.run(["bash", os.path.join(REPO, "tools", "demo-pictures.sh")], check=True,
                                  capture_output=True, text=True).stdout.strip()
        self.pictures = os.path.join(self.work, "pictures")
        os.makedirs(self.pictures, exist_ok=True)
        self.astronaut = os.path.join(self.pictures, "astronaut.png")
        shutil.copy2(os.path.join(pictures, "astronaut.png"), self.astronaut)
        self.output_parent = os.path.join(self.work, "out")
        shutil.rmtree(self.output_parent, ignore_errors=True)
        os.makedirs(self.output_parent)
        shutil.rmtree(self.services, ignore_errors=True)

        subprocess.run(["bash", os.path.join(REPO, "tools", "local-services.sh"), "start", self.services,
                        self.program, "600"], check=True)
        with open(os.path.join(self.services, "services.list")) as f:
            for name in f.read().split():
                with open(os.path.join(self.services, name + ".port")) as port:
                    self.ports[name] = int(port.read())
        user = [p for p in glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*"))
                if os.path.basename(p) != "Public"]
        if not user:
            raise Failure("the prefix has no user folder")
        self.user_data = os.path.join(user[0], "AppData", "Roaming", "Snipvera")
        self.write_ini(os.path.join(self.user_data, "Config.ini"), "Setting", "LCID=1033")

    def write_ini(self, path, section, *pairs):
        subprocess.run([sys.executable, os.path.join(REPO, "tools", "write-ini.py"), path, section, *pairs],
                       check=True)

    def stop_services(self):
        subprocess.run(["bash", os.path.join(REPO, "tools", "local-services.sh"), "stop", self.services],
                       check=False)

    def service(self, name, path, body=None):
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.ports[name], path), data=body,
                                         method="POST" if body is not None else "GET")
        # No proxy of the environment between the test and 127.0.0.1.
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(request, timeout=30) as reply:
            return json.loads(reply.read())

    # --- the program and the driver --------------------------------------------

    def start_program(self):
        if os.path.exists(self.dump):
            os.remove(self.dump)
        self.gone.clear()
        env = dict(os.environ, DUIKITU_LAYOUT_DUMP=wine_path(self.dump))
        with open(os.path.join(self.work, "program.log"), "ab") as log:
            self.process = subprocess.Popen(["wine", os.path.join(self.program, "Snipvera.exe")], env=env,
                                            cwd=self.pictures, stdin=subprocess.DEVNULL, stdout=log, stderr=log)

    def drive(self, *args, seconds=STEP_SECONDS):
        # Files, not pipes: Wine's helpers that a console program starts may
        # keep a pipe open long after it ended.
        out_path, err_path = os.path.join(self.work, "driver.out"), os.path.join(self.work, "driver.err")
        with open(out_path, "w") as out, open(err_path, "w") as err:
            code = subprocess.run(["wine", self.driver, *args, str(seconds * 1000)], stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=err, timeout=seconds + 30).returncode
        with open(out_path) as out, open(err_path) as err:
            output, errors = out.read().strip(), err.read().strip()
        if code != 0:
            raise Failure("ui_driver %s: %s" % (" ".join(args), errors))
        return output

    def controls(self):
        """The controls of the newest dump block of every window."""
        latest = {}
        try:
            with open(self.dump, encoding="utf-8", errors="replace") as f:
                for line in f:
                    parts = line.rstrip("\n").split("\t")
                    if len(parts) != 7:
                        continue
                    handle, cls, name, rect, visible, enabled, selected = parts
                    if not name:  # a new block of this window
                        latest = {key: value for key, value in latest.items() if key[0] != handle}
                        continue
                    latest[(handle, name)] = {
                        "window": handle, "class": cls, "name": name,
                        "rect": [int(v) for v in rect.split()], "visible": visible == "1",
                        "enabled": enabled == "1", "selected": selected == "1"}
        except FileNotFoundError:
            pass
        return latest

    def wait_control(self, name, cls, what="shown", window=None, seconds=STEP_SECONDS):
        """The newest dump line of control `name` in a window of class `cls`
        once it is visible (and selected, with what="selected")."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            if self.process is not None and self.process.poll() is not None:
                raise Failure("Snipvera.exe ended (code %s) while waiting for %s" % (self.process.returncode, name))
            for control in self.controls().values():
                if control["name"] != name or control["class"] != cls or not control["visible"]:
                    continue
                if control["window"] in self.gone:
                    continue
                if window is not None and control["window"] != window:
                    continue
                if what == "selected" and not control["selected"]:
                    continue
                return control
            time.sleep(0.1)
        raise Failure("%s %s in %s: not %s within %d s" % ("control", name, cls, what, seconds))

    def click(self, control):
        left, top, right, bottom = control["rect"]
        x, y = (left + right) // 2, (top + bottom) // 2
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)

    def click_control(self, name, cls, window=None):
        control = self.wait_control(name, cls, window=window)
        self.click(control)
        return control

    def wait_exit(self, seconds=STEP_SECONDS):
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise Failure("Snipvera.exe did not end within %d s" % seconds)

    def check_screen_coordinates(self):
        """Clicks go to the places Wine reports only when Wine's screen
        coordinates are X's (true on Xvfb without a window manager): a probe
        window at a known place must be where X sees it and take the click
        at the same point."""
        probe_out = os.path.join(self.work, "probe.out")
        with open(probe_out, "w") as out:
            probe = subprocess.Popen(["wine", self.driver, "probe-click", "123", "77", str(STEP_SECONDS * 1000)],
                                     stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        deadline = time.time() + STEP_SECONDS
        while "window" not in read_text(probe_out):
            if time.time() > deadline or probe.poll() is not None:
                raise Failure("the click probe did not show: %s" % read_text(probe_out))
            time.sleep(0.1)
        found = subprocess.run(["xdotool", "search", "--name", "^click probe$", "getwindowgeometry"],
                               capture_output=True, text=True).stdout
        subprocess.run(["xdotool", "mousemove", "150", "100", "click", "1"], check=True)
        probe.wait(timeout=STEP_SECONDS)
        lines = read_text(probe_out).split("\n")
        if "window 123 77 323 197" not in lines or "Position: 123,77" not in found or "click 150 100" not in lines:
            raise Failure("Wine's screen coordinates are not X's: %r, X says %r" % (lines, found))

    def save_evidence(self):
        subprocess.run(["import", "-window", "root", os.path.join(self.work, "failure.png")], check=False)
        if os.path.exists(self.dump):
            shutil.copy2(self.dump, os.path.join(self.work, "failure-layout.txt"))

    # --- the runs -------------------------------------------------------------

    def message_box(self):
        """The message box window (its handle in the dump) once it shows."""
        return self.wait_control("btnClose", DIALOG_CLASS)["window"]

    def close_box(self, box, button):
        self.click_control(button, DIALOG_CLASS, window=box)
        self.drive("wait-gone", box)
        self.gone.add(box)

    def request_counts(self):
        return {name: len(self.service(name, "/__requests")) for name in self.ports}

    def close_program(self):
        before = self.request_counts()
        self.click_control("btnClose", MAIN_CLASS)
        self.click_control("btnYes", DIALOG_CLASS, window=self.message_box())
        code = self.wait_exit()
        if code != 0:
            raise Failure("Snipvera.exe ended with code %d" % code)
        faults = startup_traffic.nothing_at_exit(before, self.request_counts())
        if faults:
            raise Failure("; ".join(faults))

    def check_startup_traffic(self):
        """What the stand-ins saw of the first start in the fresh prefix."""
        decrypt = stand_in_module("stat").decrypt
        seen = {name: self.service(name, "/__requests") for name in ("account", "stat", "toolbox", "update")}
        faults = startup_traffic.configuration(seen["account"])
        faults += startup_traffic.start_report(seen["stat"], decrypt)
        faults += startup_traffic.toolbox(seen["toolbox"])
        faults += startup_traffic.update(seen["update"])
        print("start-up traffic: " + "; ".join("%s %s" % (name, startup_traffic.paths(records))
                                                for name, records in seen.items()))
        if faults:
            raise Failure("start-up traffic: " + "; ".join(faults))

    def portrait_run(self):
        self.start_program()
        self.drive("wait", MAIN_CLASS, "-")
        self.click_control("btnHomePortrait", MAIN_CLASS)
        self.drive("open-file", wine_path(self.astronaut))
        self.wait_control("optTabEff", MAIN_CLASS, what="selected", seconds=90)
        self.click_control("btnDownload", MAIN_CLASS)
        self.drive("choose-folder", wine_path(self.output_parent))
        self.close_box(self.message_box(), "btnClose")
        self.close_program()

    def refusal_run(self):
        script = {"path": "/snipvera/cutout.py",
                  "replies": [{"body": '{"result": false, "image": ""}', "content_type": "application/json"}]}
        self.service("segmenting", "/__script", json.dumps(script).encode())
        self.start_program()
        self.drive("wait", MAIN_CLASS, "-")
        self.click_control("btnHomePortrait", MAIN_CLASS)
        self.drive("open-file", wine_path(self.astronaut))
        self.close_box(self.wait_control("errorLogo", DIALOG_CLASS, seconds=90)["window"], "btnYes")
        home = self.wait_control("btnHomePortrait", MAIN_CLASS)
        if not home["visible"]:
            raise Failure("the home page did not come back after the refusal")
        self.close_program()

    def closing_during_a_cutout_run(self):
        """The user closes the program while the service holds the cut-out's
        reply back far longer than any step may take, and starts it again at
        once. The first program ends at once, without waiting for the
        service; the second one's cut-out arrives and is saved whole."""
        stall = 4 * STEP_SECONDS
        script = {"path": "/snipvera/cutout.py",
                  "replies": [{"stall": stall, "body": '{"result": false, "image": ""}',
                               "content_type": "application/json"}]}
        self.service("segmenting", "/__script", json.dumps(script).encode())
        before = len(self.matting_requests())
        self.start_program()
        first = self.process
        window = self.drive("wait", MAIN_CLASS, "-")
        self.click_control("btnHomePortrait", MAIN_CLASS)
        self.drive("open-file", wine_path(self.astronaut))
        # The stand-in records a request once its body has arrived; it has
        # no event to wait for.
        deadline = time.time() + STEP_SECONDS
        while len(self.matting_requests()) == before:
            if time.time() > deadline:
                raise Failure("the cut-out request did not reach the stand-in")
            time.sleep(0.1)
        self.click_control("btnClose", MAIN_CLASS)
        self.click_control("btnYes", DIALOG_CLASS, window=self.message_box())
        self.drive("wait-gone", window)
        gone = time.time()

        self.start_program()
        self.drive("wait", MAIN_CLASS, "-")
        self.click_control("btnHomePortrait", MAIN_CLASS)
        self.drive("open-file", wine_path(self.astronaut))
        self.wait_control("optTabEff", MAIN_CLASS, what="selected", seconds=90)
        # Ended long before the request's own time limit (60 s) or the
        # service's reply could have ended it.
        limit = STEP_SECONDS / 3
        try:
            code = first.wait(timeout=max(0.0, gone + limit - time.time()))
        except subprocess.TimeoutExpired:
            first.kill()
            raise Failure("the first program still ran %d s after its window closed" % limit)
        if code != 0:
            raise Failure("the first program ended with code %d" % code)
        self.output_parent = os.path.join(self.work, "out-second")
        os.makedirs(self.output_parent)
        self.click_control("btnDownload", MAIN_CLASS)
        self.drive("choose-folder", wine_path(self.output_parent))
        self.close_box(self.message_box(), "btnClose")
        saved = cv2.imread(os.path.join(self.output_parent, OUTPUT_FOLDER_NAME, "astronaut.png"),
                           cv2.IMREAD_UNCHANGED)
        if saved is None or saved.shape != (512, 512, 4):
            raise Failure("the second program's cut-out was not saved whole: %s"
                          % (None if saved is None else saved.shape,))
        self.close_program()
        left = os.listdir(os.path.join(self.user_data, "data"))
        if left:
            raise Failure("the data folder still holds %s" % left)

    def matting_requests(self):
        return [r for r in self.service("segmenting", "/__requests") if r["target"].startswith("/snipvera/")]

    # --- checks ---------------------------------------------------------------

    def check_saved_picture(self):
        saved = os.path.join(self.output_parent, OUTPUT_FOLDER_NAME, "astronaut.png")
        if not os.path.exists(saved):
            found = [os.path.relpath(p, self.output_parent) for p in glob.glob(self.output_parent + "/**", recursive=True)]
            raise Failure("no %s; the output folder holds %s" % (saved, found))
        picture = cv2.imread(saved, cv2.IMREAD_UNCHANGED)
        if picture is None or picture.shape != (512, 512, 4) or picture.dtype != np.uint8:
            raise Failure("saved picture is %s, not 512 x 512 RGBA" % (None if picture is None else picture.shape,))
        replies = sorted(glob.glob(os.path.join(self.services, segmenting.REPLY_FOLDER, "*.png")))
        if len(replies) != 1:
            raise Failure("the stand-in saved %d replies, not 1" % len(replies))
        reply = cv2.imread(replies[0], cv2.IMREAD_UNCHANGED)
        alpha, reply_alpha = picture[:, :, 3].astype(int), reply[:, :, 3].astype(int)
        worst_alpha = int(np.max(np.abs(alpha - reply_alpha)))
        if worst_alpha > 1:
            raise Failure("saved alpha differs from the stand-in's reply by up to %d" % worst_alpha)
        opaque = alpha == 255
        worst_colour = int(np.max(np.abs(picture[:, :, :3][opaque].astype(int) - reply[:, :, :3][opaque].astype(int))))
        if worst_colour > 2:
            raise Failure("saved colours differ from the reply's by up to %d where opaque" % worst_colour)

        # Independently of the stand-in: the face the cascade finds in the
        # source is kept (alpha 128 and above counts as subject, as in the
        # benchmark: the box's lower corners hold background beside the
        # neck), and the picture has both subject and background.
        source = cv2.imread(self.astronaut, cv2.IMREAD_COLOR)
        face = segmenting.find_face(source)
        if face is None:
            raise Failure("no face found in the source")
        x, y, w, h = face
        kept = float(np.mean(alpha[y:y + h, x:x + w] >= 128))
        transparent, solid = float(np.mean(alpha == 0)), float(np.mean(alpha == 255))
        print("saved %s: face box %.1f %% subject, %.1f %% transparent, %.1f %% opaque"
              % (saved, kept * 100, transparent * 100, solid * 100))
        if kept < 0.95 or transparent < 0.15 or solid < 0.15:
            raise Failure("cut-out implausible: face box %.2f subject, %.2f transparent, %.2f opaque"
                          % (kept, transparent, solid))

    def check_matting_requests(self, expected):
        requests = self.matting_requests()
        if len(requests) != expected:
            raise Failure("the matting stand-in saw %d requests, not %d" % (len(requests), expected))
        for record in requests:
            body = base64.b64decode(record["body"])
            fields, form_errors = matting.parse_form(body)
            raw = base64.b64decode(record["raw"])
            errors = matting.check(types.SimpleNamespace(raw=raw), fields, form_errors)
            head_lines = raw.split(b"\r\n\r\n", 1)[0].split(b"\r\n")
            if head_lines.count(matting.HEADER_LINE) != 1:
                errors.append("the custom header line not exactly once: %r" % head_lines)
            if errors:
                raise Failure("matting request failed the stand-in's checks: %s" % "; ".join(errors))
            if (fields["cutobj"], fields["alphamatting"]) != ("0", "1"):
                raise Failure("matting request cutobj %r alphamatting %r" % (fields["cutobj"], fields["alphamatting"]))

    def check_clean_end(self):
        if os.path.exists(os.path.join(self.user_data, "Error.tmp")):
            raise Failure("the program left Error.tmp (a crash)")
        opened = os.path.join(os.environ["WINEPREFIX"], "opened-urls.txt")
        if os.path.exists(opened):
            raise Failure("the program opened web addresses: %s" % read_text(opened).strip())


def main():
    run = Run(sys.argv[1])
    started = time.time()
    try:
        run.prepare()
        run.check_screen_coordinates()
        run.portrait_run()
        run.check_startup_traffic()
        run.check_saved_picture()
        run.check_matting_requests(1)
        run.check_clean_end()
        print("portrait run passed after %.0f s" % (time.time() - started))
        run.refusal_run()
        run.check_matting_requests(2)
        run.check_clean_end()
        print("refusal run passed after %.0f s" % (time.time() - started))
        run.closing_during_a_cutout_run()
        run.check_matting_requests(4)
        run.check_clean_end()
        print("closing during a cut-out passed after %.0f s" % (time.time() - started))
    except (Failure, subprocess.SubprocessError, OSError) as failure:
        print("end-to-end test failed: %s" % failure, file=sys.stderr)
        run.save_evidence()
        if run.process is not None and run.process.poll() is None:
            run.process.kill()
        run.stop_services()
        for log in glob.glob(os.path.join(run.services, "*.log")):
            print("--- %s (last lines)" % log, file=sys.stderr)
            with open(log, errors="replace") as f:
                sys.stderr.write("".join(f.readlines()[-20:]))
        print("evidence in %s" % run.work, file=sys.stderr)
        return 1
    run.stop_services()
    return 0


if __name__ == "__main__":
    sys.exit(main())
