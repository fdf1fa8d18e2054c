#!/usr/bin/env python3
"""Drives a program on an X display with keystrokes and saves its windows as PNG.

Only the standard library and the X client libraries (libX11, libXtst) are
used. Commands, one per argument:

  wait:TITLE         wait until a window whose title starts with TITLE is mapped
  shot:TITLE:FILE    save that window (what is on screen in its rectangle) as FILE
  screen:FILE        save the whole screen as FILE (where a window lies on it)
  key:NAME           press and release a key (X keysym name: F2, Return, Escape)
  click:TITLE:X:Y    click the left button at X,Y inside that window
  sleep:SECONDS      wait
"""
import ctypes
import ctypes.util
import struct
import sys
import time
import zlib

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst") or "libXtst.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                           ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
x11.XInternAtom.restype = Atom
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int,
                                   Atom, ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_void_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                      ctypes.POINTER(Window)]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSetInputFocus.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_ulong]
x11.XRaiseWindow.argtypes = [ctypes.c_void_p, Window]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("xshot: cannot open the display")
root = x11.XDefaultRootWindow(display)
NET_WM_NAME = x11.XInternAtom(display, b"_NET_WM_NAME", False)
UTF8_STRING = x11.XInternAtom(display, b"UTF8_STRING", False)


def title_of(win):
    actual, fmt = Atom(), ctypes.c_int()
    count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    if x11.XGetWindowProperty(display, win, NET_WM_NAME, 0, 1024, False, UTF8_STRING, ctypes.byref(actual),
                              ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                              ctypes.byref(data)) != 0 or not data.value:
        return ""
    text = ctypes.string_at(data.value, count.value).decode("utf-8", "replace")
    x11.XFree(data)
    return text


def mapped_windows():
    r, parent = Window(), Window()
    children, n = ctypes.POINTER(Window)(), ctypes.c_uint()
    x11.XQueryTree(display, root, ctypes.byref(r), ctypes.byref(parent), ctypes.byref(children), ctypes.byref(n))
    result = []
    for i in range(n.value):
        w = children[i]
        attrs = XWindowAttributes()
        x11.XGetWindowAttributes(display, w, ctypes.byref(attrs))
        if attrs.map_state == 2:  # IsViewable
            result.append((w, title_of(w), attrs))
    if children:
        x11.XFree(children)
    return result  # bottom to top


def find(title, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        for w, t, attrs in reversed(mapped_windows()):
            if t.startswith(title):
                return w, attrs
        time.sleep(0.1)
    sys.exit(f"xshot: no window titled {title!r}; mapped: {[t for _, t, _ in mapped_windows()]}")


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def origin(win):
    x, y, child = ctypes.c_int(), ctypes.c_int(), Window()
    x11.XTranslateCoordinates(display, win, root, 0, 0, ctypes.byref(x), ctypes.byref(y), ctypes.byref(child))
    return x, y


def click(title, cx, cy):
    win, _ = find(title)
    x, y = origin(win)
    xtst.XTestFakeMotionEvent(display, -1, x.value + cx, y.value + cy, 0)
    xtst.XTestFakeButtonEvent(display, 1, True, 0)
    xtst.XTestFakeButtonEvent(display, 1, False, 0)
    x11.XFlush(display)


def shot(title, path):
    win, attrs = find(title)
    x, y = origin(win)
    save(x.value, y.value, attrs.width, attrs.height, path)


def screen(path):
    attrs = XWindowAttributes()
    x11.XGetWindowAttributes(display, root, ctypes.byref(attrs))
    save(0, 0, attrs.width, attrs.height, path)


def save(x, y, width, height, path):
    x11.XSync(display, False)
    img = x11.XGetImage(display, root, x, y, width, height, 0xFFFFFFFF, 2)  # ZPixmap
    if not img:
        sys.exit("xshot: XGetImage failed")
    im = img.contents
    if im.bits_per_pixel != 32:
        sys.exit(f"xshot: {im.bits_per_pixel} bits per pixel not handled")
    data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
    rows = []
    for row in range(im.height):
        line = data[row * im.bytes_per_line: row * im.bytes_per_line + im.width * 4]
        rgb = bytearray(im.width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]  # BGRX to RGB
        rows.append(bytes(rgb))
    with open(path, "wb") as f:
        f.write(png(im.width, im.height, rows))
    print(f"{path}: {im.width}x{im.height}")


def key(name):
    code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
    # Keys go to the topmost window of the program.
    windows = mapped_windows()
    if windows:
        x11.XSetInputFocus(display, windows[-1][0], 1, 0)  # RevertToPointerRoot, CurrentTime
    xtst.XTestFakeKeyEvent(display, code, True, 0)
    xtst.XTestFakeKeyEvent(display, code, False, 0)
    x11.XFlush(display)


for command in sys.argv[1:]:
    verb, _, rest = command.partition(":")
    if verb == "wait":
        find(rest)
    elif verb == "shot":
        title, _, path = rest.rpartition(":")
        shot(title, path)
    elif verb == "screen":
        screen(rest)
    elif verb == "click":
        title, cx, cy = rest.rsplit(":", 2)
        click(title, int(cx), int(cy))
        time.sleep(0.3)
    elif verb == "key":
        key(rest)
        time.sleep(0.3)
    elif verb == "sleep":
        time.sleep(float(rest))
    else:
        sys.exit(f"xshot: unknown command {command!r}")
