"""The panel as drawn by the real app: glass box over the desktop, rows, highlight and its arrow."""

from __future__ import annotations

import subprocess
from contextlib import contextmanager
from pathlib import Path

import pytest

from harness import (PANEL_INSET_SIDE, PANEL_INSET_TOP, AppProcess, Sandbox, SessionBus, _stop_group,
                     coloured_desktop, wait_until)

SCREEN = (1600, 1000)
DESKTOP = (38, 111, 151)  # the root background behind every window
# Drawn layout of the panel (CSS pixels, from the window's top-left corner): the panel lies inside
# the window with room for its shadow around it.
PANEL_LEFT = PANEL_INSET_SIDE
PANEL_TOP = PANEL_INSET_TOP
PANEL_BOTTOM_ROOM = 44
LIST_TOP = PANEL_TOP + 95
ROW_PITCH = 56
MORE_LINE = 30  # the line below the last row where there are more hits than rows
ARROW_RIGHT = PANEL_LEFT + 20  # the chevron ends this far from the window's right edge


class Screenshot:
    """The root window as RGB pixels."""

    def __init__(self, sandbox: Sandbox, name: str, size: tuple[int, int] = SCREEN):
        self.path = sandbox.screenshot(name)
        self.width = size[0]
        self.raw = subprocess.run(["convert", str(self.path), "-depth", "8", "rgb:-"], capture_output=True,
                                  check=True).stdout
        assert len(self.raw) == size[0] * size[1] * 3

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        offset = (y * self.width + x) * 3
        return tuple(self.raw[offset:offset + 3])

    def brightness(self, x0: int, y0: int, x1: int, y1: int) -> tuple[float, int]:
        """Mean and highest channel sum over a rectangle."""
        sums = [sum(self.pixel(x, y)) for y in range(y0, y1) for x in range(x0, x1)]
        return sum(sums) / len(sums), max(sums)


def eventually(sandbox: Sandbox, name: str, looks_right, timeout: float = 30.0,
               size: tuple[int, int] = SCREEN) -> Screenshot:
    """Screenshots until one looks right: on a busy machine WebKit's frames can lag well behind."""
    return wait_until(lambda: (lambda shot: shot if looks_right(shot) else None)(Screenshot(sandbox, name, size)),
                      timeout=timeout, interval=0.5, what=f"the screen to show {name}")


