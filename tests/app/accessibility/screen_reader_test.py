"""What a blind user hears: Debian's screen reader, Orca, on the real window, driven by key
presses alone, its speech read from its debug output. Run by ./run, which gives it a session bus
and an X server of its own.

Usage: screen_reader_test.py HARNESS (the AccessibleWindow program). With ORVANTO_ORCA_LOG set,
Orca's whole debug output is kept in that file."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import tty
import unittest

import pyatspi

from atspi_support import TIMEOUT, application_environment, pump, start_bus

HARNESS = sys.argv.pop(1)

KEYSYMS = {"Tab": 0xff09, "Down": 0xff54, "space": 0x20, "where-am-I": 0xff8d}  # KP_Enter
# Orca as /usr/bin/orca starts it, but beside any Orca of the user's own: that script stops when
# it finds another, or with --replace stops the other.
ORCA = ("import runpy, sys\n"
        "launcher = runpy.run_path('/usr/bin/orca', run_name='orca_launcher')\n"
        "launcher['main'].__globals__['otherOrcas'] = lambda: []\n"
        "sys.exit(launcher['main']())\n")
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'\s*[\[{]")


class Speech:
    """Orca's speech as it comes. Orca writes its debug output through a buffer unless it
    writes to a terminal, so it writes to a pseudo-terminal that this reads all along (a
    terminal nobody reads would stop Orca once full)."""

    def __init__(self):
        self._said = []
        self._log = open(os.environ["ORVANTO_ORCA_LOG"], "wb") if "ORVANTO_ORCA_LOG" in os.environ \
            else None
        self._lock = threading.Lock()
        self._master, slave = os.openpty()
        tty.setraw(slave)
        self.path = os.ttyname(slave)
        self._slave = slave
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self._master, 65536)
            except OSError:
                return
            if not chunk:
                return
            pending += chunk
            if self._log:
                self._log.write(chunk)
                self._log.flush()
            *lines, pending = pending.split(b"\n")
            for line in lines:
                found = SPOKEN.search(line.decode("utf-8", "replace"))
                if found:
                    with self._lock:
                        self._said.append(found.group(1).strip())

    def mark(self):
        with self._lock:
            return len(self._said)

    def since(self, mark):
        with self._lock:
            return list(self._said[mark:])

    def wait_for(self, text, mark, timeout=TIMEOUT):
        """What was said from `mark` up to `text`, once `text` is said."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            said = self.since(mark)
            if text in said:
                return said[:said.index(text) + 1]
            pump(0.1)
        raise AssertionError(f"never said {text!r}; said {self.since(mark)!r}")

    def quiet(self, mark, seconds=2.0):
        """Everything said from `mark` once nothing more has come for a while."""
        count = -1
        while count != len(self.since(mark)):
            count = len(self.since(mark))
            pump(seconds)
        return self.since(mark)


