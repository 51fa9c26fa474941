"""What the bus tests share: waiting on the AT-SPI bus, walking a tree, and starting the bus and
an application on it as a screen reader meets them."""

import os
import shutil
import subprocess
import time

from gi.repository import GLib

TIMEOUT = 30


def pump(seconds=0.05):
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.01)


def wait_for(find, what, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = find()
        if found:
            return found
        pump()
    raise AssertionError("never came: " + what)


def walk(node):
    yield node
    try:
        children = [child for child in node if child is not None]
    except GLib.GError:
        return  # gone while it was read
    for child in children:
        yield from walk(child)


def states(node):
    return set(node.getState().getStates())


def start_bus():
    """The accessibility bus, up and answering; terminate() it at the end."""
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    wait_for(lambda: subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
         "org.a11y.Bus.GetAddress"], capture_output=True).returncode == 0,
        "the accessibility bus")
    return bus


def application_environment():
    """A Qt application on the X server, telling the bus all it shows."""
    environment = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       QT_ACCESSIBILITY="1", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    environment.pop("QT_QPA_PLATFORM_PLUGIN_PATH", None)
    return environment


def find(root, role, name=None):
    """The first node of `role` named `name` (None: any); a node that goes while it is read
    (a dialog closing) is passed over."""
    for node in walk(root):
        try:
            if role in (None, node.getRole()) and name in (None, node.name):
                return node
        except GLib.GError:
            continue
    return None


def press(node, name="Press"):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index(name))


def install_tree(prefix, orvanto, runner, engines):
    """Orvanto in an install tree of its own; `engines` maps each engine's name to the program
    that stands for it. Returns the installed program."""
    folder = os.path.join(prefix, "libexec/orvanto/engines")
    os.makedirs(folder)
    os.makedirs(os.path.join(prefix, "bin"))
    shutil.copy(orvanto, os.path.join(prefix, "bin/orvanto"))
    shutil.copy(runner, os.path.join(prefix, "libexec/orvanto/engine-runner"))
    for name, program in engines.items():
        os.symlink(os.path.realpath(program), os.path.join(folder, name))
    return os.path.join(prefix, "bin/orvanto")


def launch(program, *arguments):
    """The program started on the bus; returns its process and its application node."""
    process = subprocess.Popen([program, *arguments], env=application_environment())
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    def ours():
        apps = [a for a in desktop if a is not None]
        return next((a for a in apps if a.get_process_id() == process.pid), None)
    return process, wait_for(ours, "orvanto on the bus")
