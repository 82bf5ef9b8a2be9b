"""An X client (python3-xlib) for the end-to-end tests and the benchmarks: drives the app like a user
and watches what reaches the screen.

Keys go in through XTest; window maps arrive as MapNotify and drawing as DAMAGE rectangles (relative
to the window), each stamped with this process's monotonic clock when it was read.
"""

from __future__ import annotations

import select
import time

from Xlib import X, XK
from Xlib import display as xdisplay
from Xlib import error as xerror
from Xlib.ext import damage, shape, xtest
from Xlib.protocol import event as xevent

# Key codes under the evdev rules, as Xvfb has them.
SUPER_L, SHIFT_L, F_POSITION, ESCAPE = 133, 50, 41, 9
MAP_NOTIFY, UNMAP_NOTIFY = X.MapNotify, X.UnmapNotify
STRUCTURE_NOTIFY_MASK, SUBSTRUCTURE_NOTIFY_MASK = X.StructureNotifyMask, X.SubstructureNotifyMask


class XClient:
    def __init__(self, display: str):
        try:
            self.display = xdisplay.Display(display)
        except xerror.DisplayError as error:
            raise RuntimeError(f"cannot open {display}: {error}") from error
        # A request about a window that is being unmapped fails; that must not end this process.
        self.display.set_error_handler(lambda *_: None)
        # The code of the server's DAMAGE reports (python-xlib gives them a class of their own per
        # display, so they are told apart by code).
        self._damage_notify = None
        if self.display.has_extension(damage.extname):
            self.display.damage_query_version()  # the server takes no DAMAGE request before it
            self._damage_notify = self.display.extension_event.DamageNotify
        self.maps: list[tuple[float, int, int]] = []  # (time, MAP_NOTIFY or UNMAP_NOTIFY, window)
        self.damage: list[tuple[float, int, int, int, int]] = []  # (time, x, y, width, height)

    def __enter__(self) -> XClient:
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        # Like XCloseDisplay, wait until the server has carried out every request sent: closing
        # at once can lose the last of them.
        self.display.sync()
        self.display.close()

    def _window(self, window: int):
        return self.display.create_resource_object("window", window)

    def watch(self, window: int, drawing: bool = True):
        """Records the window's maps and unmaps and, with `drawing`, what is drawn in it."""
        self._window(window).change_attributes(event_mask=STRUCTURE_NOTIFY_MASK)
        if drawing:
            if self._damage_notify is None:
                raise RuntimeError("no DAMAGE extension")
            self._window(window).damage_create(damage.DamageReportRawRectangles)
        self.display.sync()

    def watch_root(self, mask: int):
        self.display.screen().root.change_attributes(event_mask=mask)
        self.display.sync()

    def is_drawable_window(self, window: int, min_width: int = 200) -> bool:
        """True for an InputOutput window at least min_width wide (GDK also maps small helper windows)."""
        try:
            attributes = self._window(window).get_attributes()
            geometry = self._window(window).get_geometry()
        except xerror.XError:
            return False
        return attributes.win_class == X.InputOutput and geometry.width >= min_width

    # Input -------------------------------------------------------------------
    def key(self, code: int, down: bool) -> float:
        """Presses or releases a key; returns the time the server had it (after a round trip)."""
        xtest.fake_input(self.display, X.KeyPress if down else X.KeyRelease, code)
        self.display.sync()
        return time.monotonic()

    def tap(self, code: int) -> float:
        pressed = self.key(code, True)
        self.key(code, False)
        return pressed

    def chord(self) -> float:
        """Left Super + left Shift + the F-position key; returns the time of the completing press."""
        self.key(SUPER_L, True)
        self.key(SHIFT_L, True)
        pressed = self.key(F_POSITION, True)
        for code in (F_POSITION, SHIFT_L, SUPER_L):
            self.key(code, False)
        return pressed

    def type_text(self, text: str, gap_s: float = 0.03) -> float:
        """Types lower-case letters and digits; returns the time of the last key press."""
        pressed = 0.0
        for char in text:
            pressed = self.tap(self.display.keysym_to_keycode(XK.string_to_keysym(char)))
            self.pump(gap_s)
        return pressed

    def send_close_request(self, window: int):
        """What a window manager's close button sends: WM_PROTOCOLS / WM_DELETE_WINDOW."""
        target = self._window(window)
        request = xevent.ClientMessage(
            window=target, client_type=self.display.intern_atom("WM_PROTOCOLS"),
            data=(32, [self.display.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        target.send_event(request)
        self.display.sync()

    # Output ------------------------------------------------------------------
    def pump(self, seconds: float):
        """Reads X events for the given time, recording maps and damage as they are read."""
        deadline = time.monotonic() + seconds
        while True:
            while self.display.pending_events():
                event = self.display.next_event()
                now = time.monotonic()
                if isinstance(event, (xevent.MapNotify, xevent.UnmapNotify)):
                    self.maps.append((now, event.type & 0x7F, event.window.id))
                elif event.type == self._damage_notify:
                    area = event.area
                    self.damage.append((now, area.x, area.y, area.width, area.height))
            left = deadline - time.monotonic()
            if left <= 0:
                return
            select.select([self.display], [], [], left)

    def wait_for(self, predicate, timeout: float, what: str):
        deadline = time.monotonic() + timeout
        while not predicate():
            if time.monotonic() > deadline:
                raise TimeoutError(f"timed out waiting for {what}")
            self.pump(0.005)

    def wait_for_map(self, kind: int, since: int, timeout: float) -> float:
        """The time at which the first map (or unmap) of `kind` after maps[since] was read."""
        self.wait_for(lambda: any(k == kind for _, k, _ in self.maps[since:]), timeout,
                      "a map" if kind == MAP_NOTIFY else "an unmap")
        return next(at for at, k, _ in self.maps[since:] if k == kind)

    def channel_sums(self, window: int, x: int, y: int, width: int) -> list[int]:
        """Each pixel's channel sum along one row of the window's pixels (empty on failure)."""
        try:
            image = self._window(window).get_image(x, y, width, 1, X.ZPixmap, 0xFFFFFFFF)
        except xerror.XError:
            return []
        info = self.display.display.info
        size = next(f.bits_per_pixel for f in info.pixmap_formats if f.depth == image.depth) // 8
        order = "little" if info.image_byte_order == X.LSBFirst else "big"
        pixels = (int.from_bytes(image.data[i * size:(i + 1) * size], order) for i in range(width))
        return [((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) for p in pixels]

    def brightest(self, window: int, x: int, y: int, width: int) -> int:
        """Highest channel sum along one row of the window's pixels (0 for black or on failure)."""
        return max(self.channel_sums(window, x, y, width), default=0)

    def bounding_shape(self, window: int) -> list[tuple[int, int, int, int]]:
        """The rectangles of a window's bounding shape (X SHAPE extension), in device pixels; a window
        without a shape of its own gives one rectangle, the whole window."""
        found = self._window(window).shape_get_rectangles(shape.SK.Bounding)
        return [(r.x, r.y, r.width, r.height) for r in found.rectangles]
