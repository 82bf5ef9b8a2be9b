"""What every stand-in service on the test session bus does: own its name, serve its objects, say READY."""

from gi.repository import Gio, GLib


def serve(name: str, path: str, interface_xml: str, on_call, on_get_property=None) -> None:
    """Owns `name` on the session bus with every interface of `interface_xml` at `path`, handled by
    `on_call` (and `on_get_property`); prints "READY" on standard output once the name is owned and
    runs until the name is lost."""
    loop = GLib.MainLoop()
    interfaces = Gio.DBusNodeInfo.new_for_xml(interface_xml).interfaces

    def on_bus(connection, _name):
        for interface in interfaces:
            connection.register_object(path, interface, on_call, on_get_property, None)

    def on_name_acquired(_connection, _name):
        print("READY", flush=True)

    Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.NONE, on_bus, on_name_acquired,
                     lambda *_: loop.quit())
    loop.run()
