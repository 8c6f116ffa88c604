#!/usr/bin/python3
"""Reads and drives a StatusNotifierItem and its menu on the session bus, as a panel does.

usage: sni.py SERVICE COMMAND [ARGS]
  props               Id, Title, Status, ToolTip's title, and a digest of IconPixmap, one `name=value` a line
  menu                each entry of the menu: its label (mnemonic marked by `_`), `-` for a separator
  click LABEL         sends `clicked` to the entry of that label
  activate            the panel's primary action
  token TOKEN         hands the item an activation token first (ProvideXdgActivationToken)
"""
import hashlib
import sys

import dbus

ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
PROPS = "org.freedesktop.DBus.Properties"


def main(service, command, *args):
    bus = dbus.SessionBus()
    item = bus.get_object(service, "/StatusNotifierItem")
    props = dbus.Interface(item, PROPS)
    if command == "props":
        for name in ("Id", "Title", "Status", "Category"):
            print(f"{name}={props.Get(ITEM, name)}")
        tip = props.Get(ITEM, "ToolTip")
        print(f"ToolTip={tip[2]}")
        digest = hashlib.md5()
        for width, height, data in props.Get(ITEM, "IconPixmap"):
            digest.update(f"{width}x{height}".encode())
            digest.update(bytes(data))
        print(f"IconPixmap={digest.hexdigest()}")
        return 0
    if command in ("menu", "click"):
        path = props.Get(ITEM, "Menu")
        menu = dbus.Interface(bus.get_object(service, path), MENU)
        _, layout = menu.GetLayout(0, -1, [])
        entries = []
        for child in layout[2]:
            number, properties = int(child[0]), child[1]
            if properties.get("type") == "separator":
                entries.append((number, "-"))
            elif properties.get("visible", True):
                entries.append((number, str(properties.get("label", ""))))
        if command == "menu":
            for _, label in entries:
                print(label)
            return 0
        for number, label in entries:
            if label == args[0]:
                menu.Event(number, "clicked", dbus.String("", variant_level=1), dbus.UInt32(0))
                return 0
        print(f"no entry {args[0]!r}", file=sys.stderr)
        return 1
    if command == "activate":
        dbus.Interface(item, ITEM).Activate(0, 0)
        return 0
    if command == "token":
        dbus.Interface(item, ITEM).ProvideXdgActivationToken(args[0])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
