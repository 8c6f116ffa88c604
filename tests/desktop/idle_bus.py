#!/usr/bin/python3
"""What idle_dbus_test.sh does on a bus that python3-dbus reaches more easily than dbus-send.

  idle_bus.py emit ADDRESS DEST PATH INTERFACE MEMBER [TYPE:VALUE...]
      has the mock DEST send the signal INTERFACE.MEMBER from PATH (TYPE b, u or s)
  idle_bus.py texts ADDRESS
      the accessible objects of every program on the accessibility bus ADDRESS, one a line:
      window's bus name and path TAB window role TAB window name TAB window showing (1 or 0) TAB role TAB name
  idle_bus.py press ADDRESS NAME
      presses the showing push button named NAME; exit 1 when there is none
"""

import sys

import dbus

ACCESSIBLE = 'org.a11y.atspi.Accessible'
ROOT = '/org/a11y/atspi/accessible/root'
STATE_SHOWING = 25


def typed(argument):
    kind, _, value = argument.partition(':')
    if kind == 'b':
        return dbus.Boolean(value == 'true')
    if kind == 'u':
        return dbus.UInt32(int(value))
    if kind == 's':
        return dbus.String(value)
    raise SystemExit(f'unknown argument type in {argument!r}')


def emit(address, dest, path, interface, member, *arguments):
    bus = dbus.bus.BusConnection(address)
    values = [typed(a) for a in arguments]
    signature = ''.join(a.partition(':')[0] for a in arguments)
    mock = dbus.Interface(bus.get_object(dest, path, introspect=False), 'org.freedesktop.DBus.Mock')
    mock.EmitSignal(interface, member, signature, dbus.Array(values, signature='v'))


class Node:
    def __init__(self, bus, name, path):
        self.object = bus.get_object(name, path, introspect=False)
        self.name, self.path = name, path

    def call(self, interface, method, *arguments):
        return getattr(dbus.Interface(self.object, interface), method)(*arguments, timeout=5)

    def label(self):
        return str(self.call('org.freedesktop.DBus.Properties', 'Get', ACCESSIBLE, 'Name'))

    def role(self):
        return str(self.call(ACCESSIBLE, 'GetRoleName'))

    def showing(self):
        states = self.call(ACCESSIBLE, 'GetState')
        return bool(states[STATE_SHOWING // 32] & (1 << (STATE_SHOWING % 32)))

    def children(self, bus):
        return [Node(bus, str(name), str(path)) for name, path in self.call(ACCESSIBLE, 'GetChildren')]


def windows(bus):
    """The top-level accessible objects of every program on the bus."""
    found = []
    for name in bus.list_names():
        if not name.startswith(':') or name == bus.get_unique_name():
            continue
        try:
            found += Node(bus, name, ROOT).children(bus)
        except dbus.DBusException:
            pass  # not a program that shows anything
    return found


def walk(bus, node, depth=0):
    yield node
    if depth < 12:
        for child in node.children(bus):
            yield from walk(bus, child, depth + 1)


def rows(bus):
    for window in windows(bus):
        head = (window.name + window.path, window.role(), window.label(), '1' if window.showing() else '0')
        for node in walk(bus, window):
            yield head, node


def texts(address):
    bus = dbus.bus.BusConnection(address)
    for head, node in rows(bus):
        print('\t'.join(head + (node.role(), node.label().replace('\n', ' '))))


def press(address, label):
    bus = dbus.bus.BusConnection(address)
    for head, node in rows(bus):
        if head[3] == '1' and node.role() == 'push button' and node.label() == label:
            actions = [str(a[0]).lower() for a in node.call('org.a11y.atspi.Action', 'GetActions')]
            node.call('org.a11y.atspi.Action', 'DoAction', actions.index('press') if 'press' in actions else 0)
            return 0
    return 1


def main(argv):
    if len(argv) >= 7 and argv[1] == 'emit':
        emit(*argv[2:])
        return 0
    if len(argv) == 3 and argv[1] == 'texts':
        texts(argv[2])
        return 0
    if len(argv) == 4 and argv[1] == 'press':
        return press(argv[2], argv[3])
    sys.stderr.write(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
