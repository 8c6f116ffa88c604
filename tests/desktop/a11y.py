#!/usr/bin/python3
"""The program's box that asks about time away, read and answered through the toolkit's accessibility
interface (AT-SPI), for the desktop tests of time away.

  a11y.py serve ADDRESS
      the desktop's accessibility bus service (org.a11y.Bus at /org/a11y/bus) on the session bus of
      DBUS_SESSION_BUS_ADDRESS: it names ADDRESS as the bus where the toolkit offers its widgets and
      tells that accessibility is on (org.a11y.Status); runs until ended
  a11y.py away ADDRESS
      the box on the accessibility bus ADDRESS: a showing window named Orvanta with a label that begins
      "You were away". A line "text TAB the label", then for each of its push buttons, in the toolkit's
      order, "button TAB name TAB x TAB y TAB focused" (x y the button's middle on the screen, focused 1
      or 0). Backslashes, tabs and line breaks in names are written \\\\, \\t and \\n.
  a11y.py press ADDRESS NAME
      presses (AT-SPI's action) the push button NAME of that box
  a11y.py tree ADDRESS WINDOW
      the showing top-level window named WINDOW on the accessibility bus ADDRESS and every showing object
      below it, in the toolkit's order, one line each: "role TAB name TAB labels TAB x TAB y TAB width TAB
      height TAB focusable TAB actions", with labels the names of the objects that label it (joined by |),
      x y the top left corner on the screen, focusable 1 or 0, and actions the names of its actions
      (joined by |). Names are escaped as for away.

Exit status: 0 done, 1 no such box (or, for press, no such button in it), 2 an error on the bus.
"""

import sys
import traceback

import dbus

ROOT = '/org/a11y/atspi/accessible/root'
ACCESSIBLE = 'org.a11y.atspi.Accessible'
COMPONENT = 'org.a11y.atspi.Component'
ACTION = 'org.a11y.atspi.Action'
# AT-SPI's states, as bits of the two 32-bit words of GetState.
FOCUSABLE = 11
FOCUSED = 12
SHOWING = 25
SCREEN = 0  # GetExtents's coordinates: the screen's
LABELLED_BY = 2  # AT-SPI's relation: the targets label the object
QUESTION = 'You were away'
NO_BOX = 1


