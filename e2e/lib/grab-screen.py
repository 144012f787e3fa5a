#!/usr/bin/env python3
# Writes a rectangle of the X display (the whole screen without one) to a PNG, as the program's
# window looks on the virtual display the suite runs on:
#   python3 grab-screen.py out.png [x y width height]
# Reads the screen through Xlib, so it needs nothing but the library the window already uses;
# the web view's own snapshot waits for a rendering update that a page at rest never makes.
import ctypes
import ctypes.util
import struct
import sys
import zlib

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library('X11'))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
class XImage(ctypes.Structure):
    _fields_ = [('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int), ('format', ctypes.c_int),
                ('data', ctypes.POINTER(ctypes.c_ubyte)), ('byte_order', ctypes.c_int), ('bitmap_unit', ctypes.c_int),
                ('bitmap_bit_order', ctypes.c_int), ('bitmap_pad', ctypes.c_int), ('depth', ctypes.c_int),
                ('bytes_per_line', ctypes.c_int), ('bits_per_pixel', ctypes.c_int)]
d = x11.XOpenDisplay(None)
root = x11.XDefaultRootWindow(d)
class Attr(ctypes.Structure):
    _fields_ = [('x', ctypes.c_int), ('y', ctypes.c_int), ('width', ctypes.c_int), ('height', ctypes.c_int)] + [('pad', ctypes.c_char * 256)]
a = Attr(); x11.XGetWindowAttributes(ctypes.c_void_p(d), ctypes.c_ulong(root), ctypes.byref(a))
x, y, w, h = (int(v) for v in sys.argv[2:6]) if len(sys.argv) > 5 else (0, 0, a.width, a.height)
img = ctypes.cast(x11.XGetImage(d, root, x, y, w, h, 0xFFFFFFFF, 2), ctypes.POINTER(XImage)).contents
raw = ctypes.string_at(img.data, img.bytes_per_line * h)
rows = bytearray()
for r in range(h):
    line = raw[r * img.bytes_per_line: r * img.bytes_per_line + w * 4]
    rows.append(0)
    px = bytearray(w * 3)
    px[0::3] = line[2::4]; px[1::3] = line[1::4]; px[2::3] = line[0::4]
    rows += px
def chunk(t, data):
    c = t + data
    return struct.pack('>I', len(data)) + c + struct.pack('>I', zlib.crc32(c) & 0xffffffff)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(bytes(rows), 6)) + chunk(b'IEND', b'')
open(sys.argv[1], 'wb').write(png)