def luminance(pixel: tuple[int, int, int]) -> float:
    """Relative luminance of an sRGB pixel, as the contrast ratio of WCAG 2 defines it."""
    def linear(channel: int) -> float:
        value = channel / 255
        return value / 12.92 if value <= 0.04045 else ((value + 0.055) / 1.055) ** 2.4
    red, green, blue = (linear(channel) for channel in pixel)
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def text_contrast(shot: Screenshot, x0: int, y0: int, x1: int, y1: int) -> float:
    """Contrast of the brightest pixel (the text) over the median one (its ground) in a rectangle."""
    levels = sorted(luminance(shot.pixel(x, y)) for y in range(y0, y1) for x in range(x0, x1))
    return (levels[-1] + 0.05) / (levels[len(levels) // 2] + 0.05)


def _set_root(sandbox: Sandbox, colour: tuple[int, int, int]):
    sandbox.run("hsetroot", "-solid", "#%02x%02x%02x" % colour)


@contextmanager
def _panel_on(display: str, root: Path, names: list[str], composited: bool, **env):
    """An app on the display, its Documents holding the names (each a file of one line), started and
    shown with the chord."""
    bus = SessionBus()
    sandbox = Sandbox(root, display, bus.address)
    documents = sandbox.home / "Documents"
    documents.mkdir()
    for name in names:
        (documents / name).write_text("quarterly numbers\n")
    app = AppProcess(sandbox, env=sandbox.env(**env))
    try:
        app.wait_armed()
        app.summon()
        # The page's first shape: the bar alone, as nothing has been typed yet (a compositor keeps the
        # window whole).
        if not composited:
            app.bar_height = wait_until(app.shape_height, timeout=30, what="the page's first shape")
        yield app
    finally:
        app.stop()
        bus.stop()


CORPUS = ["glassnote-a.txt", "glassnote-b.txt", *(f"glassreport{index:02}.txt" for index in range(60))]


@pytest.fixture(scope="module")
def composited_panel(tmp_path_factory):
    """One app over a composited desktop, shared by the tests that look at the glass."""
    with coloured_desktop(SCREEN, DESKTOP, composited=True) as server, \
            _panel_on(server.display, tmp_path_factory.mktemp("composited"), CORPUS, True) as app:
        yield app


@pytest.fixture(scope="module")
def plain_panel(tmp_path_factory):
    """One app on a desktop without a compositor: WebKit paints cleanly, frame after frame, so rows
    can be compared."""
    with coloured_desktop(SCREEN, DESKTOP, composited=False) as server, \
            _panel_on(server.display, tmp_path_factory.mktemp("plain"), CORPUS, False) as app:
        yield app


def show_panel_with_results(app: AppProcess, query: str, results: int) -> tuple[int, int, int, int]:
    """The panel shown and emptied, then the query typed and answered; the window's left, top, width
    and height."""
    app.show_empty()
    app.search(query, results)
    window = app.geometry()
    return window["x"], window["y"], window["width"], window["height"]


def test_glass_box_over_the_desktop_leaves_the_rest_transparent(composited_panel):
    app = composited_panel
    left, top, width, height = show_panel_with_results(app, "glassnote", results=2)
    middle = left + width // 2
    right = left + width - PANEL_LEFT
    bar_top = top + PANEL_TOP

    def bar_and_button(shot: Screenshot) -> tuple[float, float, float]:
        bar_mean, _ = shot.brightness(left + 100, bar_top + 12, left + 300, bar_top + 20)
        beside, _ = shot.brightness(right - 150, bar_top + 20, right - 140, bar_top + 36)
        button, _ = shot.brightness(right - 131, bar_top + 20, right - 126, bar_top + 36)
        return bar_mean, beside, button

    def drawn(shot: Screenshot) -> bool:
        bar_mean, beside, button = bar_and_button(shot)
        return bar_mean < sum(DESKTOP) - 30 and button - beside > 60

    shot = eventually(app.sandbox, "panel-glass", drawn)

    # Outside the window, and inside it below the box and its shadow, the desktop shows unchanged.
    assert shot.pixel(5, 5) == DESKTOP
    assert shot.pixel(left - 150, top + 10) == DESKTOP
    for x in (left + 10, middle, left + width - 10):
        assert shot.pixel(x, top + height - 3) == DESKTOP
    # The glass box covers the desktop with its own dark ground, and the folder button is frosted:
    # lighter than the bar beside it by more than its own fill (see drawn).


def test_rows_highlight_and_arrow_follow_the_keyboard_inside_the_window(plain_panel):
    app = plain_panel
    sandbox = app.sandbox
    left, top, width, height = show_panel_with_results(app, "glassreport", results=60)
    arrow_x = left + width - ARROW_RIGHT

    row0 = top + LIST_TOP + 2
    row1 = row0 + ROW_PITCH

    def arrow_at(shot: Screenshot, row_top: int) -> int:
        return shot.brightness(arrow_x - 10, row_top + 18, arrow_x, row_top + 36)[1]

    def first_row_highlighted(shot: Screenshot) -> bool:
        highlight, _ = shot.brightness(left + PANEL_LEFT + 80, row0 + 3, left + PANEL_LEFT + 200, row0 + 8)
        plain, _ = shot.brightness(left + PANEL_LEFT + 80, row1 + 3, left + PANEL_LEFT + 200, row1 + 8)
        return highlight > plain + 15 and arrow_at(shot, row0) > arrow_at(shot, row1) + 60

    # The first row is highlighted: brighter than the second, and only it shows the arrow.
    eventually(sandbox, "panel-rows", first_row_highlighted)

    # Page Down moves a view's worth of rows; the row it lands on is scrolled into view at the bottom.
    last_row = top + height - PANEL_BOTTOM_ROOM - ROW_PITCH - 2
    app.keys("key", "Next")
    eventually(sandbox, "panel-page-down",
               lambda shot: arrow_at(shot, last_row) > arrow_at(shot, row0) + 60 and not first_row_highlighted(shot))
    app.keys("key", "Prior")
    eventually(sandbox, "panel-page-up", first_row_highlighted)

    # Past the last drawn row the highlight stops on it, scrolled into view at the window's bottom
    # with the line below it that says how many of the 60 hits have no row ("50 of 60 ...").
    for _ in range(60):
        app.keys("key", "Down")
    last_drawn = last_row - MORE_LINE
    middle = left + width // 2

    def last_row_and_line(shot: Screenshot) -> bool:
        line_text = shot.brightness(middle - 120, last_drawn + ROW_PITCH + 8, middle + 120,
                                    last_drawn + ROW_PITCH + MORE_LINE - 8)[1]
        beside_line = shot.brightness(left + PANEL_LEFT + 10, last_drawn + ROW_PITCH + 8, left + PANEL_LEFT + 60,
                                      last_drawn + ROW_PITCH + MORE_LINE - 8)[1]
        return (arrow_at(shot, last_drawn) > arrow_at(shot, row0) + 60 and not first_row_highlighted(shot)
                and line_text > beside_line + 150)

    eventually(sandbox, "panel-last-row", last_row_and_line)


def test_without_a_compositor_the_window_shows_only_the_panel(plain_panel):
    app = plain_panel
    sandbox = app.sandbox
    left, top, width, height = show_panel_with_results(app, "glassnote", results=2)
    box_bottom = top + wait_until(app.shape_height, what="the window cut to the panel")
    assert box_bottom < top + height - 100

    def only_the_panel(shot: Screenshot, compositor_seen: bool = False) -> bool:
        bar_mean, _ = shot.brightness(left + 100, top + PANEL_TOP + 12, left + 300, top + PANEL_TOP + 20)
        below = [shot.pixel(x, y) for x in (left + 10, left + width // 2, left + width - 10)
                 for y in (box_bottom + 2, top + height - 3)]
        # The panel is drawn, not black; beside its rounded corner, around it and below it (the room
        # of its shadow, which cannot be drawn here), the desktop shows.
        corner = shot.pixel(left + PANEL_LEFT, top + PANEL_TOP)
        beside = [shot.pixel(x, top + PANEL_TOP + 30) for x in (left + 2, left + width - 3)]
        # No stray pixel in the window's far corner: one is kept there only once a compositor has
        # come and gone (see gtk_panel_shape.cpp).
        far_corner = shot.pixel(left + width - 1, top + height - 1)
        return (bar_mean > 120 and corner == DESKTOP and all(pixel == DESKTOP for pixel in below + beside)
                and (compositor_seen or far_corner == DESKTOP))

    eventually(sandbox, "panel-uncomposited", only_the_panel)

    # A compositor that starts makes the window whole again: the panel's shadow falls below it.
    compositor = subprocess.Popen(["picom", "--backend", "xrender", "--config", "/dev/null"], env=sandbox.env(),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        wait_until(lambda: app.shape_height() is None, what="the window made whole")
        eventually(sandbox, "panel-compositor-started",
                   lambda shot: sum(shot.pixel(left + width // 2, box_bottom + 8)) < sum(DESKTOP) - 30)
    finally:
        _stop_group(compositor)
    # And one that stops cuts it to the panel again.
    wait_until(app.shape_height, what="the window cut again")
    eventually(sandbox, "panel-compositor-stopped", lambda shot: only_the_panel(shot, compositor_seen=True))


@pytest.fixture
def white_desktop(composited_panel):
    # A white backdrop behind the panel, as bright as any gets; the desktop's colour again after.
    _set_root(composited_panel.sandbox, (255, 255, 255))
    yield composited_panel
    _set_root(composited_panel.sandbox, DESKTOP)


def test_the_shadow_fades_out_inside_the_window_over_a_white_one(white_desktop):
    """No grey box: the panel's shadow is drawn whole, so along the window's edges, and beside them outside
    it, every pixel is the white window behind."""
    app = white_desktop
    show_panel_with_results(app, "glassnote", results=2)
    window = app.geometry()
    left, top, width, height = window["x"], window["y"], window["width"], window["height"]
    right, bottom = left + width - 1, top + height - 1
    white = (255, 255, 255)

    def edge_pixels(shot: Screenshot) -> list[tuple[int, int, int]]:
        sides = [shot.pixel(x, y) for y in range(top, bottom + 1, 4) for x in (left - 1, left, right, right + 1)]
        ends = [shot.pixel(x, y) for x in range(left, right + 1, 4) for y in (top - 1, top, bottom, bottom + 1)]
        return sides + ends

    def shadow_below_panel(shot: Screenshot) -> bool:
        # The panel is drawn, and its shadow: greys between the dark panel and the white below it.
        column = [sum(shot.pixel(left + width // 2, y)) for y in range(top, bottom)]
        return min(column) < 3 * 80 and any(3 * 150 < level < 3 * 250 for level in column)

    shot = eventually(app.sandbox, "panel-shadow-over-white", shadow_below_panel)
    assert set(edge_pixels(shot)) == {white}


def test_text_keeps_its_contrast_over_a_white_window(white_desktop):
    app = white_desktop
    sandbox = app.sandbox
    left, top, width, _ = show_panel_with_results(app, "glassnote", results=2)
    row0 = top + LIST_TOP + 2

    def measured(shot: Screenshot) -> dict[str, float]:
        return {
            # The typed query, where the glass is lightest (its top left corner, the focused bar).
            "query": text_contrast(shot, left + PANEL_LEFT + 50, top + PANEL_TOP + 20, left + PANEL_LEFT + 160,
                                   top + PANEL_TOP + 46),
            # The highlighted row's name, on the lightest ground a row has.
            "name": text_contrast(shot, left + PANEL_LEFT + 80, row0 + 8, left + width - PANEL_LEFT - 220, row0 + 28),
        }

    shot = eventually(sandbox, "panel-over-white", lambda shot: min(measured(shot).values()) > 3)
    contrast = measured(shot)
    assert min(contrast.values()) >= 4.5, contrast


def test_at_twice_the_scale_the_panel_is_drawn_at_twice_the_pixels(tmp_path):
    size = (2000, 1200)
    with coloured_desktop(size, DESKTOP, composited=False) as server, \
            _panel_on(server.display, tmp_path, ["glassnote-a.txt"], False, GDK_SCALE="2") as app:
        sandbox = app.sandbox
        app.search("glassnote", results=1)
        window = app.geometry()
        left, top = window["x"], window["y"]
        # The window keeps its logical size: twice as many device pixels each way.
        assert (window["width"], window["height"]) == (2 * 952, 2 * 472)

        def sharp(shot: Screenshot) -> bool:
            # Text drawn at full resolution has steep edges inside every 2x2 block of device
            # pixels too; a page drawn at half the pixels and scaled up has none there.
            steep = 0
            for y in range(top + 2 * (PANEL_TOP + 20), top + 2 * (PANEL_TOP + 45)):
                for x in range(left + 2 * (PANEL_LEFT + 50), left + 2 * (PANEL_LEFT + 160), 2):
                    steep += abs(sum(shot.pixel(x + 1, y)) - sum(shot.pixel(x, y))) > 300
            return steep >= 20 and shot.pixel(left + 10, top + app.shape_height() + 4) == DESKTOP

        eventually(sandbox, "panel-scale-2", sharp, size=size)


# Pictures of one colour each, so that a screenshot tells which one a row shows.
THEME_ICONS = {
    "text-markdown": (220, 40, 40),
    "x-office-document": (40, 180, 60),
    "application-x-compressed-tar": (40, 90, 230),
}


def install_icon_theme(home: Path) -> None:
    """A small icon theme of the user's own, chosen in GTK's settings, with one picture for each kind in
    THEME_ICONS and none for any other."""
    theme = home / ".local/share/icons/LintroveTest"
    (theme / "48x48/mimetypes").mkdir(parents=True)
    (theme / "index.theme").write_text(
        "[Icon Theme]\nName=LintroveTest\nComment=test\nDirectories=48x48/mimetypes\n\n"
        "[48x48/mimetypes]\nSize=48\nContext=MimeTypes\nType=Scalable\nMinSize=16\nMaxSize=256\n")
    for name, colour in THEME_ICONS.items():
        subprocess.run(["convert", "-size", "48x48", "xc:#%02x%02x%02x" % colour,
                        str(theme / "48x48/mimetypes" / f"{name}.png")], check=True)
    settings = home / ".config/gtk-3.0"
    settings.mkdir(parents=True)
    (settings / "settings.ini").write_text("[Settings]\ngtk-icon-theme-name=LintroveTest\n")


def test_rows_show_the_icon_themes_picture_for_their_kind_or_the_fallback(tmp_path):
    names = ["iconrow-notes.md", "iconrow-letter.odt", "iconrow-backup.tar.gz", "iconrow-unknown.qqzz"]
    install_icon_theme(tmp_path / "home")
    with coloured_desktop(SCREEN, DESKTOP, composited=False) as server, \
            _panel_on(server.display, tmp_path, names, False) as app:
        app.search("iconrow", results=4)
        window = app.geometry()
        left, top = window["x"], window["y"]
        # The middle of each row's picture, in the box at the row's left end.
        icon_x = left + PANEL_LEFT + 6 + 18 + 18

        def icons(shot: Screenshot) -> list[tuple[int, int, int]]:
            return [shot.pixel(icon_x, top + LIST_TOP + 2 + row * ROW_PITCH + 27) for row in range(4)]

        shot = eventually(app.sandbox, "panel-theme-icons",
                          lambda shot: set(THEME_ICONS.values()) <= set(icons(shot)))
        # The fourth kind has no picture in the theme: its row draws one of its own, in no theme colour.
        assert len([pixel for pixel in icons(shot) if pixel not in THEME_ICONS.values()]) == 1
