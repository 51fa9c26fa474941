"""A new user's first two launches of the real orvanto program: the first chooses MP3 and a
folder, downloads and quits; the second shows MP3 and that folder. Then a download cut off by a
kill of the program waits at the next launch. Read through the AT-SPI bus, as a screen reader
reads the window. Run by ./run, which gives it a session bus and an X server of
its own.

Usage: first_day_test.py ORVANTO ENGINE_RUNNER FAKE_ENGINE"""

import os
import signal
import subprocess
import sys
import tempfile
import unittest

import pyatspi

from atspi_support import (TIMEOUT, find, install_tree, launch, press, start_bus, states,
                           wait_for, walk)

ORVANTO, RUNNER, FAKE_ENGINE = sys.argv[1:4]
del sys.argv[1:4]
MP3 = "Audio MP3 · meilleure qualité"


def click(node):
    x, y, width, height = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(x + width // 2, y + height // 2, "b1c")


def stub(folder):
    """A program that does nothing, for the components the fake engine never calls."""
    path = os.path.join(folder, "stub")
    with open(path, "w") as script:
        script.write("#!/bin/sh\nexit 0\n")
    os.chmod(path, 0o755)
    return path


class FirstDay(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bus = start_bus()
        cls.work = tempfile.TemporaryDirectory()
        nothing = stub(cls.work.name)
        cls.program = install_tree(os.path.join(cls.work.name, "prefix"), ORVANTO, RUNNER,
                                   {"yt-dlp": FAKE_ENGINE, "ffmpeg": nothing, "ffprobe": nothing,
                                    "deno": nothing})

    @classmethod
    def tearDownClass(cls):
        cls.bus.terminate()
        cls.bus.wait()
        cls.work.cleanup()

    def launch(self, *arguments):
        return launch(self.program, *arguments)

    def quit(self, process):
        # The quit that the desktop asks for at log-out.
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=TIMEOUT), 0)

    def format_menu(self, app):
        return wait_for(lambda: find(app, pyatspi.ROLE_COMBO_BOX, "Format"), "the format menu")

    def choose_mp3(self, app):
        """With the mouse: the menu opened, then its MP3 line."""
        menu = self.format_menu(app)
        click(menu)
        item = find(menu, pyatspi.ROLE_LIST_ITEM, MP3)
        wait_for(lambda: item.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width > 0,
                 "the menu open")
        click(item)

    def shown_format(self, app):
        """The choice the menu shows as it opens (left open)."""
        menu = self.format_menu(app)
        press(menu, "ShowMenu")
        chosen = wait_for(lambda: [item for item in walk(menu)
                                   if item.getRole() == pyatspi.ROLE_LIST_ITEM
                                   and pyatspi.STATE_SELECTED in item.getState().getStates()],
                          "a chosen format")
        return [item.name for item in chosen]

    def choose_folder(self, app, folder):
        press(find(app, pyatspi.ROLE_PUSH_BUTTON, "Choisir…"))
        chooser = wait_for(lambda: find(app, pyatspi.ROLE_DIALOG)
                           or find(app, pyatspi.ROLE_FILE_CHOOSER), "the folder chooser")
        field = wait_for(lambda: next((node for node in walk(chooser)
                                       if node.getRole() == pyatspi.ROLE_TEXT
                                       and "EditableText" in node.get_interfaces()), None),
                         "the chooser's folder field")
        field.queryEditableText().setTextContents(folder)
        press(wait_for(lambda: find(chooser, pyatspi.ROLE_PUSH_BUTTON, "Choisir ce dossier"),
                       "the chooser's button"))

    def download(self, app):
        start = find(app, pyatspi.ROLE_PUSH_BUTTON, "Télécharger")
        wait_for(lambda: pyatspi.STATE_ENABLED in start.getState().getStates(), "a link to start")
        press(start)
        wait_for(lambda: find(app, None, "C’est téléchargé !"), "the download's end")

    def test_choices_of_the_first_launch_are_there_at_the_second(self):
        home = os.environ["HOME"]
        self.assertEqual(os.listdir(home), [], "the account is not new")
        folder = os.path.join(self.work.name, "Mes vidéos")
        os.mkdir(folder)

        # The link as the desktop hands it over (orvanto %u).
        process, app = self.launch("https://fake.test/success")
        self.choose_mp3(app)
        self.choose_folder(app, folder)
        wait_for(lambda: find(app, pyatspi.ROLE_LABEL, folder), "the chosen folder shown")
        self.download(app)
        self.quit(process)

        process, app = self.launch()
        wait_for(lambda: find(app, pyatspi.ROLE_LABEL, folder), "the folder of the first launch")
        self.assertEqual(self.shown_format(app), [MP3])
        self.quit(process)

    def cancel_button(self, app):
        """"Annuler", while a run shows it."""
        button = find(app, pyatspi.ROLE_PUSH_BUTTON, "Annuler")
        return button if button and pyatspi.STATE_SHOWING in states(button) else None

    def test_then_a_download_cut_off_by_a_kill_waits_for_the_next_launch(self):
        link = "https://fake.test/wait"
        process, app = self.launch(link)
        press(wait_for(lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "Télécharger"), "the start"))
        wait_for(lambda: self.cancel_button(app), "the run")
        # On disk before the kill: the settings are written from a thread soon after the start.
        config = os.path.join(os.environ["HOME"], ".config")
        def remembered():
            for folder, _, names in os.walk(config):
                for name in names:
                    with open(os.path.join(folder, name), encoding="utf-8") as settings:
                        if link in settings.read():
                            return True
            return False
        wait_for(remembered, "the run remembered")
        process.kill()
        process.wait(timeout=TIMEOUT)

        process, app = self.launch()
        sentence = f"Le téléchargement de « {link} » a été interrompu."
        wait_for(lambda: find(app, None, sentence), "the offer to resume")
        self.assertIsNotNone(find(app, pyatspi.ROLE_PUSH_BUTTON, "Oublier"))
        self.assertIsNone(self.cancel_button(app), "it started by itself")
        press(find(app, pyatspi.ROLE_PUSH_BUTTON, "Reprendre"))
        cancel = wait_for(lambda: self.cancel_button(app), "the resumed run")
        press(cancel)
        wait_for(lambda: find(app, None, "Téléchargement annulé."), "the cancel")
        self.quit(process)

        # A cancel lets it go.
        process, app = self.launch()
        self.format_menu(app)
        self.assertIsNone(find(app, None, sentence))
        self.quit(process)


if __name__ == "__main__":
    unittest.main(verbosity=2)