class ScreenReaderJourney(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bus = start_bus()
        cls.work = tempfile.TemporaryDirectory()
        cls.speech = Speech()
        mark = cls.speech.mark()
        # French, as a French user's desktop runs it; speech goes to a speech server that
        # has no sound card to play to.
        cls.orca = subprocess.Popen(
            ["/usr/bin/python3", "-c", ORCA, "-u", os.path.join(cls.work.name, "orca"),
             "--debug-file", cls.speech.path],
            env=dict(os.environ, LANGUAGE="fr", LANG="C.UTF-8", LC_ALL="C.UTF-8"),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.speech.wait_for("Lecteur d’écran activé.", mark, timeout=60)
        cls.window = None

    @classmethod
    def tearDownClass(cls):
        cls.close_window()
        # Orca may take its time to stop on a fresh account; what it said is all in already.
        cls.orca.terminate()
        try:
            cls.orca.wait(timeout=5)
        except subprocess.TimeoutExpired:
            cls.orca.kill()
            cls.orca.wait()
        cls.bus.terminate()
        cls.bus.wait()
        cls.work.cleanup()

    @classmethod
    def open_window(cls):
        mark = cls.speech.mark()
        cls.window = subprocess.Popen([HARNESS, os.path.join(cls.work.name, "settings")],
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      env=application_environment(), text=True)
        assert cls.window.stdout.readline().startswith("folder ")
        return cls.speech.wait_for("Lien de la vidéo ou de l’audio texte.", mark, timeout=60)

    @classmethod
    def close_window(cls):
        if cls.window:
            cls.window.stdout.close()
            cls.window.stdin.close()
            cls.window.wait(timeout=TIMEOUT)
            cls.window = None

    def send(self, command):
        self.window.stdin.write(command + "\n")
        self.window.stdin.flush()

    def press(self, key, then):
        """Presses `key`, waits until `then` is said and returns the mark from before the key."""
        mark = self.speech.mark()
        pyatspi.Registry.generateKeyboardEvent(KEYSYMS[key], None, pyatspi.KEY_SYM)
        self.speech.wait_for(then, mark)
        return mark

    def test_1_format_menu_says_its_choice(self):
        said = self.open_window()
        # The link field's example is said while it is empty only.
        self.assertEqual(said[-1], "Lien de la vidéo ou de l’audio texte.")
        self.press("Tab", "Coller bouton.")
        mark = self.press("Tab", "Format liste déroulante.")
        self.assertEqual(self.speech.quiet(mark),
                         ["tabulation", "Format liste déroulante.",
                          "Vidéo MP4 · meilleure qualité."])
        for choice in ("Vidéo MP4 · 1080p maximum", "Vidéo MP4 · 720p maximum",
                       "Audio MP3 · meilleure qualité"):
            self.assertEqual(self.speech.quiet(self.press("Down", choice)), [choice])
        mark = self.press("where-am-I", "Format liste déroulante.")
        self.assertIn("Audio MP3 · meilleure qualité.", self.speech.quiet(mark))

    def test_1b_extract_bounds_are_said(self):
        self.press("Tab", "Seulement un extrait… réduit bouton.")
        said = self.speech.quiet(self.press("space", "Début texte."))
        self.assertIn("Vide : depuis le début. Sous la forme h:mm:ss, m:ss ou en secondes.", said)

    def test_2_outcomes_are_said_wherever_the_focus_is(self):
        # The downloads start from the harness, the focus left where the keys put it.
        mark = self.speech.mark()
        self.send("start /wait")
        self.speech.wait_for("notification Ouverture du lien…", mark)
        mark = self.speech.mark()
        self.send("cancel")
        self.speech.wait_for("notification Téléchargement annulé.", mark)

        mark = self.speech.mark()
        self.send("start /fail")
        self.speech.wait_for("notification Ce lien n’a pas pu être téléchargé.", mark)
        said = self.speech.quiet(mark)
        at = said.index("notification Ce lien n’a pas pu être téléchargé.")
        self.assertEqual(said[at + 1], "La page ou le fichier est introuvable. Vérifie le lien.")
        self.assertEqual(said.count(said[at]), 1, said)
        # Then the link is back in the field, focused and selected, to be mended.
        self.assertIn("https://fake.test/fail sélectionné.", said)
        self.assertNotIn("https://…", " ".join(said))

        mark = self.speech.mark()
        self.send("start /success")
        self.speech.wait_for("notification C’est téléchargé !", mark)
        said = self.speech.quiet(mark)
        self.assertEqual(said.count("notification C’est téléchargé !"), 1, said)
        self.assertIn("Ouvrir le dossier bouton.", said)

    def test_3_log_and_maker_link_read_as_words(self):
        # After a success the focus is on "Ouvrir le dossier"; next comes the details header.
        self.press("Tab", "Détails du téléchargement réduit bouton.")
        self.speech.quiet(self.press("space", "espace"))
        self.press("Tab", "Copier le journal bouton.")
        said = self.speech.quiet(self.press("Tab", "Journal du téléchargement lecture seule texte."))
        # Its first line is said, not an empty one.
        self.assertEqual(said[-1], "[generic] Extracting URL: https://fake.test/success.")
        said = self.speech.quiet(self.press("Tab", "Kestrine bouton."))
        self.assertNotIn("↗", " ".join(said))
        self.assertIn("Ouvre la page d’Orvanto sur le site de Kestrine.", said)

    def test_4_engine_update_outcome_is_said(self):
        mark = self.speech.mark()
        self.send("update")
        self.speech.wait_for("Vérifier et mettre à jour bouton.", mark)
        mark = self.press("space", "espace")
        said = self.speech.quiet(mark)
        outcome = [text for text in said if text.startswith("notification Le serveur des versions")]
        self.assertEqual(len(outcome), 1, said)

    def test_5_choice_is_said_after_a_restart(self):
        self.close_window()
        self.open_window()
        self.press("Tab", "Coller bouton.")
        mark = self.speech.mark()
        self.press("Tab", "Format liste déroulante.")
        self.assertIn("Audio MP3 · meilleure qualité.", self.speech.quiet(mark))

    @unittest.skipUnless(shutil.which("aria2c"), "aria2c is not installed: no accelerated choice")
    def test_6_accelerated_download_says_what_it_does(self):
        mark = self.speech.mark()
        self.send("preferences")
        self.speech.wait_for("Session du navigateur liste déroulante.", mark)
        choice = "Téléchargement accéléré case à cocher non cochée."
        for _ in range(8):
            said = self.speech.quiet(self.press("Tab", "tabulation"))
            if choice in said:
                break
        self.assertIn(choice, said)
        what = said[said.index(choice) + 1]
        self.assertTrue(what.startswith("Le moteur confie les fichiers d’un seul tenant à aria2c"),
                        said)
        # Ticked with the space bar, it says so.
        self.assertIn("cochée", self.speech.quiet(self.press("space", "espace")))

if __name__ == "__main__":
    unittest.main(verbosity=2)
