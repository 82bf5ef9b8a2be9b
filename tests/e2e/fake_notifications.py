"""A stand-in notification server: owns org.freedesktop.Notifications on the session bus and records the
notices it gets.

Usage: fake_notifications.py RECORD_FILE
Each Notify call is appended to RECORD_FILE as one JSON line {"summary": ..., "body": ...}. "READY" is
printed on standard output once the name is owned.
"""

import itertools
import json
import sys

from gi.repository import GLib

from bus_standin import serve

PATH = "/org/freedesktop/Notifications"
INTERFACE_XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" name="app_name" direction="in"/><arg type="u" name="replaces_id" direction="in"/>
      <arg type="s" name="app_icon" direction="in"/><arg type="s" name="summary" direction="in"/>
      <arg type="s" name="body" direction="in"/><arg type="as" name="actions" direction="in"/>
      <arg type="a{sv}" name="hints" direction="in"/><arg type="i" name="expire_timeout" direction="in"/>
      <arg type="u" name="id" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" name="capabilities" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" name="name" direction="out"/><arg type="s" name="vendor" direction="out"/>
      <arg type="s" name="version" direction="out"/><arg type="s" name="spec_version" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u" name="id"/><arg type="u" name="reason"/></signal>
    <signal name="ActionInvoked"><arg type="u" name="id"/><arg type="s" name="action_key"/></signal>
  </interface>
</node>
"""


def main():
    record = sys.argv[1]
    ids = itertools.count(1)

    def on_call(_connection, _sender, _path, _interface, method, parameters, invocation):
        if method == "Notify":
            args = parameters.unpack()
            with open(record, "a") as out:
                out.write(json.dumps({"summary": args[3], "body": args[4]}) + "\n")
            invocation.return_value(GLib.Variant("(u)", (next(ids),)))
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body"],)))
        else:
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "lintrove tests", "1", "1.2")))

    serve("org.freedesktop.Notifications", PATH, INTERFACE_XML, on_call)


if __name__ == "__main__":
    main()
