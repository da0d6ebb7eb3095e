#!/usr/bin/env python3
"""Draws the app's icons and pictures as PNG files in this folder (standard library only).

Each icon is a list of layers; a layer is a shape (a function of x, y in 0..1 that says whether the point
is inside) and a colour. Pixels are 4x4 supersampled for smooth edges. Icons used as templates are drawn
white on transparent; the app tints them. The what's-new pictures are layers too, in points (200 x 160),
and a colour may be a function of the point (gradients). Run: python3 draw_icons.py
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 60  # pixels, drawn at 2 pixels per point (30 points)
WHITE = (255, 255, 255, 255)


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def over(pixel, colour, ca):
    """`colour` with the alpha `ca` laid over `pixel` (r, g, b, a; a in 0..1): source over, straight alpha."""
    r, g, b, a = pixel
    out_a = ca + a * (1 - ca)
    if out_a > 0:
        r = (colour[0] * ca + r * a * (1 - ca)) / out_a
        g = (colour[1] * ca + g * a * (1 - ca)) / out_a
        b = (colour[2] * ca + b * a * (1 - ca)) / out_a
    return (r, g, b, out_a)


def render(layers, size=SIZE):
    rows = []
    n = 4
    for py in range(size):
        row = []
        for px in range(size):
            pixel = (0.0, 0.0, 0.0, 0.0)
            for colour, shape in layers:
                cover = 0
                for sy in range(n):
                    for sx in range(n):
                        if shape((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size):
                            cover += 1
                if not cover:
                    continue
                pixel = over(pixel, colour, colour[3] / 255 * cover / (n * n))
            r, g, b, a = pixel
            row += [round(r), round(g), round(b), round(a * 255)]
        rows.append(row)
    return rows


# Shapes in unit coordinates.
def circle(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def ring(cx, cy, radius, width):
    return lambda x, y: (radius - width) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def rect(x0, y0, x1, y1, radius=0.0):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        dx = max(x0 + radius - x, 0, x - (x1 - radius))
        dy = max(y0 + radius - y, 0, y - (y1 - radius))
        return dx * dx + dy * dy <= radius * radius
    return inside


def frame(x0, y0, x1, y1, width, radius=0.0):
    outer = rect(x0, y0, x1, y1, radius)
    inner = rect(x0 + width, y0 + width, x1 - width, y1 - width, max(radius - width, 0))
    return lambda x, y: outer(x, y) and not inner(x, y)


def polygon(points):
    def inside(x, y):
        hit = False
        for i in range(len(points)):
            (xa, ya), (xb, yb) = points[i], points[(i + 1) % len(points)]
            if (ya > y) != (yb > y) and x < (xb - xa) * (y - ya) / (yb - ya) + xa:
                hit = not hit
        return hit
    return inside


def line(xa, ya, xb, yb, width):
    def inside(x, y):
        dx, dy = xb - xa, yb - ya
        t = max(0, min(1, ((x - xa) * dx + (y - ya) * dy) / (dx * dx + dy * dy)))
        return (x - xa - t * dx) ** 2 + (y - ya - t * dy) ** 2 <= (width / 2) ** 2
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1


def eye():
    outline = minus(ellipse(0.5, 0.5, 0.42, 0.26), ellipse(0.5, 0.5, 0.34, 0.19))
    return union(outline, circle(0.5, 0.5, 0.12))


def padlock(open_):
    body = rect(0.22, 0.45, 0.78, 0.86, 0.06)
    shackle = minus(ring(0.5, 0.42, 0.2, 0.07), lambda x, y: y > 0.42)
    legs = union(rect(0.3, 0.4, 0.37, 0.47), rect(0.63, 0.4 if not open_ else 0.2, 0.7, 0.47))
    if open_:
        shackle = minus(ring(0.5, 0.3, 0.2, 0.07), lambda x, y: y > 0.3)
        legs = union(rect(0.3, 0.29, 0.37, 0.47), rect(0.63, 0.29, 0.7, 0.34))
    keyhole = circle(0.5, 0.63, 0.055)
    return union(minus(body, keyhole), shackle, legs)


def layers_stack(arrow_up):
    top = polygon([(0.5, 0.18), (0.86, 0.36), (0.5, 0.54), (0.14, 0.36)])
    middle = minus(polygon([(0.5, 0.38), (0.86, 0.56), (0.5, 0.74), (0.14, 0.56)]),
                   polygon([(0.5, 0.3), (0.95, 0.5), (0.5, 0.66), (0.05, 0.5)]))
    lower = minus(polygon([(0.5, 0.5), (0.86, 0.68), (0.5, 0.86), (0.14, 0.68)]),
                  polygon([(0.5, 0.42), (0.95, 0.62), (0.5, 0.78), (0.05, 0.62)]))
    shape = union(top, middle, lower)
    return shape if arrow_up else minus(shape, line(0.2, 0.2, 0.8, 0.8, 0.0))


TEMPLATES = {
    "icon-animate": union(ring(0.5, 0.5, 0.4, 0.07), polygon([(0.42, 0.33), (0.68, 0.5), (0.42, 0.67)])),
    "icon-animation-stop": union(ring(0.5, 0.5, 0.4, 0.07), rect(0.36, 0.36, 0.64, 0.64, 0.04)),
    "icon-mask-erase": union(polygon([(0.18, 0.62), (0.5, 0.3), (0.76, 0.56), (0.44, 0.88)]), line(0.5, 0.3, 0.66, 0.14, 0.0),
                             frame(0.15, 0.12, 0.85, 0.82, 0.0), rect(0.1, 0.86, 0.9, 0.9)),
    "icon-mask-fill": union(polygon([(0.5, 0.12), (0.74, 0.5), (0.26, 0.5)]), circle(0.5, 0.58, 0.25)),
    "icon-clear": union(line(0.26, 0.26, 0.74, 0.74, 0.09), line(0.74, 0.26, 0.26, 0.74, 0.09)),
    "icon-blending": union(ring(0.38, 0.5, 0.26, 0.06), circle(0.62, 0.5, 0.26)),
    "icon-delete": union(rect(0.24, 0.3, 0.76, 0.34), rect(0.4, 0.2, 0.6, 0.3, 0.03),
                         minus(rect(0.3, 0.36, 0.7, 0.86, 0.05), union(rect(0.4, 0.44, 0.45, 0.78), rect(0.55, 0.44, 0.6, 0.78)))),
    "icon-duplicate": union(frame(0.16, 0.16, 0.62, 0.62, 0.06, 0.06), frame(0.38, 0.38, 0.84, 0.84, 0.06, 0.06)),
    "icon-layer-lock": padlock(False),
    "icon-layer-unlock": padlock(True),
    "icon-layer-on": eye(),
    "icon-layer-off": union(minus(eye(), line(0.18, 0.18, 0.82, 0.82, 0.14)), line(0.2, 0.2, 0.8, 0.8, 0.06)),
    "icon-layers-open": union(layers_stack(True), polygon([(0.5, 0.02), (0.62, 0.14), (0.38, 0.14)])),
    "icon-layers-close": layers_stack(True),
    "icon-play": polygon([(0.3, 0.2), (0.8, 0.5), (0.3, 0.8)]),
    "icon-pause": union(rect(0.26, 0.2, 0.42, 0.8, 0.03), rect(0.58, 0.2, 0.74, 0.8, 0.03)),
    "icon-add-layer": union(line(0.5, 0.2, 0.5, 0.8, 0.09), line(0.2, 0.5, 0.8, 0.5, 0.09)),
    "icon-blank": frame(0.18, 0.18, 0.82, 0.82, 0.06, 0.12),
    "icon-export-video": union(rect(0.12, 0.3, 0.66, 0.7, 0.06), polygon([(0.68, 0.5), (0.9, 0.32), (0.9, 0.68)])),
    "icon-export-livephoto": union(circle(0.5, 0.5, 0.12), ring(0.5, 0.5, 0.27, 0.05), ring(0.5, 0.5, 0.42, 0.035)),
    # The services of the crop templates, told apart by shape alone (the template cell tints them):
    # a camera, two people, a stopwatch, a speech bubble and a phone.
    "icon-instagram": union(minus(union(rect(0.1, 0.28, 0.9, 0.82, 0.1), rect(0.32, 0.18, 0.6, 0.32, 0.04)),
                                  union(circle(0.5, 0.56, 0.2), circle(0.78, 0.38, 0.045))),
                            circle(0.5, 0.56, 0.11)),
    "icon-facebook": union(minus(union(circle(0.66, 0.3, 0.13), minus(ellipse(0.66, 0.78, 0.25, 0.24), lambda x, y: y > 0.8)),
                                 union(circle(0.38, 0.4, 0.19), ellipse(0.38, 0.88, 0.33, 0.3))),
                           circle(0.38, 0.4, 0.14), minus(ellipse(0.38, 0.88, 0.28, 0.25), lambda x, y: y > 0.9)),
    "icon-snapchat": union(ring(0.5, 0.56, 0.36, 0.08), rect(0.4, 0.06, 0.6, 0.14, 0.03), rect(0.46, 0.12, 0.54, 0.22),
                           line(0.5, 0.56, 0.5, 0.34, 0.08), line(0.5, 0.56, 0.66, 0.64, 0.08)),
    "icon-twitter": minus(union(rect(0.08, 0.16, 0.92, 0.7, 0.14), polygon([(0.24, 0.66), (0.46, 0.66), (0.18, 0.9)])),
                          union(circle(0.3, 0.43, 0.07), circle(0.5, 0.43, 0.07), circle(0.7, 0.43, 0.07))),
    "icon-apple": union(frame(0.26, 0.05, 0.74, 0.95, 0.06, 0.1), rect(0.41, 0.1, 0.59, 0.16, 0.03),
                        polygon([(0.32, 0.89), (0.32, 0.74), (0.45, 0.56), (0.55, 0.7), (0.61, 0.62), (0.68, 0.72), (0.68, 0.89)])),
}

BADGES = {
    "icon-pixabay": [((44, 160, 90, 255), rect(0.08, 0.08, 0.92, 0.92, 0.22)),
                     (WHITE, union(rect(0.32, 0.24, 0.42, 0.78), minus(ellipse(0.5, 0.4, 0.2, 0.16), ellipse(0.5, 0.4, 0.1, 0.07))))],
    "icon-unsplash": [((20, 20, 20, 255), rect(0.08, 0.08, 0.92, 0.92, 0.22)),
                      (WHITE, union(rect(0.38, 0.22, 0.62, 0.4), minus(rect(0.24, 0.48, 0.76, 0.78), rect(0.38, 0.48, 0.62, 0.62))))],
    "icon-iOS-photos": [((255, 255, 255, 255), rect(0.06, 0.06, 0.94, 0.94, 0.22))] + [
        (colour, ellipse(0.5 + 0.17 * math.cos(a), 0.5 + 0.17 * math.sin(a), 0.16, 0.16))
        for a, colour in zip([i * math.pi / 4 for i in range(8)],
                             [(251, 188, 5, 200), (255, 120, 40, 200), (234, 67, 53, 200), (200, 60, 160, 200),
                              (120, 80, 220, 200), (66, 133, 244, 200), (52, 168, 83, 200), (160, 200, 40, 200)])],
}


# The what's-new pictures: 200 x 160 points at 2 pixels per point, one for each page's news.
PICTURE_W, PICTURE_H = 200, 160


def render_picture(layers, scale=2, n=3):
    """Like render, for a picture in points; a layer's colour is an RGBA tuple or a function of (x, y)."""
    rows = []
    for py in range(PICTURE_H * scale):
        row = []
        for px in range(PICTURE_W * scale):
            samples = [((px + (sx + 0.5) / n) / scale, (py + (sy + 0.5) / n) / scale)
                       for sy in range(n) for sx in range(n)]
            pixel = (0.0, 0.0, 0.0, 0.0)
            for colour, shape in layers:
                inside = [p for p in samples if shape(*p)]
                if not inside:
                    continue
                c = colour(*inside[len(inside) // 2]) if callable(colour) else colour
                pixel = over(pixel, c, c[3] / 255 * len(inside) / len(samples))
            r, g, b, a = pixel
            row += [round(r), round(g), round(b), round(a * 255)]
        rows.append(row)
    return rows


def everywhere(x, y):
    return True


def vertical(top, bottom, y0=0.0, y1=float(PICTURE_H)):
    """A gradient from `top` at y0 to `bottom` at y1."""
    def colour(x, y):
        t = min(1.0, max(0.0, (y - y0) / (y1 - y0)))
        return tuple(round(top[i] + (bottom[i] - top[i]) * t) for i in range(4))
    return colour


def wavy_band(y_mid, amplitude, thickness, x0, x1, phase=0.0):
    return lambda x, y: x0 <= x <= x1 and abs(y - (y_mid + amplitude * math.sin(x / 14 + phase))) <= thickness / 2


def arrow(xa, ya, xb, yb, width, head):
    """A straight arrow from (xa, ya) to (xb, yb) with a triangular head."""
    dx, dy = xb - xa, yb - ya
    length = math.hypot(dx, dy)
    ux, uy = dx / length, dy / length
    base = (xb - ux * head, yb - uy * head)
    tip = polygon([(xb, yb), (base[0] - uy * head * 0.6, base[1] + ux * head * 0.6),
                   (base[0] + uy * head * 0.6, base[1] - ux * head * 0.6)])
    return union(line(xa, ya, base[0], base[1], width), tip)


def landscape():
    """A small photograph: sky, sun, two mountains and a lake."""
    return [
        (vertical((120, 180, 240, 255), (250, 215, 170, 255), 0, 100), everywhere),
        ((255, 236, 150, 255), circle(150, 42, 16)),
        ((95, 110, 150, 255), polygon([(-10, 105), (55, 38), (120, 105)])),
        ((70, 90, 125, 255), polygon([(60, 105), (125, 52), (215, 105)])),
        ((240, 245, 255, 255), polygon([(55, 38), (68, 51), (58, 49), (48, 54), (42, 51)])),
        (vertical((70, 140, 200, 255), (30, 80, 140, 255), 100, 160), rect(-1, 100, 201, 161)),
    ]


def checkered_pattern(tile=8):
    def colour(x, y):
        v = 255 if (int(x // tile) + int(y // tile)) % 2 == 0 else 210
        return (v, v, v, 255)
    return colour


def picture_bring_to_life():
    """Paint where the picture should move: the animate brush over the lake, with the flow it gives."""
    stroke = union(wavy_band(122, 4, 16, 20, 180), circle(20, 122 + 4 * math.sin(20 / 14), 8),
                   circle(180, 122 + 4 * math.sin(180 / 14), 8))
    arrows = union(arrow(40, 138, 78, 138, 3, 8), arrow(95, 146, 133, 146, 3, 8), arrow(130, 132, 168, 132, 3, 8))
    return landscape() + [
        ((255, 80, 120, 120), stroke),
        ((255, 255, 255, 235), arrows),
        ((255, 255, 255, 255), ring(180, 122 + 4 * math.sin(180 / 14), 11, 2)),
    ]


def picture_layers():
    """Stack pictures and blend them: three photographs stacked, the top one blended over the others."""
    def card(x, y, w, h):
        return rect(x, y, x + w, y + h, 8)
    return [
        ((236, 240, 246, 255), everywhere),
        ((0, 0, 0, 40), card(24, 30, 96, 76)),
        (vertical((255, 170, 90, 255), (200, 70, 110, 255), 26, 102), card(22, 26, 96, 76)),
        ((255, 230, 140, 255), circle(88, 50, 10)),
        ((0, 0, 0, 40), card(56, 52, 96, 76)),
        (vertical((150, 215, 255, 255), (90, 170, 90, 255), 48, 124), card(54, 48, 96, 76)),
        ((60, 130, 70, 255), minus(ellipse(100, 124, 60, 26), lambda x, y: not card(54, 48, 96, 76)(x, y))),
        ((0, 0, 0, 40), card(90, 74, 96, 76)),
        (vertical((120, 90, 220, 150), (60, 160, 240, 150), 70, 146), card(88, 70, 96, 76)),
        ((255, 255, 255, 255), frame(88, 70, 184, 146, 2, 8)),
    ]


def picture_masks():
    """Erase and fill to keep parts still: part of the photograph erased to the checkerboard, the eraser on it."""
    erased = union(*[circle(40 + 8 * i, 60 + 12 * math.sin(i / 2.2), 18) for i in range(9)])
    return landscape() + [
        (checkered_pattern(), erased),
        ((255, 255, 255, 255), ring(104, 60 + 12 * math.sin(8 / 2.2), 20, 2.5)),
        ((255, 255, 255, 230), polygon([(150, 112), (172, 90), (186, 104), (164, 126)])),
        ((250, 120, 140, 255), polygon([(164, 126), (150, 112), (142, 120), (156, 134)])),
    ]


def picture_live_photos():
    """Export videos and live photos: a frame of film with the play button and the live-photo rings."""
    holes = union(*[rect(x, 12, x + 8, 20, 2) for x in range(18, 190, 18)],
                  *[rect(x, 140, x + 8, 148, 2) for x in range(18, 190, 18)])
    return [
        ((30, 32, 38, 255), rect(6, 4, 194, 156, 10)),
        ((236, 240, 246, 255), holes),
        (vertical((120, 180, 240, 255), (250, 190, 140, 255), 28, 132), rect(20, 28, 180, 132, 6)),
        ((70, 90, 125, 255), polygon([(20, 132), (20, 110), (70, 70), (120, 118), (150, 96), (180, 118), (180, 132)])),
        ((0, 0, 0, 90), circle(100, 80, 24)),
        ((255, 255, 255, 255), polygon([(92, 66), (116, 80), (92, 94)])),
        ((255, 255, 255, 255), union(circle(160, 46, 3.5), ring(160, 46, 8, 1.8), ring(160, 46, 12.5, 1.4))),
    ]


PICTURES = {
    "whats-new-animate": picture_bring_to_life,
    "whats-new-layers": picture_layers,
    "whats-new-masks": picture_masks,
    "whats-new-export": picture_live_photos,
}


def checkered():
    size, tile = 400, 20
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            v = 255 if ((x // tile) + (y // tile)) % 2 == 0 else 204
            row += [v, v, v, 255]
        rows.append(row)
    return size, rows


def main():
    for name, shape in TEMPLATES.items():
        write_png(os.path.join(HERE, name + "@2x.png"), SIZE, SIZE, render([(WHITE, shape)]))
    for name, layers in BADGES.items():
        write_png(os.path.join(HERE, name + "@2x.png"), SIZE, SIZE, render(layers))
    for name, picture in PICTURES.items():
        write_png(os.path.join(HERE, name + "@2x.png"), PICTURE_W * 2, PICTURE_H * 2, render_picture(picture()))
    size, rows = checkered()
    write_png(os.path.join(HERE, "checkered background@2x.png"), size, size, rows)
    with open(os.path.join(HERE, "template-images.txt"), "w") as f:
        f.write("# Icons drawn in the tint colour (their alpha is the shape).\n")
        f.write("".join(name + "\n" for name in sorted(TEMPLATES)))


if __name__ == "__main__":
    main()
