"""Just enough Xlib, through ctypes, to drive the app like a user and watch what reaches the screen.

Keys go in through XTest; window maps arrive as MapNotify; drawing arrives as XDamage rectangles
(relative to the window), each stamped with this process's monotonic clock when it was read.
"""

from __future__ import annotations

import ctypes
import select
import sys
import time

MAP_NOTIFY, UNMAP_NOTIFY = 19, 18
STRUCTURE_NOTIFY_MASK = 1 << 17
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
DAMAGE_REPORT_RAW_RECTANGLES = 0
Z_PIXMAP = 2
ALL_PLANES = ctypes.c_ulong(0xFFFFFFFF)
SUPER_L, SHIFT_L, F_POSITION, ESCAPE = 133, 50, 41, 9


class XClient:
    def __init__(self, display: str):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.xdamage = ctypes.CDLL("libXdamage.so.1")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XGetImage.restype = ctypes.c_void_p
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XGetPixel.restype = ctypes.c_ulong
        self.x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.xdamage.XDamageCreate.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.display = ctypes.c_void_p(self.x11.XOpenDisplay(display.encode()))
        if not self.display:
            raise RuntimeError(f"cannot open {display}")
        # XGetImage on a window that is being unmapped fails; that must not end this process.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self._ignore_errors = handler_type(lambda _display, _event: 0)
        self.x11.XSetErrorHandler(self._ignore_errors)
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not self.xdamage.XDamageQueryExtension(self.display, ctypes.byref(event_base), ctypes.byref(error_base)):
            raise RuntimeError("no DAMAGE extension")
        self.damage_notify = event_base.value
        self.fd = self.x11.XConnectionNumber(self.display)
        self.event = ctypes.create_string_buffer(192)  # sizeof(XEvent)
        self.maps: list[tuple[float, int, int]] = []  # (time, MAP_NOTIFY or UNMAP_NOTIFY, window)
        self.damage: list[tuple[float, int, int, int, int]] = []  # (time, x, y, width, height)

    def watch(self, window: int):
        self.x11.XSelectInput(self.display, ctypes.c_ulong(window), ctypes.c_long(STRUCTURE_NOTIFY_MASK))
        self.xdamage.XDamageCreate(self.display, ctypes.c_ulong(window), DAMAGE_REPORT_RAW_RECTANGLES)
        self.x11.XSync(self.display, 0)

    def watch_root(self, mask: int):
        root = self.x11.XDefaultRootWindow(self.display)
        self.x11.XSelectInput(self.display, ctypes.c_ulong(root), ctypes.c_long(mask))
        self.x11.XSync(self.display, 0)

    def is_drawable_window(self, window: int, min_width: int = 200) -> bool:
        """True for an InputOutput window at least min_width wide (GDK also maps small helper windows)."""
        attributes = ctypes.create_string_buffer(136)  # sizeof(XWindowAttributes)
        if not self.x11.XGetWindowAttributes(self.display, ctypes.c_ulong(window), attributes):
            return False
        width = int.from_bytes(attributes.raw[8:12], sys.byteorder)
        window_class = int.from_bytes(attributes.raw[40:44], sys.byteorder)
        return window_class == 1 and width >= min_width

    # Input -------------------------------------------------------------------
    def key(self, code: int, down: bool) -> float:
        """Presses or releases a key; returns the time the server had it (after a round trip)."""
        self.xtst.XTestFakeKeyEvent(self.display, code, int(down), ctypes.c_ulong(0))
        self.x11.XSync(self.display, 0)
        return time.monotonic()

    def tap(self, code: int) -> float:
        pressed = self.key(code, True)
        self.key(code, False)
        return pressed

    def chord(self) -> float:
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
            code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(char.encode()))
            pressed = self.tap(code)
            self.pump(gap_s)
        return pressed

    # Output ------------------------------------------------------------------
    def pump(self, seconds: float):
        """Reads X events for the given time, recording maps and damage as they are read."""
        deadline = time.monotonic() + seconds
        while True:
            while self.x11.XPending(self.display):
                self.x11.XNextEvent(self.display, self.event)
                now = time.monotonic()
                kind = int.from_bytes(self.event.raw[:4], sys.byteorder)
                if kind in (MAP_NOTIFY, UNMAP_NOTIFY):
                    # XMapEvent and XUnmapEvent: the window that changed is at byte 40.
                    self.maps.append((now, kind, int.from_bytes(self.event.raw[40:48], sys.byteorder)))
                elif kind == self.damage_notify:
                    # XDamageNotifyEvent: the damaged area is an XRectangle at byte 64.
                    x, y, w, h = (int.from_bytes(self.event.raw[64 + 2 * i:66 + 2 * i], sys.byteorder,
                                                 signed=i < 2) for i in range(4))
                    self.damage.append((now, x, y, w, h))
            left = deadline - time.monotonic()
            if left <= 0:
                return
            select.select([self.fd], [], [], left)

    def wait_for(self, predicate, timeout: float, what: str):
        deadline = time.monotonic() + timeout
        while not predicate():
            if time.monotonic() > deadline:
                raise TimeoutError(f"timed out waiting for {what}")
            self.pump(0.005)

    def brightest(self, window: int, x: int, y: int, width: int) -> int:
        """Highest channel sum along one row of the window's pixels (0 for black or on failure)."""
        image = self.x11.XGetImage(self.display, ctypes.c_ulong(window), x, y, width, 1, ALL_PLANES, Z_PIXMAP)
        if not image:
            return 0
        try:
            pixels = (self.x11.XGetPixel(image, i, 0) for i in range(width))
            return max(((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) for p in pixels)
        finally:
            self.x11.XDestroyImage(image)

    def close(self):
        self.x11.XCloseDisplay(self.display)
