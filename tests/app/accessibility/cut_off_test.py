"""A download cut off by a kill of the real orvanto program, resumed at the next launch with
the real engine on a throttled loopback server: the offer is there, "Reprendre" finishes the same
file, and the second run downloads only what the first left. Read through the AT-SPI bus. Run by
./run, which gives it a session bus and an X server of its own.

Usage: cut_off_test.py ORVANTO ENGINE_RUNNER MEDIA_SERVER, with ORVANTO_TEST_YTDLP and
ORVANTO_TEST_DENO naming the engines."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import pyatspi

from atspi_support import TIMEOUT, find, install_tree, launch, press, start_bus, wait_for

ORVANTO, RUNNER, MEDIA_SERVER = sys.argv[1:4]
del sys.argv[1:4]
YTDLP = os.environ.get("ORVANTO_TEST_YTDLP", "")
DENO = os.environ.get("ORVANTO_TEST_DENO", "") or shutil.which("deno") or ""
SIZE = 2 * 1024 * 1024  # 8 s at the server's throttled pace


@unittest.skipUnless(os.access(YTDLP, os.X_OK) and os.access(DENO, os.X_OK),
                     "no real engine: set ORVANTO_TEST_YTDLP and ORVANTO_TEST_DENO")
class CutOff(unittest.TestCase):
    def setUp(self):
        self.bus = start_bus()
        self.work = tempfile.TemporaryDirectory()
        media = os.path.join(self.work.name, "media")
        os.mkdir(media)
        with open(os.path.join(media, "long.mp4"), "wb") as source:
            source.write(os.urandom(SIZE))
        self.server = subprocess.Popen(["python3", MEDIA_SERVER, media], stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       text=True)
        self.port = self.server.stdout.readline().split()[1]
        self.program = install_tree(os.path.join(self.work.name, "prefix"), ORVANTO, RUNNER,
                                    {"yt-dlp": YTDLP, "ffmpeg": shutil.which("ffmpeg"),
                                     "ffprobe": shutil.which("ffprobe"), "deno": DENO})

    def tearDown(self):
        self.server.stdin.close()
        self.server.wait(timeout=TIMEOUT)
        self.bus.terminate()
        self.bus.wait()
        self.work.cleanup()

    def engines_running(self):
        engines = os.path.join(self.work.name, "prefix")
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                    if engines.encode() in cmdline.read():
                        return True
            except OSError:
                continue
        return False

    def test_killed_mid_download_then_resumed(self):
        home = os.environ["HOME"]  # a new user's downloads go there
        link = f"http://127.0.0.1:{self.port}/slow/long.mp4"
        process, app = launch(self.program, link)
        press(wait_for(lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "Télécharger"), "the start"))
        part = os.path.join(home, "long [long].mp4.part")
        wait_for(lambda: os.path.exists(part) and os.path.getsize(part) > SIZE // 8,
                 "an eighth downloaded")
        process.kill()
        process.wait(timeout=TIMEOUT)
        # The launcher stops the engine once Orvanto is gone.
        wait_for(lambda: not self.engines_running(), "the engine stopped")
        partial = os.path.getsize(part)
        self.assertLess(partial, SIZE)

        process, app = launch(self.program)
        wait_for(lambda: find(app, None, "Le téléchargement de « long » a été interrompu."),
                 "the offer to resume")
        press(find(app, pyatspi.ROLE_PUSH_BUTTON, "Reprendre"))
        wait_for(lambda: find(app, None, "C’est téléchargé !"), "the resumed download's end",
                 timeout=90)
        press(find(app, pyatspi.ROLE_PUSH_BUTTON, "Détails du téléchargement"))
        log = wait_for(lambda: find(app, None, "Journal du téléchargement"), "the log").queryText()
        text = log.getText(0, -1)
        resumed = re.search(r"Resuming download at byte (\d+)", text)
        self.assertIsNotNone(resumed, text)
        self.assertGreater(int(resumed.group(1)), 0)
        self.assertEqual(os.path.getsize(os.path.join(home, "long [long].mp4")), SIZE)
        self.assertFalse(os.path.exists(part))
        process.terminate()
        self.assertEqual(process.wait(timeout=TIMEOUT), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
