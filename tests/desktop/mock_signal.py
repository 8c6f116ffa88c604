#!/usr/bin/python3
"""Has a python3-dbusmock stand-in send a signal, for idle_dbus_test.sh: dbus-send cannot write the
array of variants that the mock's EmitSignal takes.

  mock_signal.py emit ADDRESS DEST PATH INTERFACE MEMBER [TYPE:VALUE...]
      has the mock DEST on the bus ADDRESS send the signal INTERFACE.MEMBER from PATH with the
      arguments VALUE (TYPE b, u or s)
"""

import sys

import dbus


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


def main(argv):
    if len(argv) >= 7 and argv[1] == 'emit':
        emit(*argv[2:])
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
