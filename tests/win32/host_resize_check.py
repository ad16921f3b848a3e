#!/usr/bin/env python3
"""The Win32 window made smaller by the X server's side, as a window manager does when it
drags a corner: Wine tells a window manager no minimum size, so the window must take its own
size back. Usage: host_resize_check.py WINE EXE. Starts EXE under WINE, finds its main window
by the process id, asks the X server for 528x290 and waits for the window to return to the
size it opened with. Exit status 0 when it does."""
import ctypes
import os
import signal
import subprocess
import sys
import time

X = ctypes.cdll.LoadLibrary("libX11.so.6")
c_ulong_p = ctypes.POINTER(ctypes.c_ulong)


class WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong),
                ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("screen", ctypes.c_void_p)]


# Windows of other programs may go while the tree is read: their errors are not ours.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
ignore_errors = ERROR_HANDLER(lambda display, event: 0)
X.XSetErrorHandler.argtypes = [ERROR_HANDLER]
X.XSetErrorHandler(ignore_errors)
X.XOpenDisplay.restype = ctypes.c_void_p
X.XOpenDisplay.argtypes = [ctypes.c_char_p]
X.XDefaultRootWindow.restype = ctypes.c_ulong
X.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
X.XInternAtom.restype = ctypes.c_ulong
X.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
X.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, c_ulong_p, c_ulong_p,
                         ctypes.POINTER(c_ulong_p), ctypes.POINTER(ctypes.c_uint)]
X.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                 ctypes.c_long, ctypes.c_int, ctypes.c_ulong, c_ulong_p,
                                 ctypes.POINTER(ctypes.c_int), c_ulong_p, c_ulong_p,
                                 ctypes.POINTER(ctypes.c_void_p)]
X.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                   ctypes.POINTER(WindowAttributes)]
X.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
X.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
X.XFree.argtypes = [ctypes.c_void_p]


def window_pid(display, window, atom):
    kind, fmt = ctypes.c_ulong(), ctypes.c_int()
    count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    if X.XGetWindowProperty(display, window, atom, 0, 1, 0, 0, ctypes.byref(kind),
                            ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                            ctypes.byref(data)) != 0 or not data.value:
        return None
    pid = ctypes.cast(data, c_ulong_p)[0] if count.value else None
    X.XFree(data)
    return pid


def size_of(display, window):
    attributes = WindowAttributes()
    X.XGetWindowAttributes(display, window, ctypes.byref(attributes))
    return attributes.width, attributes.height, attributes.map_state


def main_window(display, pid):
    """The largest mapped top-level window of process `pid`, or None."""
    atom = X.XInternAtom(display, b"_NET_WM_PID", 0)
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = c_ulong_p(), ctypes.c_uint()
    X.XQueryTree(display, X.XDefaultRootWindow(display), ctypes.byref(root),
                 ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count))
    best, best_area = None, 0
    for i in range(count.value):
        window = children[i]
        if window_pid(display, window, atom) != pid:
            continue
        width, height, mapped = size_of(display, window)
        if mapped == 2 and width * height > best_area:  # IsViewable
            best, best_area = window, width * height
    if children:
        X.XFree(children)
    return best


def wait_for(what, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = what()
        if value:
            return value
        time.sleep(0.2)
    return None


def main():
    wine, exe = sys.argv[1], sys.argv[2]
    display = X.XOpenDisplay(None)
    if not display:
        print("no X display")
        return 1
    program = subprocess.Popen([wine, exe], cwd=os.path.dirname(exe),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # Opened and fitted: its size stays the same for a moment.
        window = wait_for(lambda: main_window(display, program.pid), 90)
        if not window:
            print("the window did not open")
            return 1
        opened = None
        for _ in range(50):
            time.sleep(0.2)
            now = size_of(display, window)[:2]
            if now == opened:
                break
            opened = now
        print("opened %dx%d" % opened)
        X.XResizeWindow(display, window, 528, 290)
        X.XSync(display, 0)
        time.sleep(0.5)
        back = wait_for(lambda: size_of(display, window)[:2] == opened, 10)
        now = size_of(display, window)[:2]
        print("after a resize to 528x290: %dx%d" % now)
        return 0 if back else 1
    finally:
        program.send_signal(signal.SIGTERM)
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()


if __name__ == "__main__":
    sys.exit(main())
