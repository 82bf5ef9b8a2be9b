"""A stand-in file manager: owns org.freedesktop.FileManager1 on the session bus and records requests.

Usage: fake_file_manager.py RECORD_FILE [--never-answer]
Each call is appended to RECORD_FILE as one JSON line {"method": ..., "uris": [...], "startup_id": ...}.
With --never-answer it records calls but leaves every one unanswered, like a hung file manager.
"READY" is printed on standard output once the name is owned.
"""

import json
import sys

from bus_standin import serve

INTERFACE_XML = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders"><arg type="as" name="uris" direction="in"/><arg type="s" name="startup_id" direction="in"/></method>
    <method name="ShowItems"><arg type="as" name="uris" direction="in"/><arg type="s" name="startup_id" direction="in"/></method>
    <method name="ShowItemProperties"><arg type="as" name="uris" direction="in"/><arg type="s" name="startup_id" direction="in"/></method>
  </interface>
</node>
"""


def main() -> None:
    record_path = sys.argv[1]
    answers = "--never-answer" not in sys.argv[2:]
    unanswered = []  # kept, so that GLib does not answer them with an error when they are freed

    def on_call(_connection, _sender, _path, _interface, method, parameters, invocation):
        uris, startup_id = parameters.unpack()
        with open(record_path, "a", encoding="utf-8") as record:
            record.write(json.dumps({"method": method, "uris": uris, "startup_id": startup_id}) + "\n")
        if answers:
            invocation.return_value(None)
        else:
            unanswered.append(invocation)

    serve("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", INTERFACE_XML, on_call)


if __name__ == "__main__":
    main()
