"""What the bus tests share: waiting on the AT-SPI bus, walking a tree, and starting the bus and
an application on it as a screen reader meets them."""

import os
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
    for child in node:
        if child is not None:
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