class Node:
    """An accessible object of a program on the accessibility bus."""

    def __init__(self, bus, owner, path):
        self.bus, self.owner, self.path = bus, str(owner), str(path)
        self.object = bus.get_object(self.owner, self.path, introspect=False)

    def call(self, interface, method, *arguments):
        return getattr(dbus.Interface(self.object, interface), method)(*arguments, timeout=5)

    def name(self):
        return str(self.call(dbus.PROPERTIES_IFACE, 'Get', ACCESSIBLE, 'Name'))

    def role(self):
        return str(self.call(ACCESSIBLE, 'GetRoleName'))

    def has_state(self, state):
        words = self.call(ACCESSIBLE, 'GetState')
        return bool((words[state // 32] >> (state % 32)) & 1)

    def middle(self):
        x, y, width, height = self.call(COMPONENT, 'GetExtents', dbus.UInt32(SCREEN))
        return x + width // 2, y + height // 2

    def extents(self):
        return tuple(int(value) for value in self.call(COMPONENT, 'GetExtents', dbus.UInt32(SCREEN)))

    def labels(self):
        return [Node(self.bus, owner, path).name()
                for kind, targets in self.call(ACCESSIBLE, 'GetRelationSet') if kind == LABELLED_BY
                for owner, path in targets]

    def actions(self):
        if ACTION not in [str(name) for name in self.call(ACCESSIBLE, 'GetInterfaces')]:
            return []
        return [str(action[0]) for action in self.call(ACTION, 'GetActions')]

    def children(self):
        return [Node(self.bus, owner, path) for owner, path in self.call(ACCESSIBLE, 'GetChildren')]

    def walk(self, depth=0):
        yield self
        if depth < 12:
            for child in self.children():
                yield from child.walk(depth + 1)


def windows(bus):
    """The top-level accessible objects of every program on the bus."""
    found = []
    for owner in bus.list_names():
        if not owner.startswith(':') or owner == bus.get_unique_name():
            continue
        try:
            found += Node(bus, owner, ROOT).children()
        except dbus.DBusException:
            pass  # a connection that offers no accessible objects
    return found


def find_box(bus):
    """The box that asks about time away: its text and its push buttons; None when none is showing."""
    for window in windows(bus):
        if window.name() != 'Orvanta' or not window.has_state(SHOWING):
            continue
        nodes = [(node, node.role()) for node in window.walk()]
        texts = [node.name() for node, role in nodes if role == 'label']
        texts = [text for text in texts if text.startswith(QUESTION)]
        if texts:
            return texts[0], [node for node, role in nodes if role == 'push button']
    return None


def escaped(text):
    return text.replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n')


def away(address):
    box = find_box(dbus.bus.BusConnection(address))
    if box is None:
        sys.stderr.write('no showing window Orvanta with a label that begins "%s"\n' % QUESTION)
        return NO_BOX
    text, buttons = box
    print('text\t' + escaped(text))
    for button in buttons:
        x, y = button.middle()
        print('button\t%s\t%d\t%d\t%d' % (escaped(button.name()), x, y, button.has_state(FOCUSED)))
    return 0


def press(address, name):
    box = find_box(dbus.bus.BusConnection(address))
    if box is None:
        sys.stderr.write('no showing window Orvanta with a label that begins "%s"\n' % QUESTION)
        return NO_BOX
    for button in box[1]:
        if button.name() == name:
            actions = [str(action[0]).lower() for action in button.call(ACTION, 'GetActions')]
            button.call(ACTION, 'DoAction', actions.index('press') if 'press' in actions else 0)
            return 0
    sys.stderr.write('the box has no button %r\n' % name)
    return NO_BOX


def tree(address, name):
    bus = dbus.bus.BusConnection(address)
    for window in windows(bus):
        if window.name() != name or not window.has_state(SHOWING):
            continue
        for node in window.walk():
            if not node.has_state(SHOWING):
                continue
            labels = '|'.join(escaped(label) for label in node.labels())
            print('\t'.join([node.role(), escaped(node.name()), labels] +
                            [str(value) for value in node.extents()] +
                            [str(int(node.has_state(FOCUSABLE))), '|'.join(node.actions())]))
        return 0
    sys.stderr.write('no showing window %r\n' % name)
    return NO_BOX


def serve(address):
    import dbus.mainloop.glib
    import dbus.service
    from gi.repository import GLib

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()

    class AccessibilityBus(dbus.service.Object):
        @dbus.service.method('org.a11y.Bus', out_signature='s')
        def GetAddress(self):
            return address

        # org.a11y.Status: IsEnabled and ScreenReaderEnabled, both on.
        @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='ss', out_signature='v')
        def Get(self, interface, name):
            return dbus.Boolean(True)

        @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='s', out_signature='a{sv}')
        def GetAll(self, interface):
            return {'IsEnabled': dbus.Boolean(True), 'ScreenReaderEnabled': dbus.Boolean(True)}

    # (the object holds on to the name; no call is handled before the loop runs)
    AccessibilityBus(bus, '/org/a11y/bus', dbus.service.BusName('org.a11y.Bus', bus))
    GLib.MainLoop().run()
    return 0


def main(argv):
    commands = {'serve': (serve, 1), 'away': (away, 1), 'press': (press, 2), 'tree': (tree, 2)}
    if len(argv) < 2 or argv[1] not in commands or len(argv) != 2 + commands[argv[1]][1]:
        sys.stderr.write(__doc__)
        return 2
    command = commands[argv[1]][0]
    try:
        return command(*argv[2:])
    except Exception:  # an error on the bus, also one of an object that went meanwhile
        traceback.print_exc()
        return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
