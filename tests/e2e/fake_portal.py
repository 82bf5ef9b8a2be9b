"""A stand-in desktop portal: owns org.freedesktop.portal.Desktop on the session bus with the global shortcuts
interface and the host registry, and records the calls it gets.

Usage: fake_portal.py RECORD_FILE [--refuse]
Each call is appended to RECORD_FILE as one JSON line {"method": ..., "args": ...}. Requests are answered the
portal's way: the call returns the Request object's path, and a Response signal from that path follows; with
--refuse every BindShortcuts is answered "refused" (1). Calling org.lintrove.TestPortal.Press(shortcut_id) on
the portal's object sends Activated for that shortcut in every session. "READY" is printed on standard output
once the name is owned.
"""

import json
import sys

from gi.repository import GLib

from bus_standin import serve

PATH = "/org/freedesktop/portal/desktop"
INTERFACE_XML = """
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/><arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/><arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/><arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/><arg type="t" name="timestamp"/>
      <arg type="a{sv}" name="options"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.host.portal.Registry">
    <method name="Register"><arg type="s" name="app_id" direction="in"/><arg type="a{sv}" name="options" direction="in"/></method>
  </interface>
  <interface name="org.lintrove.TestPortal">
    <method name="Press"><arg type="s" name="shortcut_id" direction="in"/></method>
  </interface>
</node>
"""


def main() -> None:
    record_path = sys.argv[1]
    refuse = "--refuse" in sys.argv[2:]
    sessions = []

    def record(method, args):
        with open(record_path, "a", encoding="utf-8") as out:
            out.write(json.dumps({"method": method, "args": args}) + "\n")

    def respond(connection, sender, token, code, results):
        path = f"{PATH}/request/{sender[1:].replace('.', '_')}/{token}"
        GLib.idle_add(lambda: connection.emit_signal(sender, path, "org.freedesktop.portal.Request", "Response",
                                                     GLib.Variant("(ua{sv})", (code, results))) and False)
        return path

    def on_call(connection, sender, _path, _interface, method, parameters, invocation):
        args = parameters.unpack()
        record(method, args)
        if method == "Register":
            invocation.return_value(None)
        elif method == "CreateSession":
            options = args[0]
            session = f"{PATH}/session/{sender[1:].replace('.', '_')}/{options['session_handle_token']}"
            sessions.append(session)
            handle = respond(connection, sender, options["handle_token"], 0,
                             {"session_handle": GLib.Variant("o", session)})
            invocation.return_value(GLib.Variant("(o)", (handle,)))
        elif method == "BindShortcuts":
            session, shortcuts, _parent, options = args
            bound = [(name, {"description": GLib.Variant("s", props.get("description", "")),
                             "trigger_description": GLib.Variant("s", props.get("preferred_trigger", ""))})
                     for name, props in shortcuts]
            handle = respond(connection, sender, options["handle_token"], 1 if refuse else 0,
                             {} if refuse else {"shortcuts": GLib.Variant("a(sa{sv})", bound)})
            invocation.return_value(GLib.Variant("(o)", (handle,)))
        elif method == "Press":
            for session in sessions:
                connection.emit_signal(None, PATH, "org.freedesktop.portal.GlobalShortcuts", "Activated",
                                       GLib.Variant("(osta{sv})", (session, args[0], 0, {})))
            invocation.return_value(None)

    def on_get_property(*_):
        return GLib.Variant("u", 1)

    serve("org.freedesktop.portal.Desktop", PATH, INTERFACE_XML, on_call, on_get_property)


if __name__ == "__main__":
    main()
