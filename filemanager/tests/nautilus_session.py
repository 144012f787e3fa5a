#!/usr/bin/python3
"""Drives a running Nautilus through AT-SPI the way a person does with the mouse: right-clicks a
file in the open folder and chooses one of Tarnvell's menu items. With --screenshots it first opens
the file's Properties at their Checksums section, and keeps a picture of that and one of the context
menu (the README's).

    nautilus_session.py FOLDER FILE_NAME MENU_ITEM [--screenshots DIR]

FOLDER is the folder Nautilus shows (its window is named after it), FILE_NAME a file in it.

Needs the session's accessibility bus, pyatspi (python3-pyatspi) and xdotool; the pictures need
GDK 3 through python3-gi. Without a window manager every window sits at the screen's top left, so
the extents AT-SPI gives for the folder view are screen coordinates; those it gives inside a
popover menu are not, which is why the menu item is activated through its action instead.
Ends with status 1 and a sentence on standard error when something does not appear in time.
"""
import argparse
import subprocess
import sys
import time

import pyatspi


def fail(message):
    print(f"nautilus_session: {message}", file=sys.stderr)
    sys.exit(1)


def nautilus():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == "org.gnome.Nautilus":
            return app
    return None


def find(node, matches, depth=0):
    """The first node under `node`, depth first, that `matches`; None when there is none."""
    if node is None or depth > 40:
        return None
    try:
        if matches(node):
            return node
        for index in range(node.childCount):
            found = find(node.getChildAtIndex(index), matches, depth + 1)
            if found is not None:
                return found
    except Exception:
        # A node that went away while being read (a closing popover) has nothing to give.
        pass
    return None


def wait_for(what, matches, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find(nautilus(), matches)
        if found is not None:
            return found
        time.sleep(0.25)
    fail(f"{what} did not appear within {seconds} seconds")


def named(role, name):
    return lambda node: node.getRoleName() == role and node.name == name


def click(node, button):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    # High in the item, so that a menu opening downwards from there stays on the window.
    x = extents.x + extents.width // 2
    y = extents.y + extents.height // 4
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)], check=True)


def choose(file_name, label):
    click(wait_for(f"the file {file_name}", named("table cell", file_name)), 3)
    item = wait_for(f"the menu item {label}", named("menu item", label), 10)
    return item


def screenshot(path, frame_name):
    import gi

    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk

    frame = wait_for(f"the window {frame_name}", named("frame", frame_name), 10)
    extents = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    # Let the last frame of an animation (a menu opening, a page sliding in) settle first.
    time.sleep(1.5)
    root = Gdk.get_default_root_window()
    picture = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
    width = min(extents.x + extents.width, picture.get_width()) - max(extents.x, 0)
    height = min(extents.y + extents.height, picture.get_height()) - max(extents.y, 0)
    picture.new_subpixbuf(max(extents.x, 0), max(extents.y, 0), width, height).savev(
        path, "png", [], []
    )


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("file_name")
    parser.add_argument("menu_item")
    parser.add_argument("--screenshots")
    args = parser.parse_args()

    if args.screenshots:
        choose(args.file_name, "Properties").queryAction().doAction(0)
        click(wait_for("the Checksums row", named("list item", "Checksums")), 1)
        wait_for("the published digest's verdict", named("label", "Published digest"))
        screenshot(f"{args.screenshots}/nautilus-properties-checksums.png", "Properties")
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        time.sleep(1)
        item = choose(args.file_name, args.menu_item)
        folder_name = args.folder.rstrip("/").rsplit("/", 1)[-1]
        screenshot(f"{args.screenshots}/nautilus-context-menu.png", folder_name)
    else:
        item = choose(args.file_name, args.menu_item)
    item.queryAction().doAction(0)


if __name__ == "__main__":
    main()
