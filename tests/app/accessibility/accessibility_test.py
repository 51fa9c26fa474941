"""What a screen reader gets from the real window: names, roles, states and announcements, read
through the AT-SPI bus. Run by ./run, which gives it a session bus and an X server of its own.

Usage: accessibility_test.py HARNESS (the AccessibleWindow program)."""

import os
import subprocess
import sys
import unittest

import pyatspi

from atspi_support import (TIMEOUT, application_environment, pump, start_bus, states, wait_for,
                           walk)

HARNESS = sys.argv.pop(1)
APP_NAME = os.path.basename(HARNESS)


class ScreenReaderView(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The listener first, on a bus that is up, so that the window knows from its start
        # that someone listens.
        cls.bus = start_bus()
        cls.announced = []
        pyatspi.Registry.registerEventListener(cls.heard, "object:state-changed:showing")
        cls.window = subprocess.Popen([HARNESS], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      env=application_environment(), text=True)
        line = cls.window.stdout.readline()
        assert line.startswith("folder "), line
        cls.folder = line[len("folder "):].rstrip("\n")
        cls.app = wait_for(cls.find_app, "the application on the bus")

    @classmethod
    def tearDownClass(cls):
        cls.window.stdin.close()
        cls.window.wait(timeout=TIMEOUT)
        cls.bus.terminate()
        cls.bus.wait()

    # The name is read as the event is handled, so a quick run of statuses may be heard under
    # its last name: what counts is that the end is heard.
    @classmethod
    def heard(cls, event):
        if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
            cls.announced.append(event.source.name)

    @classmethod
    def find_app(cls):
        desktop = pyatspi.Registry.getDesktop(0)
        return next((app for app in desktop if app is not None and app.name == APP_NAME), None)

    def send(self, command):
        self.window.stdin.write(command + "\n")
        self.window.stdin.flush()

    def find(self, role, name=None, root=None):
        for node in walk(root or self.app):
            if node.getRole() == role and (name is None or node.name == name):
                return node
        return None

    def labelled(self, label, root):
        """The control that the label `label` names (a combo box reads out its choice as its
        name; the screen reader takes its label from this relation)."""
        node = self.find(pyatspi.ROLE_LABEL, label, root)
        if node is None:
            return None
        for relation in node.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR:
                return relation.getTarget(0)
        return None

    def find_soon(self, role, name=None):
        return wait_for(lambda: self.find(role, name), f"{role} {name!r}")

    def test_1_start(self):
        # No title is set, yet the window has the application's name.
        self.find_soon(pyatspi.ROLE_FRAME, APP_NAME)
        field = self.find_soon(pyatspi.ROLE_TEXT, "Lien de la vidéo ou de l’audio")
        wait_for(lambda: pyatspi.STATE_FOCUSED in states(field), "the focus on the link field")

        menu = self.find_soon(pyatspi.ROLE_COMBO_BOX)
        self.assertEqual(menu.name, "Format")
        self.assertIn(pyatspi.STATE_EXPANDABLE, states(menu))

        # The folder line reads as text: the whole path, however the window shortens it.
        self.find_soon(pyatspi.ROLE_LABEL, self.folder)

        # Each step's heading is read before its controls.
        order = [node.name for node in walk(self.app)]
        for heading, control in (("Colle ton lien", "Lien de la vidéo ou de l’audio"),
                                 ("Choisis ton format", "Format"),
                                 ("Enregistre où tu veux", self.folder)):
            self.assertLess(order.index(heading), order.index(control), order)

    def test_1b_extract_bounds_are_named_and_described(self):
        toggle = self.find_soon(pyatspi.ROLE_PUSH_BUTTON, "Seulement un extrait…")
        self.assertTrue({pyatspi.STATE_EXPANDABLE, pyatspi.STATE_COLLAPSED} <= states(toggle))
        action = toggle.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Press"))
        wait_for(lambda: pyatspi.STATE_EXPANDED in states(toggle), "the bounds folded out")
        for name, description in (
                ("Début de l’extrait",
                 "Vide : depuis le début. Sous la forme h:mm:ss, m:ss ou en secondes."),
                ("Fin de l’extrait",
                 "Vide : jusqu’à la fin. Sous la forme h:mm:ss, m:ss ou en secondes.")):
            field = self.find_soon(pyatspi.ROLE_TEXT, name)
            wait_for(lambda: pyatspi.STATE_SHOWING in states(field), f"{name} shown")
            self.assertEqual(field.description, description)
        action.doAction(names.index("Press"))
        wait_for(lambda: pyatspi.STATE_COLLAPSED in states(toggle), "the bounds folded away")

    def test_2_success_is_announced_with_its_title(self):
        self.send("start /success")
        wait_for(lambda: "C’est téléchargé !" in self.announced, "the success announced")
        self.find_soon(pyatspi.ROLE_LABEL, "Clip d’été")
        bar = self.find_soon(pyatspi.ROLE_PROGRESS_BAR, "Progression du téléchargement")
        value = bar.queryValue()
        self.assertEqual(value.currentValue, value.maximumValue)

    def test_3_details_header_expands(self):
        header = self.find_soon(pyatspi.ROLE_PUSH_BUTTON, "Détails du téléchargement")
        self.assertTrue({pyatspi.STATE_EXPANDABLE, pyatspi.STATE_COLLAPSED} <= states(header))
        self.assertNotIn(pyatspi.STATE_CHECKED, states(header))
        action = header.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Press"))
        wait_for(lambda: pyatspi.STATE_EXPANDED in states(header), "the details open")
        self.assertNotIn(pyatspi.STATE_COLLAPSED, states(header))

    def test_4_failure_is_announced(self):
        self.send("start /fail")
        wait_for(lambda: "Ce lien n’a pas pu être téléchargé." in self.announced,
                 "the failure announced")

    def test_5_about_reads_each_tool_before_its_version(self):
        self.send("about")
        dialog = self.find_soon(pyatspi.ROLE_DIALOG, "À propos d’Orvanto")

        def labels():
            names = [node.name for node in walk(dialog) if node.getRole() == pyatspi.ROLE_LABEL]
            return None if "recherche…" in names else names
        names = wait_for(labels, "the versions read")
        tools = ["yt-dlp", "ffmpeg", "ffprobe", "deno"]
        first = names.index(tools[0])
        # Each tool, then its version, right after the maker's line.
        self.assertEqual(names[first - 1], "par Kestrine", names)
        self.assertEqual(names[first:first + 8:2], tools, names)
        self.find_soon(pyatspi.ROLE_PUSH_BUTTON, "Fermer")

    def test_6_preferences_say_what_each_choice_does(self):
        self.send("preferences")
        dialog = self.find_soon(pyatspi.ROLE_DIALOG, "Préférences")
        session = wait_for(lambda: self.labelled("Session du navigateur", dialog),
                           "the session choice")
        self.assertEqual(session.getRole(), pyatspi.ROLE_COMBO_BOX)
        self.assertEqual(session.name, "Aucune")
        self.assertIn("ton compte", session.description)
        tags = self.find(pyatspi.ROLE_CHECK_BOX, "Intégrer titre, artiste et vignette", dialog)
        self.assertIsNotNone(tags)
        self.assertIn("chapitres", tags.description)
        self.assertEqual(self.labelled("Sous-titres", dialog).getRole(), pyatspi.ROLE_COMBO_BOX)
        self.assertIsNotNone(self.find(pyatspi.ROLE_CHECK_BOX,
                                       "Vérifier les mises à jour du moteur chaque semaine",
                                       dialog))

    def test_7_engine_update_outcome_is_announced(self):
        self.send("update")
        dialog = self.find_soon(pyatspi.ROLE_DIALOG, "Mettre à jour le moteur")
        button = wait_for(lambda: self.find(pyatspi.ROLE_PUSH_BUTTON, "Vérifier et mettre à jour",
                                            dialog), "the update button")
        self.assertEqual(self.labelled("Canal", dialog).getRole(), pyatspi.ROLE_COMBO_BOX)
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        action.doAction(names.index("Press"))
        wait_for(lambda: any(text.startswith("Le serveur des versions du moteur est injoignable")
                             for text in self.announced), "the outcome announced")

    def test_8_dialog_buttons_carry_no_stock_icon(self):
        # This X server's desktop theme gives dialog buttons icons, dark ones.
        self.send("closeIcons")
        self.assertEqual(self.window.stdout.readline().strip(), "closeIcons 0 of 3")


if __name__ == "__main__":
    unittest.main(verbosity=2)
