// Writes the game's UI art from code into the content folder given: ui/*.png and the 9-slice sprite files
// ui/*.json that name them. One cartoon look for all of it: rounded shapes with a dark outline, a soft drop
// shadow, a light-to-dark fill and a gloss on top. Shapes are signed distances in pixels, so every edge is
// anti-aliased the same way; the title's letters come from the round font given.
// The same bytes every run, so the committed files can be checked against fresh ones.
//
// Usage: make_ui_art <content folder> <title font .ttf>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

namespace fs = std::filesystem;

// Each picture is built back to front: a shape is a function giving a signed distance at a point,
// a paint is a function giving a colour there, and the picture samples both at its pixels and
// blends the result over what is already present. Bigger shapes are made by wrapping smaller ones,
// and the cartoon and glyph helpers turn one shape into a stack of such draws, so the order of
// calls decides what covers what. Finished pictures are encoded in memory and handed to one output
// object, which remembers a reported write error. The entry point makes the folder, tries the font
// first, draws the rest, then turns that flag into the exit code.
constexpr double kPi = 3.14159265358979323846;

// Channels run from 0 to 1 with straight alpha: colour is not multiplied by A. Three values in
// braces give an opaque colour because A defaults to 1. Nothing here limits the range; that
// happens when the bytes are made.
struct Rgba {
    double R, G, B, A = 1;
};

// Takes red from the top byte and blue from the lowest. For example 0x4cc94a gives 76/255, 201/255
// and 74/255, about 0.30, 0.79 and 0.29.
Rgba Hex(unsigned rgb, double a = 1) {
    return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, a};
}
// The clamp on t matters to the gradients, which pass values outside 0 to 1 for points beyond
// their ends and rely on getting the end colour back. Alpha is mixed along with the colour.
Rgba Mix(Rgba a, Rgba b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t, a.A + (b.A - a.A) * t};
}
// The white it mixes towards carries the colour's own alpha, so a see-through colour stays exactly
// as see-through. Darker does the same with black.
Rgba Lighter(Rgba c, double t) {
    return Mix(c, {1, 1, 1, c.A}, t);
}
Rgba Darker(Rgba c, double t) {
    return Mix(c, {0, 0, 0, c.A}, t);
}
Rgba WithAlpha(Rgba c, double a) {
    c.A = a;
    return c;
}

// The one outline colour of the whole set, and the glyphs' face.
const Rgba kInk = Hex(0x23283f);
const Rgba kGlyph = Hex(0xfbfcff);

// ---- shapes: signed distance in pixels, negative inside -------------------------------------------------

using Sdf = std::function<double(double x, double y)>;

Sdf Circle(double cx, double cy, double r) {
    return [=](double x, double y) { return std::hypot(x - cx, y - cy) - r; };
}
Sdf Ellipse(double cx, double cy, double rx, double ry) {
    // The first-order distance (the implicit value over its gradient): exact on the rim, near enough off it.
    return [=](double x, double y) {
        // u and v are the offsets in units of the half axes, so k is 1 on the rim whatever the
        // ellipse's proportions. Along an axis the result is exact: with rx 60, a point 120 to the
        // right of the centre has k = 2 and gradient 1/60, giving (2 - 1) * 60 = 60 pixels
        // outside.
        const double u = (x - cx) / rx, v = (y - cy) / ry;
        const double k = std::hypot(u, v);
        // At the centre the gradient would be zero over zero. The shorter half axis is the true
        // depth there, so it is returned directly.
        if (k < 1e-9) return -std::min(rx, ry);
        const double gradient = std::hypot(u / rx, v / ry) / k;
        return (k - 1) / gradient;
    };
}
// A box centred on (cx, cy) with half sizes hx, hy and corners of radius r.
Sdf RoundBox(double cx, double cy, double hx, double hy, double r) {
    return [=](double x, double y) {
        // qx and qy measure from an inner box shrunk by r. The first term of the result acts
        // outside that box and rounds the corners; the second gives the depth inside. For the
        // button face (half sizes 54 and 48, r 28) the centre has q = (-26, -20), so the result is
        // 0 - 20 - 28 = -48, the distance to the nearest side. With r equal to the smaller half
        // size the ends are full half circles.
        const double qx = std::fabs(x - cx) - hx + r, qy = std::fabs(y - cy) - hy + r;
        return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
    };
}
// A segment from a to b, r thick each side.
Sdf Capsule(double ax, double ay, double bx, double by, double r) {
    return [=](double x, double y) {
        const double px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
        // t is the place of the nearest point along the segment; clamping it to 0..1 is what makes
        // the ends round instead of running on as an endless line. The two ends must differ, as
        // the squared length is the divisor.
        const double t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return std::hypot(px - dx * t, py - dy * t) - r;
    };
}
// Any simple polygon, corners rounded by r (the polygon grows by r).
Sdf Polygon(std::vector<double> xy, double r = 0) {
    // Points come as x, y pairs in order round the outline, in either direction, and the last
    // joins the first. Neighbouring points must differ, because each edge's squared length is a
    // divisor below.
    return [xy = std::move(xy), r](double x, double y) {
        const std::size_t n = xy.size() / 2;
        double best = 1e30;
        bool inside = false;
        // j trails i by one and starts at the last point, so the closing edge is handled by the
        // same loop.
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const double ax = xy[2 * j], ay = xy[2 * j + 1], bx = xy[2 * i], by = xy[2 * i + 1];
            const double dx = bx - ax, dy = by - ay, px = x - ax, py = y - ay;
            const double t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            best = std::min(best, std::hypot(px - dx * t, py - dy * t));
            // Counts the edges crossed by a ray going right; an odd count means inside. Testing
            // one end with > on both sides of the != makes a corner shared by two edges count
            // once, and it also skips level edges, so dy is never zero in the division.
            if ((ay > y) != (by > y) && x < ax + (y - ay) * dx / dy) inside = !inside;
        }
        // The sign is settled before r is taken off, so r moves the whole outline outwards and
        // rounds the outer corners.
        return (inside ? -best : best) - r;
    };
}
// A ring of radius r, w thick each side, kept only between the angles a0 and a1 (radians, clockwise on
// screen from +x), with round ends.
Sdf Arc(double cx, double cy, double r, double w, double a0, double a1) {
    return [=](double x, double y) {
        // atan2 gives -pi to pi, and the loop can only lift the angle until it reaches a0, so a0
        // must be at least -pi. With y pointing down, straight above the centre is -pi/2; for the
        // lock's shackle, which runs from pi to 2 pi, it is lifted to 1.5 pi and falls inside the
        // arc.
        double a = std::atan2(y - cy, x - cx);
        while (a < a0) a += 2 * kPi;
        if (a <= a1) return std::fabs(std::hypot(x - cx, y - cy) - r) - w;
        // Outside the span the nearest part is one of the two ends, so the distance is to the
        // closer end point less w, which draws the round caps.
        const double e0 = std::hypot(x - cx - r * std::cos(a0), y - cy - r * std::sin(a0));
        const double e1 = std::hypot(x - cx - r * std::cos(a1), y - cy - r * std::sin(a1));
        return std::min(e0, e1) - w;
    };
}
// Returns points * 2 corners, alternating between the outer and inner radius. The -pi/2 puts the
// first outer tip straight up on a screen whose y points down.
std::vector<double> StarPoints(double cx, double cy, double outer, double inner, int points,
                               double turn = 0) {
    std::vector<double> xy;
    for (int i = 0; i < points * 2; ++i) {
        const double a = -kPi / 2 + turn + i * kPi / points;
        const double r = i % 2 == 0 ? outer : inner;
        xy.push_back(cx + r * std::cos(a));
        xy.push_back(cy + r * std::sin(a));
    }
    return xy;
}
// The star is made smaller first because Polygon grows by the rounding. With outer 56 and round 7
// the tips are placed at 49 and the growth brings them back to 56.
Sdf Star(double cx, double cy, double outer, double inner, double round) {
    return Polygon(StarPoints(cx, cy, outer - round, inner - round * 0.5, 5), round);
}
// A heart filling about 2s across, its middle at (cx, cy).
Sdf Heart(double cx, double cy, double s) {
    std::vector<double> xy;
    for (int i = 0; i < 96; ++i) {
        const double t = 2 * kPi * i / 96;
        const double hx = 16 * std::pow(std::sin(t), 3);
        // hx spans -16 to 16 and hy goes down to -17 at the tip. Adding 2 roughly centres the
        // height, and the minus sign below flips it for y pointing down. With s 52 and cy 66, as
        // in the heart icon, the tip lands at 66 + 15 * 52 / 17, about 112, which is the bottom
        // given to its gradient.
        const double hy = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        xy.push_back(cx + hx * s / 17);
        xy.push_back(cy - (hy + 2) * s / 17);
    }
    return Polygon(std::move(xy));
}

// A point is in the union when either distance is negative, so the lower one decides. The returned
// function holds copies of both shapes, as the other combiners here do, so the arguments may be
// temporaries.
Sdf Union(Sdf a, Sdf b) {
    return [=](double x, double y) { return std::min(a(x, y), b(x, y)); };
}
// Starting from a huge distance means an empty list gives a shape that is nowhere, not an error.
Sdf Union(std::vector<Sdf> all) {
    return [all = std::move(all)](double x, double y) {
        double d = 1e30;
        for (const Sdf& s : all) d = std::min(d, s(x, y));
        return d;
    };
}
// A union whose joints are filleted over k pixels.
Sdf SmoothUnion(Sdf a, Sdf b, double k) {
    return [=](double x, double y) {
        const double da = a(x, y), db = b(x, y);
        // h moves from 0 to 1 as the nearer shape changes from b to a. Once the distances differ
        // by k or more, it reaches an end and the result is the plain minimum. Where they are
        // equal the joint gains k / 4: with k = 6 a point on both rims becomes -1.5, inside the
        // fillet. k must be above zero.
        const double h = std::clamp(0.5 + 0.5 * (db - da) / k, 0.0, 1.0);
        return db + (da - db) * h - k * h * (1 - h);
    };
}
// Negating b swaps its inside and outside, and the larger distance keeps only points that pass
// both tests. Shape minus a shifted copy of itself is used throughout to cut a band along one
// edge.
Sdf Minus(Sdf a, Sdf b) {
    return [=](double x, double y) { return std::max(a(x, y), -b(x, y)); };
}
Sdf Both(Sdf a, Sdf b) {
    return [=](double x, double y) { return std::max(a(x, y), b(x, y)); };
}
// Lowers the distance everywhere, which moves the rim outwards by that many pixels. A negative
// amount shrinks the shape, as the gloss and the hollow icons need.
Sdf Grow(Sdf a, double by) {
    return [=](double x, double y) { return a(x, y) - by; };
}
// Moves the shape by looking up the point in the opposite direction; positive dy moves it down the
// picture.
Sdf Shift(Sdf a, double dx, double dy) {
    return [=](double x, double y) { return a(x - dx, y - dy); };
}
// The sampled point is turned back by the angle, so the shape itself turns forwards, clockwise on
// screen for a positive angle. The sine and cosine are worked out once and kept, because the inner
// function runs for each pixel.
Sdf Rotate(Sdf a, double cx, double cy, double angle) {
    const double c = std::cos(-angle), s = std::sin(-angle);
    return [=](double x, double y) {
        const double px = x - cx, py = y - cy;
        return a(cx + px * c - py * s, cy + px * s + py * c);
    };
}
// Flips left and right about the middle of a picture `width` wide. The back icon is the next
// icon's arrow passed through this with 128.
Sdf Mirror(Sdf a, double width) {
    return [=](double x, double y) { return a(width - x, y); };
}

// ---- pictures ------------------------------------------------------------------------------------------

using Paint = std::function<Rgba(double x, double y)>;

Paint Solid(Rgba c) {
    return [=](double, double) { return c; };
}
// Top to bottom from `top` at y0 to `bottom` at y1.
Paint Vertical(Rgba top, Rgba bottom, double y0, double y1) {
    // y0 and y1 must differ. Points above y0 or below y1 get the end colours through the clamp in
    // Mix.
    return [=](double, double y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}

// Holds the pixels row by row from the top, as unrounded colours with straight alpha, starting
// fully transparent. Many layers can be stacked without adding rounding steps, since bytes are
// made only in Png.
class Picture {
public:
    Picture(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h, Rgba{0, 0, 0, 0}) {}
    // Shapes drawn from now on are scaled by `zoom` about the middle (coordinates stay the picture's).
    void Zoom(double zoom) { zoom_ = zoom; }
    int W() const { return w_; }
    int H() const { return h_; }

    // Lays `paint` over the picture where `shape` is, its edge softened over `soft` pixels.
    void Draw(const Sdf& shape, const Paint& paint, double soft = 1) {
        // Visits each pixel of the picture whatever the shape's size, so a shape needs no bounds
        // and may run off the edges.
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                // Takes the pixel's centre and maps it back through the zoom into the coordinates
                // the shape was written in. The paint receives the same mapped point, so gradients
                // shrink together with the shape.
                const double cx = w_ / 2.0 + (x + 0.5 - w_ / 2.0) / zoom_,
                             cy = h_ / 2.0 + (y + 0.5 - h_ / 2.0) / zoom_;
                // Multiplying by the zoom turns the distance back into output pixels, so edges
                // keep their softness at any zoom. With soft 1 a pixel half inside the rim is
                // fully covered, one on the rim gets 0.5 and one half outside gets nothing; soft 3
                // spreads that ramp over 1.5 pixels each way. soft must be above zero.
                const double cover = std::clamp(0.5 - shape(cx, cy) * zoom_ / soft, 0.0, 1.0);
                if (cover <= 0) continue;
                Rgba src = paint(cx, cy);
                src.A *= cover;
                Over(px_[static_cast<std::size_t>(y) * w_ + x], src);
            }
        }
    }
    void Draw(const Sdf& shape, Rgba c, double soft = 1) { Draw(shape, Solid(c), soft); }
    // Lays a coverage mask (one value per pixel, 0..1) painted with `paint`.
    void DrawMask(const std::vector<double>& mask, const Paint& paint) {
        // The mask must hold w_ * h_ values in the same row order as the pixels. The zoom does not
        // apply here, nor in Fill.
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                const double cover = mask[static_cast<std::size_t>(y) * w_ + x];
                if (cover <= 0) continue;
                Rgba src = paint(x + 0.5, y + 0.5);
                src.A *= std::min(cover, 1.0);
                Over(px_[static_cast<std::size_t>(y) * w_ + x], src);
            }
        }
    }
    // Pixels as a function of position, replacing what is there.
    void Fill(const Paint& paint) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) px_[static_cast<std::size_t>(y) * w_ + x] = paint(x + 0.5, y + 0.5);
    }

    std::vector<std::uint8_t> Png() const {
        std::vector<std::uint8_t> bytes(px_.size() * 4);
        for (std::size_t i = 0; i < px_.size(); ++i) {
            const Rgba& c = px_[i];
            const double v[4] = {c.R, c.G, c.B, c.A};
            for (int k = 0; k < 4; ++k)
                bytes[i * 4 + k] = static_cast<std::uint8_t>(std::lround(std::clamp(v[k], 0.0, 1.0) * 255));
            // Pixels whose alpha rounds to zero are given one fixed colour. Ray and Glow fill
            // their corners with a tint at alpha 0, and this drops that tint from the stored
            // bytes.
            if (bytes[i * 4 + 3] == 0) bytes[i * 4] = bytes[i * 4 + 1] = bytes[i * 4 + 2] = 0;
        }
        std::vector<std::uint8_t> png;
        // The encoder hands over its output through the callback, which appends to png, so the
        // file itself is written elsewhere. The last argument is the length of a row in bytes.
        stbi_write_png_to_func(
            [](void* context, void* data, int size) {
                auto* out = static_cast<std::vector<std::uint8_t>*>(context);
                out->insert(out->end(), static_cast<std::uint8_t*>(data),
                            static_cast<std::uint8_t*>(data) + size);
            },
            &png, w_, h_, 4, bytes.data(), w_ * 4);
        return png;
    }

private:
    static void Over(Rgba& dst, const Rgba& src) {
        const double a = src.A + dst.A * (1 - src.A);
        // Two fully transparent colours would lead to zero divided by zero below.
        if (a <= 0) {
            dst = {0, 0, 0, 0};
            return;
        }
        // Each colour counts by its own alpha and the sum is divided by the new alpha. White at
        // 0.5 over an empty pixel gives 0.5 / 0.5 = 1 at alpha 0.5, so soft edges stay white
        // instead of being darkened by the empty pixel's black.
        dst.R = (src.R * src.A + dst.R * dst.A * (1 - src.A)) / a;
        dst.G = (src.G * src.A + dst.G * dst.A * (1 - src.A)) / a;
        dst.B = (src.B * src.A + dst.B * dst.A * (1 - src.A)) / a;
        dst.A = a;
    }

    int w_, h_;
    // Used as a divisor when drawing, so it must not be zero.
    double zoom_ = 1;
    std::vector<Rgba> px_;
};

// The house look for one shape: a soft shadow below, the ink outline, a fill from light at `top` to the
// colour at `bottom`, a darker rim along the bottom and a gloss along the top.
struct Look {
    // Width of the ink in pixels; zero leaves the layer out. Some callers fill this struct by
    // position, as in Look{6, 0, 0.2} for outline, shadow and gloss, so the order of the fields
    // matters.
    double Outline = 5;
    double Shadow = 4;  // drop of the shadow, pixels
    // Alpha of the white gloss before the shape's own alpha is applied; zero leaves it out.
    double Gloss = 0.35;
    Rgba Ink = kInk;
};

// `top` and `bottom` should be the shape's real upper and lower edges: they place the gradient,
// and their difference h also sizes the rim and the gloss. Each layer's alpha is scaled by the
// colour's, so a see-through colour fades the whole look. The layers must stay in this order,
// since each covers part of the one before.
void Cartoon(Picture& p, const Sdf& shape, Rgba colour, double top, double bottom, const Look& look = {}) {
    const double h = bottom - top;
    // The shadow is grown by the outline's width, otherwise the outline drawn next would hide more
    // of it. It is dropped by Shadow pixels and blurred over 3.
    if (look.Shadow > 0)
        p.Draw(Grow(Shift(shape, 0, look.Shadow), look.Outline), Rgba{0, 0, 0, 0.28 * colour.A}, 3);
    if (look.Outline > 0)
        p.Draw(Grow(shape, look.Outline), WithAlpha(look.Ink, std::max(look.Ink.A * colour.A, 0.0)));
    p.Draw(shape, Vertical(Lighter(colour, 0.28), Darker(colour, 0.06), top, bottom));
    // The rim: what lies inside the shape but not inside it lifted a little.
    const double rim = std::max(2.0, h * 0.08);
    // Taking away a copy lifted by `rim` leaves a band along the lower edges only. For a shape 100
    // high the band is 8 pixels deep, and the floor of 2 keeps it visible on small ones.
    p.Draw(Minus(shape, Shift(shape, 0, -rim)), WithAlpha(Darker(colour, 0.22), 0.75 * colour.A));
    if (look.Gloss > 0) {
        const double inset = std::max(2.0, h * 0.07);
        // The shrunken shape less a copy lowered by 38 percent of the height leaves a cap along
        // the top, held off the edge by the inset. For a height of 100 the inset is 7 and the
        // lowered copy starts 38 further down.
        const Sdf gloss = Minus(Grow(shape, -inset), Shift(shape, 0, h * 0.38));
        p.Draw(gloss, Rgba{1, 1, 1, look.Gloss * colour.A}, 1.5);
    }
}

// A white glyph for buttons and icons, with the house outline and shadow.
void Glyph(Picture& p, const Sdf& shape, double top, double bottom, double outline = 6) {
    // A plainer stack than Cartoon, without rim or gloss. The outline also grows into holes: a gap
    // less than twice its width fills with ink instead of staying transparent.
    p.Draw(Grow(Shift(shape, 0, 4), outline), Rgba{0, 0, 0, 0.25}, 3);
    p.Draw(Grow(shape, outline), kInk);
    p.Draw(shape, Vertical(kGlyph, Hex(0xd9e2f0), top, bottom));
}

// ---- the set -------------------------------------------------------------------------------------------

struct Output {
    // Dir must exist before the first write. Ok starts true and is only ever set to false, so
    // callers can write the whole set and look at it once.
    fs::path Dir;
    bool Ok = true;
    void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // Binary mode keeps the bytes as given, with no newline translation, so the files match
        // between platforms. A file that cannot be opened leaves the stream failed and the test
        // below catches it.
        std::ofstream out(Dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) Ok = false;
    }
    void Text(const std::string& name, const std::string& text) {
        std::ofstream out(Dir / name, std::ios::binary);
        out << text;
        if (!out) Ok = false;
    }
    void Png(const std::string& name, const Picture& p) { Write(name + ".png", p.Png()); }
    // A 9-slice sprite: the picture, and the file naming it with its borders.
    void Sliced(const std::string& name, const Picture& p, int left, int top, int right, int bottom,
                const char* notes) {
        Png(name, p);
        // The name and the notes are pasted in unescaped, so they must hold no double quotes,
        // backslashes or line breaks. The rect covers the whole picture, and the borders go out in
        // the order left, top, right, bottom.
        Text(name + ".json", "{\"texture\": \"ui/" + name + ".png\", \"rect\": [0, 0, " +
                                 std::to_string(p.W()) + ", " + std::to_string(p.H()) + "], \"border\": [" +
                                 std::to_string(left) + ", " + std::to_string(top) + ", " +
                                 std::to_string(right) + ", " + std::to_string(bottom) +
                                 "],\n \"notes\": \"" + notes + "\"}\n");
    }
};

// A pill of a button: the face over a darker lip, so it reads as pressable. 128 px, borders 48.
Picture Button(Rgba colour) {
    Picture p(128, 128);
    // The lip spans 14 to 118 down the picture and the face 12 to 108, so 10 pixels of lip show
    // below the face. With its outline the lip's corner curves end 40 pixels in from the left and
    // right sides, inside the border of 48, so stretching the middle leaves them alone.
    const Sdf lip = RoundBox(64, 66, 54, 52, 30);
    const Sdf face = RoundBox(64, 60, 54, 48, 28);
    p.Draw(Grow(Shift(lip, 0, 4), 5), Rgba{0, 0, 0, 0.28}, 3);
    p.Draw(Grow(lip, 5), kInk);
    p.Draw(lip, Darker(colour, 0.35));
    Look look;
    // The ink and shadow were already drawn round the lip. A second outline round the face would
    // cut a dark line between face and lip.
    look.Outline = 0;
    look.Shadow = 0;
    Cartoon(p, face, colour, 12, 108, look);
    return p;
}

void Buttons(Output& out) {
    const char* note = "button face over a darker lip; corners keep their size";
    out.Sliced("button_green", Button(Hex(0x4cc94a)), 48, 48, 48, 48, note);
    out.Sliced("button_blue", Button(Hex(0x3b8eea)), 48, 48, 48, 48, note);
    out.Sliced("button_orange", Button(Hex(0xff9a2e)), 48, 48, 48, 48, note);
    out.Sliced("button_red", Button(Hex(0xeb4848)), 48, 48, 48, 48, note);
    out.Sliced("button_grey", Button(Hex(0x7d869c)), 48, 48, 48, 48, note);

    Picture level(160, 160);
    {
        // The same build as the coloured buttons at a larger size: the lip ends at 148 and the
        // face at 136, so 12 pixels of lip show. The shadow and the deeper lip are why the bottom
        // border is 60 where the others are 56.
        const Sdf lip = RoundBox(80, 84, 66, 64, 34);
        const Sdf face = RoundBox(80, 76, 66, 60, 32);
        level.Draw(Grow(Shift(lip, 0, 5), 6), Rgba{0, 0, 0, 0.28}, 3);
        level.Draw(Grow(lip, 6), kInk);
        level.Draw(lip, Darker(Hex(0xffc531), 0.35));
        Look look;
        look.Outline = 0;
        look.Shadow = 0;
        Cartoon(level, face, Hex(0xffc531), 16, 136, look);
    }
    out.Sliced("level_button", level, 56, 56, 56, 60, "a level's square: yellow, to tint grey when locked");
}

void Panels(Output& out) {
    Picture light(128, 128);
    // Both the light and the dark card use this one shape, so the two panels have the same outline
    // and share their borders.
    const Sdf card = RoundBox(64, 62, 52, 50, 30);
    light.Draw(Grow(Shift(card, 0, 5), 6), Rgba{0, 0, 0, 0.3}, 4);
    light.Draw(Grow(card, 6), kInk);
    light.Draw(card, Vertical(Hex(0xfffbef), Hex(0xf1e4c6), 12, 112));
    // The card less a copy raised by 6 leaves a strip 6 pixels deep along its lower edge.
    light.Draw(Minus(card, Shift(card, 0, -6)), Hex(0xdcc89e));
    out.Sliced("panel", light, 48, 48, 48, 48, "light card for dialogs");

    Picture dark(128, 128);
    dark.Draw(Grow(Shift(card, 0, 5), 6), Rgba{0, 0, 0, 0.3}, 4);
    dark.Draw(Grow(card, 6), Hex(0x10131f, 0.95));
    dark.Draw(card, Vertical(Hex(0x3a4468, 0.92), Hex(0x262d4a, 0.92), 12, 112));
    dark.Draw(Minus(Grow(card, -4), Grow(card, -7)), Rgba{1, 1, 1, 0.12});
    out.Sliced("panel_dark", dark, 48, 48, 48, 48, "dark see-through card for overlays");

    Picture header(128, 96);
    const Sdf band = RoundBox(64, 46, 54, 36, 24);
    Look look;
    look.Outline = 6;
    Cartoon(header, band, Hex(0x3b8eea), 10, 82, look);
    out.Sliced("panel_header", header, 40, 40, 40, 44, "title band across the top of a panel");

    Picture back(64, 40);
    // A corner radius equal to the half height makes the ends half circles. They finish 19 pixels
    // in, just inside the side borders of 20. The top and bottom borders, 19 and 20, leave a
    // single row of the 40 to stretch.
    const Sdf slot = RoundBox(32, 19, 27, 14, 14);
    back.Draw(Grow(slot, 4), kInk);
    back.Draw(slot, Vertical(Hex(0x1b1f31), Hex(0x3a4160), 5, 33));
    out.Sliced("bar_back", back, 20, 19, 20, 20, "the empty bar");

    Picture fill(64, 40);
    // The same box as the slot, with no outline or shadow, so the fill laid over bar_back at the
    // same size covers the slot and leaves its ink showing.
    const Sdf juice = RoundBox(32, 19, 27, 14, 14);
    Look flat;
    flat.Outline = 0;
    flat.Shadow = 0;
    flat.Gloss = 0.45;
    Cartoon(fill, juice, Hex(0x6fdc3a), 5, 33, flat);
    out.Sliced("bar_fill", fill, 20, 19, 20, 20, "the bar's filled part, laid inside bar_back");
}

void Rounds(Output& out) {
    Picture disc(256, 256);
    Look look;
    look.Outline = 9;
    look.Shadow = 7;
    Cartoon(disc, Circle(128, 124, 104), Hex(0xf4f6fb), 20, 228, look);
    out.Png("button_round", disc);

    Picture base(256, 256);
    base.Draw(Circle(128, 128, 118), Hex(0x10131f, 0.45));
    base.Draw(Minus(Circle(128, 128, 118), Circle(128, 128, 108)), Rgba{1, 1, 1, 0.55});
    base.Draw(Minus(Circle(128, 128, 62), Circle(128, 128, 58)), Rgba{1, 1, 1, 0.18});
    for (int i = 0; i < 4; ++i) {  // the four ways, as small chevrons
        const double a = i * kPi / 2;
        const double cx = 128 + 88 * std::cos(a), cy = 128 + 88 * std::sin(a);
        // u points outwards from the centre and v lies across it, so one set of offsets serves all
        // four directions. For i = 0 the middle is (216, 128), the tip (225, 128) and the back
        // corners (210, 140) and (210, 116).
        const double ux = std::cos(a), uy = std::sin(a), vx = -uy, vy = ux;
        base.Draw(Polygon({cx + ux * 9, cy + uy * 9, cx - ux * 6 + vx * 12, cy - uy * 6 + vy * 12,
                           cx - ux * 6 - vx * 12, cy - uy * 6 - vy * 12},
                          2),
                  Rgba{1, 1, 1, 0.6});
    }
    out.Png("joystick_base", base);

    Picture knob(128, 128);
    Look k;
    k.Outline = 6;
    k.Shadow = 5;
    Cartoon(knob, Circle(64, 61, 50), Hex(0xf4f6fb), 11, 111, k);
    out.Png("joystick_knob", knob);
}

// ---- icons, 128 px -------------------------------------------------------------------------------------

// Icons are drawn on a 128 px grid and shrunk a little, so outlines and shadows stay inside the square.
Picture IconPicture() {
    Picture p(128, 128);
    // At 0.84 the 128 grid takes up about 107.5 pixels, leaving some 10 on each side. Coordinates
    // from about -12 to 140 therefore still land in the picture, and an outline of 6 comes out
    // about 5 pixels wide.
    p.Zoom(0.84);
    return p;
}

Picture Coin() {
    Picture p = IconPicture();
    const Rgba gold = Hex(0xffc531);
    Cartoon(p, Circle(64, 62, 50), gold, 12, 112);
    p.Draw(Minus(Circle(64, 62, 38), Circle(64, 62, 33)), Darker(gold, 0.25));
    p.Draw(RoundBox(64, 62, 7, 20, 7), Darker(gold, 0.2));
    p.Draw(RoundBox(62, 58, 3, 14, 3), Rgba{1, 1, 1, 0.6});
    return p;
}

// Both states use the same heart, so swapping one icon for the other does not move the silhouette.
// The empty one gets a darker copy shrunk by 12, which reads as a hollow. StarIcon works the same
// way.
Picture HeartIcon(bool full) {
    Picture p = IconPicture();
    const Sdf heart = Heart(64, 66, 52);
    if (full) {
        Cartoon(p, heart, Hex(0xf0424e), 18, 112);
        p.Draw(Ellipse(42, 42, 9, 6), Rgba{1, 1, 1, 0.75});
    } else {
        Look look;
        look.Gloss = 0.15;
        Cartoon(p, heart, Hex(0x5d6378), 18, 112, look);
        p.Draw(Grow(heart, -12), Hex(0x3f4458, 0.8), 2);
    }
    return p;
}

Picture StarIcon(bool full) {
    Picture p = IconPicture();
    const Sdf star = Star(64, 68, 56, 26, 7);
    if (full) {
        Cartoon(p, star, Hex(0xffd02b), 12, 116);
        p.Draw(Ellipse(52, 44, 6, 10), Rgba{1, 1, 1, 0.7});
    } else {
        Look look;
        look.Gloss = 0.12;
        Cartoon(p, star, Hex(0x5d6378), 12, 116, look);
        p.Draw(Grow(star, -11), Hex(0x3f4458, 0.8), 2);
    }
    return p;
}

Picture Lock() {
    Picture p = IconPicture();
    // The upper half ring ends at x = 40 and x = 88, level with its centre, which is where the two
    // legs begin with the same thickness. They are joined before drawing, so no outline appears at
    // the joints.
    const Sdf shackle = Arc(64, 52, 24, 7, kPi, 2 * kPi);
    const Sdf legs = Union(Capsule(40, 52, 40, 66, 7), Capsule(88, 52, 88, 66, 7));
    Cartoon(p, Union(shackle, legs), Hex(0xb8c2d6), 20, 70);
    // Drawn after the shackle to cover its lower ends: the legs reach down to 73 and the body
    // starts at 56.
    const Sdf body = RoundBox(64, 84, 38, 28, 10);
    Cartoon(p, body, Hex(0xffb627), 56, 112);
    p.Draw(Union(Circle(64, 80, 8), Polygon({60, 82, 68, 82, 70, 98, 58, 98}, 1)),
           Darker(Hex(0xffb627), 0.55));
    return p;
}

Picture Gear() {
    std::vector<Sdf> parts{Circle(64, 64, 34)};
    // One tooth at the top is repeated at steps of 45 degrees. It reaches down to y = 36 while the
    // disc's top is at 30, so the root is buried in the disc and no gap opens between them.
    for (int i = 0; i < 8; ++i) parts.push_back(Rotate(RoundBox(64, 22, 10, 14, 4), 64, 64, i * kPi / 4));
    Picture p = IconPicture();
    // The hole is cut after the union, so it goes through everything. The outline takes 6 of its
    // radius of 14 and leaves a transparent middle of radius 8.
    Glyph(p, Minus(Union(parts), Circle(64, 64, 14)), 14, 114);
    return p;
}

Picture GlyphIcon(const Sdf& shape, double top = 14, double bottom = 114) {
    Picture p = IconPicture();
    Glyph(p, shape, top, bottom);
    return p;
}

Sdf ArrowRight() {
    return Union(RoundBox(52, 64, 30, 11, 8), Polygon({62, 28, 106, 64, 62, 100}, 7));
}
Sdf Note(double dx) {
    const Sdf heads = Union(Ellipse(40 + dx, 90, 15, 12), Ellipse(88 + dx, 80, 15, 12));
    const Sdf stems = Union(RoundBox(52 + dx, 58, 4.5, 32, 3), RoundBox(100 + dx, 48, 4.5, 32, 3));
    const Sdf beam = Polygon({48 + dx, 26, 104 + dx, 14, 104 + dx, 30, 48 + dx, 42}, 2);
    return Union({heads, stems, beam});
}
Sdf Speaker() {
    return Union(RoundBox(30, 64, 14, 16, 4), Polygon({30, 50, 62, 24, 62, 104, 30, 78}, 4));
}
Sdf Slash() {
    return Capsule(24, 24, 104, 104, 8);
}

Picture OffIcon(const Sdf& what) {
    Picture p = IconPicture();
    Glyph(p, what, 14, 114);
    // The slash gets its own ink over the glyph, which separates the red from the white shape
    // under it.
    p.Draw(Grow(Slash(), 6), kInk);
    p.Draw(Slash(), Vertical(Hex(0xff6b6b), Hex(0xd8343e), 20, 108));
    return p;
}

Picture Fire() {
    Picture p = IconPicture();
    // A disc with a triangle on it whose base corners lie almost on the rim and whose tip is 2.4
    // radii above the centre. For r = 30 at y = 84 the tip starts at y = 12, and the joint is
    // blended over 15 pixels.
    const auto flame = [](double cx, double cy, double r) {
        return SmoothUnion(
            Circle(cx, cy, r),
            Polygon({cx - r * 0.62, cy - r * 0.8, cx, cy - r * 2.4, cx + r * 0.62, cy - r * 0.8}, 0),
            r * 0.5);
    };
    // The three flames are merged before drawing so that they share one outline. The small yellow
    // flame comes later with no outline, so it looks like part of the fire.
    const Sdf outer = Union(flame(64, 84, 30), Union(flame(38, 92, 15), flame(90, 90, 16)));
    Cartoon(p, outer, Hex(0xff7a1f), 6, 116);
    Look inner;
    inner.Outline = 0;
    inner.Shadow = 0;
    inner.Gloss = 0.2;
    Cartoon(p, flame(64, 94, 16), Hex(0xffd84a), 56, 110, inner);
    return p;
}

Picture Bomb() {
    Picture p = IconPicture();
    // With a radius of zero nearly all the visible width comes from the outline. The parts run
    // from back to front: the neck hides the lower end of this piece, and the round body then
    // hides the bottom of the neck.
    Cartoon(p, Capsule(78, 38, 92, 22, 0), Hex(0xb08a5a), 18, 40);
    p.Draw(Grow(Arc(98, 34, 14, 3, -kPi * 0.9, -kPi * 0.2), 3), kInk);
    p.Draw(Arc(98, 34, 14, 3, -kPi * 0.9, -kPi * 0.2), Hex(0xd9b27c));
    Cartoon(p, RoundBox(76, 38, 12, 9, 3), Hex(0x596178), 28, 48);
    Cartoon(p, Circle(58, 74, 40), Hex(0x3b4157), 34, 114);
    p.Draw(Ellipse(44, 58, 9, 6), Rgba{1, 1, 1, 0.55});
    const Sdf spark = Polygon(StarPoints(112, 18, 14, 5, 4), 1);
    p.Draw(Grow(spark, 3), Hex(0xff6a1f));
    p.Draw(spark, Hex(0xfff27a));
    return p;
}

Picture Check() {
    Picture p = IconPicture();
    const Sdf tick = Union(Capsule(26, 66, 52, 92, 11), Capsule(52, 92, 102, 34, 11));
    Cartoon(p, tick, Hex(0x4cc94a), 24, 104);
    return p;
}

Picture Sword() {
    Picture p = IconPicture();
    const Sdf blade = Polygon({96, 14, 112, 16, 114, 32, 50, 92, 36, 78}, 2);
    // Blade, guard, grip and pommel are drawn as separate cartoons, so each has its own ink and
    // overlaps the ink of the one before.
    Cartoon(p, blade, Hex(0xdfe7f2), 14, 92);
    const Sdf guard = Capsule(28, 70, 58, 100, 7);
    Cartoon(p, guard, Hex(0xffb627), 62, 108);
    const Sdf grip = Capsule(36, 92, 22, 106, 6);
    Cartoon(p, grip, Hex(0x8a5a33), 86, 112);
    Cartoon(p, Circle(18, 110, 8), Hex(0xffb627), 102, 118);
    return p;
}

Picture Fist() {
    Picture p = IconPicture();
    const Rgba skin = Hex(0xffc48f);
    const Sdf palm = RoundBox(60, 72, 36, 30, 16);
    const Sdf knuckles = Union({Circle(38, 46, 13), Circle(60, 42, 13), Circle(82, 46, 13)});
    // Palm and knuckles are blended into one shape first, so a single outline runs round the hand;
    // the gaps between the fingers are then drawn as lines. The thumb is a cartoon of its own
    // because it needs an edge across the palm.
    Cartoon(p, SmoothUnion(palm, knuckles, 6), skin, 30, 104);
    p.Draw(Capsule(49, 36, 49, 54, 2.5), Darker(skin, 0.35));
    p.Draw(Capsule(71, 36, 71, 54, 2.5), Darker(skin, 0.35));
    const Sdf thumb = Capsule(40, 78, 78, 70, 11);
    Look look;
    look.Outline = 4;
    look.Shadow = 0;
    Cartoon(p, thumb, skin, 58, 90, look);
    // Speed lines to the right: a punch, not a wave.
    for (int i = 0; i < 3; ++i) {
        const double y = 50 + i * 18;
        p.Draw(Grow(Capsule(104, y, 120, y, 3), 3), kInk);
        p.Draw(Capsule(104, y, 120, y, 3), kGlyph);
    }
    return p;
}

void Icons(Output& out) {
    out.Png("icon_coin", Coin());
    out.Png("icon_heart", HeartIcon(true));
    out.Png("icon_heart_empty", HeartIcon(false));
    out.Png("icon_star", StarIcon(true));
    out.Png("icon_star_empty", StarIcon(false));
    out.Png("icon_lock", Lock());
    out.Png("icon_pause", GlyphIcon(Union(RoundBox(44, 64, 12, 38, 7), RoundBox(84, 64, 12, 38, 7))));
    out.Png("icon_settings", Gear());
    {
        const Sdf basket = Polygon({24, 38, 110, 38, 98, 82, 38, 82}, 5);
        // Each slot is 8 pixels wide and the glyph outline is 6 on either side, so the slots fill
        // with ink and read as dark bars rather than see-through holes.
        const Sdf slots =
            Union({RoundBox(52, 60, 4, 12, 3), RoundBox(68, 60, 4, 12, 3), RoundBox(84, 60, 4, 12, 3)});
        const Sdf handle = Union(Capsule(10, 24, 26, 28, 6), Capsule(26, 28, 42, 92, 6));
        const Sdf base = Capsule(42, 92, 100, 92, 6);
        const Sdf wheels = Union(Circle(50, 108, 9), Circle(92, 108, 9));
        out.Png("icon_shop", GlyphIcon(Union({Minus(basket, slots), handle, base, wheels}), 20, 118));
    }
    {
        const Sdf roof = Polygon({64, 16, 114, 62, 14, 62}, 5);
        const Sdf walls = RoundBox(64, 80, 34, 28, 6);
        const Sdf door = RoundBox(64, 92, 11, 17, 5);
        out.Png("icon_home", GlyphIcon(Minus(Union(roof, walls), door), 14, 110));
    }
    out.Png("icon_next", GlyphIcon(ArrowRight()));
    out.Png("icon_back", GlyphIcon(Mirror(ArrowRight(), 128)));
    {
        // The ring covers 1.8 pi, leaving a gap of 36 degrees near the top. The arrow head is
        // placed over the end at -0.35 pi.
        const Sdf ring = Arc(64, 66, 34, 9, -kPi * 0.35, kPi * 1.45);
        const Sdf head = Polygon({70, 10, 100, 36, 66, 50}, 4);
        out.Png("icon_restart", GlyphIcon(Union(ring, head)));
    }
    out.Png("icon_play", GlyphIcon(Polygon({42, 24, 102, 64, 42, 104}, 8)));
    out.Png("icon_close", GlyphIcon(Union(Capsule(34, 34, 94, 94, 12), Capsule(94, 34, 34, 94, 12))));
    out.Png("icon_music_on", GlyphIcon(Note(-6)));
    out.Png("icon_music_off", OffIcon(Note(-6)));
    {
        const Sdf waves = Union(Arc(62, 64, 22, 5, -kPi / 4, kPi / 4), Arc(62, 64, 40, 5, -kPi / 4, kPi / 4));
        out.Png("icon_sound_on", GlyphIcon(Union(Speaker(), waves)));
        out.Png("icon_sound_off", OffIcon(Speaker()));
    }
    {
        const Sdf camera = RoundBox(52, 66, 38, 28, 10);
        const Sdf lens = Polygon({86, 64, 114, 42, 114, 90}, 4);
        out.Png("icon_video", GlyphIcon(Minus(Union(camera, lens), Polygon({40, 52, 62, 66, 40, 80}, 2))));
    }
    out.Png("icon_quality", GlyphIcon(Union({RoundBox(30, 88, 11, 18, 5), RoundBox(64, 72, 11, 34, 5),
                                             RoundBox(98, 56, 11, 50, 5)})));
    {
        // A span of a full turn keeps every angle inside the arc, so the end caps never come into
        // play.
        const Sdf rim = Arc(64, 64, 44, 6, 0, 2 * kPi);
        const Sdf meridian = Minus(Ellipse(64, 64, 20, 44), Ellipse(64, 64, 9, 33));
        const Sdf lines =
            Union(RoundBox(64, 64, 44, 5, 3), Union(RoundBox(64, 40, 36, 4, 3), RoundBox(64, 88, 36, 4, 3)));
        // Clips the level lines to radius 50, the outer edge of the rim (44 + 6), so their ends do
        // not stick out of the globe.
        out.Png("icon_web", GlyphIcon(Both(Union({rim, meridian, lines}), Circle(64, 64, 50))));
    }
    {
        // Leaves a gap of 0.4 pi, 72 degrees, centred straight up, where the upright bar passes
        // through.
        const Sdf ring = Arc(64, 68, 38, 9, -kPi * 0.3, kPi * 1.3);
        const Sdf bar = Capsule(64, 16, 64, 58, 9);
        out.Png("icon_quit", GlyphIcon(Union(ring, bar)));
    }
    {
        const Sdf up = Union(RoundBox(64, 78, 12, 26, 8), Polygon({64, 14, 104, 58, 24, 58}, 7));
        const Sdf ground = Capsule(28, 112, 100, 112, 5);
        out.Png("icon_jump", GlyphIcon(Union(up, ground)));
    }
    out.Png("icon_punch", Fist());
    out.Png("icon_sword", Sword());
    {
        const Sdf outer = Arc(64, 64, 42, 7, -kPi * 0.1, kPi * 1.4);
        // An end beyond 2 pi is fine: the arc lifts an angle such as 0.3 pi to 2.3 pi, which lies
        // between 0.9 pi and 2.4 pi.
        const Sdf inner = Arc(64, 64, 20, 6, kPi * 0.9, kPi * 2.4);
        const Sdf head = Polygon({94, 46, 120, 62, 98, 80}, 3);
        out.Png("icon_spin", GlyphIcon(Union({outer, inner, head})));
    }
    {
        const Sdf body = RoundBox(64, 72, 48, 32, 10);
        const Sdf bump = RoundBox(64, 40, 18, 10, 5);
        const Sdf lens = Circle(64, 72, 20);
        // Cutting radius 20 and adding back a disc of 11 leaves a ring gap 9 wide. The outlines
        // growing from both sides close it, so it shows as a solid ink ring.
        out.Png("icon_camera", GlyphIcon(Union(Minus(Union(body, bump), lens), Circle(64, 72, 11))));
    }
    {
        Picture p = IconPicture();
        const Sdf bolt = Polygon({74, 8, 30, 70, 60, 70, 48, 120, 98, 52, 68, 52, 84, 8}, 3);
        Cartoon(p, bolt, Hex(0x4fd8ff), 8, 120);
        out.Png("icon_laser", p);
    }
    {
        Picture p = IconPicture();
        const Sdf crown = Union(RoundBox(64, 18, 12, 7, 3), RoundBox(64, 28, 5, 8, 2));
        Cartoon(p, crown, Hex(0xb8c2d6), 10, 36);
        Cartoon(p, Circle(64, 72, 44), Hex(0xeb4848), 28, 116);
        p.Draw(Circle(64, 72, 34), Hex(0xfbfcff));
        p.Draw(Capsule(64, 72, 64, 48, 4.5), kInk);
        p.Draw(Capsule(64, 72, 82, 80, 4.5), kInk);
        p.Draw(Circle(64, 72, 6), kInk);
        out.Png("icon_clock", p);
    }
    out.Png("icon_fire", Fire());
    out.Png("icon_bomb", Bomb());
    out.Png("icon_check", Check());
}

// ---- effects and screens -------------------------------------------------------------------------------

// A half of the transition curtain: deep blue with soft diagonal bands, and a gold trim down the edge
// where the two halves meet. `trimOnRight` picks that edge.
Picture Curtain(bool trimOnRight) {
    Picture p(480, 540);
    const Rgba deep = Hex(0x263a8c), light = Hex(0x3551b8);
    p.Fill([&](double x, double y) {
        // u runs from the outer edge to the trim on both halves, so the right half is the mirror
        // image of the left, bands included.
        const double u = trimOnRight ? x : 480 - x;
        const double band = 0.5 + 0.5 * std::sin((u + y) * 2 * kPi / 90);
        Rgba c = Mix(deep, light, 0.35 * band);
        // Shades the side away from the trim. The cube makes it fall off fast: a mix of 0.4 at the
        // outer edge is already down to 0.05 halfway across.
        return Mix(c, Darker(deep, 0.4), std::pow(std::clamp(1 - u / 480, 0.0, 1.0), 3) * 0.4);
    });
    const double edge = trimOnRight ? 480 : 0;
    const auto stripe = [&](double from, double to) {
        // A band between two distances from the trimmed edge, negative between them. The inner
        // function captures by value because `from` and `to` are gone once stripe has returned.
        return [=](double x, double) {
            const double d = std::fabs(x - edge);
            return std::max(from - d, d - to);
        };
    };
    p.Draw(stripe(0, 30), Hex(0x141c45));
    p.Draw(stripe(6, 24), Vertical(Hex(0xffd76a), Hex(0xe09a22), 0, 540));
    for (int i = 0; i < 9; ++i) {  // studs along the trim
        // Nine studs 60 apart, from 30 to 510, leave half a step at each end of the 540. Their x
        // is 15 from the edge, the middle of the gold band that runs from 6 to 24.
        const double cy = 30 + i * 60;
        const double cx = trimOnRight ? 465 : 15;
        p.Draw(Circle(cx, cy, 7), Hex(0x141c45));
        p.Draw(Circle(cx, cy, 4.5), Hex(0xfff2b8));
    }
    return p;
}

Picture Ray() {
    Picture p(512, 512);
    p.Fill([](double x, double y) {
        const double dx = x - 256, dy = y - 256;
        const double r = std::hypot(dx, dy) / 256;
        const double a = std::atan2(dy, dx);
        // A whole multiple of the angle gives 12 beams and no seam where atan2 jumps from pi to
        // -pi. A beam is full where the cosine is 0.6 or more and gone at 0.2 or less.
        const double beam = std::clamp((std::cos(a * 12) - 0.2) * 2.5, 0.0, 1.0);
        // Reaches zero at 256 pixels from the centre, so the beams die out before the sides of the
        // square. The core is a Gaussian that is practically zero by then too.
        const double fade = std::clamp(1 - r, 0.0, 1.0);
        const double core = std::exp(-r * r * 18);
        return Rgba{1, 0.96, 0.78, std::clamp(beam * fade * fade * 0.75 + core * 0.6, 0.0, 1.0)};
    });
    return p;
}

Picture Glow() {
    Picture p(256, 256);
    p.Fill([](double x, double y) {
        const double r = std::hypot(x - 128, y - 128) / 128;
        // The factor (1 - r) brings the glow to exactly zero at the rim, which the exponential
        // alone would not do. The 1.1 lifts the very centre above 1, and the clamp flattens it.
        const double a = r >= 1 ? 0 : std::exp(-r * r * 4) * (1 - r) * 1.1;
        return Rgba{1, 1, 0.92, std::clamp(a, 0.0, 1.0)};
    });
    return p;
}

// The menu backdrop: sky, sun rays, clouds and rolling hills, with room in the middle for the menu.
Picture Background() {
    Picture p(960, 540);
    p.Fill([](double x, double y) {
        const Rgba top = Hex(0x48a8f0), bottom = Hex(0xbfe8ff);
        // The sky reaches its palest at y = 380, the base line of the farthest hill, and holds
        // that colour below.
        Rgba c = Mix(top, bottom, y / 380);
        const double a = std::atan2(y - 90, x - 760);
        const double ray = std::clamp(std::cos(a * 14) * 2 - 1, 0.0, 1.0);
        const double r = std::hypot(x - 760, y - 90);
        c = Mix(c, Rgba{1, 1, 0.9, 1}, ray * 0.12 * std::clamp(1 - r / 700, 0.0, 1.0));
        return c;
    });
    // A soft width of 30 fades the halo between about 71 and 101 pixels from the sun's centre.
    p.Draw(Circle(760, 90, 86), Rgba{1, 0.98, 0.8, 0.35}, 30);
    Look sun;
    sun.Outline = 0;
    sun.Shadow = 0;
    Cartoon(p, Circle(760, 90, 52), Hex(0xffe45c), 38, 142, sun);
    // Every offset is multiplied by s, so a cloud scales as a whole. Its highest point is the
    // middle circle, 24 + 32 = 56 times s above cy, which is why the gradient starts there.
    const auto cloud = [&](double cx, double cy, double s) {
        const Sdf c =
            Union({Ellipse(cx, cy, 60 * s, 26 * s), Circle(cx - 26 * s, cy - 14 * s, 26 * s),
                   Circle(cx + 14 * s, cy - 24 * s, 32 * s), Circle(cx + 44 * s, cy - 6 * s, 22 * s)});
        Look look;
        look.Outline = 0;
        look.Shadow = 0;
        look.Gloss = 0;
        p.Draw(Shift(c, 0, 6 * s), Rgba{0.35, 0.55, 0.8, 0.25}, 4);
        Cartoon(p, c, Hex(0xffffff), cy - 56 * s, cy + 26 * s, look);
        p.Draw(Minus(c, Shift(c, 0, -8 * s)), Hex(0xd9ecfa), 2);
    };
    cloud(150, 110, 1.2);
    cloud(470, 70, 0.8);
    cloud(880, 220, 0.9);
    cloud(330, 250, 0.6);
    const auto hill = [&](double baseY, double amp, double period, double phase, Rgba colour) {
        const Sdf shape = [=](double x, double y) {
            // The weights 0.6 and 0.4 add up to 1, so the ridge stays within amp of baseY: between
            // 340 and 420 for the first hill.
            const double top = baseY - amp * (0.6 * std::sin(x * 2 * kPi / period + phase) +
                                              0.4 * std::sin(x * 4 * kPi / period + phase * 1.7));
            // Negative below the ridge, so everything down to the picture's bottom counts as
            // inside. It is the height difference and not the nearest distance, so edge widths are
            // measured straight up and down.
            return top - y;
        };
        p.Draw(Grow(shape, 4), WithAlpha(Darker(colour, 0.45), 1));
        p.Draw(shape, Vertical(Lighter(colour, 0.15), Darker(colour, 0.2), baseY - amp, 540));
        p.Draw(Minus(shape, Shift(shape, 0, 10)), Rgba{1, 1, 1, 0.18});
    };
    // Hills go from far to near; each later one starts lower and covers the foot of the one
    // before.
    hill(380, 40, 700, 0.5, Hex(0x8fd45a));
    hill(430, 34, 520, 2.4, Hex(0x62c042));
    hill(490, 24, 400, 4.1, Hex(0x3f9f35));
    return p;
}

// The letters of `text` at `pixels` high as a coverage mask of w x h, laid on the baseline y and centred.
bool TextMask(const fs::path& font, const std::string& text, int pixels, int w, int h, double baseline,
              std::vector<double>& mask) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Each early return gives back what was opened so far; the library handle exists before the
    // face does.
    if (FT_Init_FreeType(&library) != 0) return false;
    if (FT_New_Face(library, font.string().c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        return false;
    }
    // A width of 0 tells FreeType to use the same size as the height.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
    mask.assign(static_cast<std::size_t>(w) * h, 0);
    // Measure first so the line is centred.
    long advance = 0;
    // Text is read one byte at a time, so it must stay within single-byte characters. Advances are
    // summed without kerning, as in the drawing pass, so the measured and the drawn widths agree.
    for (char ch : text) {
        if (FT_Load_Char(face, static_cast<unsigned char>(ch), FT_LOAD_DEFAULT) == 0)
            advance += face->glyph->advance.x;
    }
    // FreeType counts advances in 64ths of a pixel. A sum of 32000 is 500 pixels, which in a width
    // of 1024 starts the pen at 262.
    double penX = (w - advance / 64.0) / 2;
    for (char ch : text) {
        if (FT_Load_Char(face, static_cast<unsigned char>(ch), FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        // Only the bitmap's place is rounded; penX keeps its fraction, so rounding errors do not
        // add up along the line. bitmap_top counts upwards from the baseline and is therefore
        // subtracted on the next line.
        const int ox = static_cast<int>(std::lround(penX)) + g->bitmap_left;
        const int oy = static_cast<int>(baseline) - g->bitmap_top;
        for (unsigned row = 0; row < g->bitmap.rows; ++row) {
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                const int x = ox + static_cast<int>(col), y = oy + static_cast<int>(row);
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                double& m = mask[static_cast<std::size_t>(y) * w + x];
                // Keeps the larger coverage, so where two letters' bitmaps overlap the empty part
                // of one cannot wipe out the other. Rows are pitch bytes apart, which can be more
                // than the width.
                m = std::max(m, g->bitmap.buffer[row * g->bitmap.pitch + col] / 255.0);
            }
        }
        penX += g->advance.x / 64.0;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

// The mask grown by `r` pixels: each pixel takes the most of its neighbours within r, eased at the rim.
std::vector<double> Dilate(const std::vector<double>& mask, int w, int h, double r) {
    std::vector<double> out(mask.size(), 0);
    // The weight below reaches zero at r + 0.5, so this radius takes in every neighbour that can
    // count. For r = 14 it is 15, a window of 31 by 31 for each pixel, which is why the loops stop
    // early where they can.
    const int R = static_cast<int>(std::ceil(r + 1));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double best = 0;
            for (int dy = -R; dy <= R && best < 1; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= h) continue;
                for (int dx = -R; dx <= R; ++dx) {
                    const int xx = x + dx;
                    if (xx < 0 || xx >= w) continue;
                    const double m = mask[static_cast<std::size_t>(yy) * w + xx];
                    // The edge weight is at most 1, so a neighbour no stronger than the best so
                    // far cannot improve it, and the square root is saved.
                    if (m <= best) continue;
                    // For r = 14 a neighbour counts fully up to 13.5 pixels away, half at 14 and
                    // not at all from 14.5 on, which keeps the grown edge smooth.
                    const double edge = std::clamp(r + 0.5 - std::hypot(dx, dy), 0.0, 1.0);
                    best = std::max(best, m * edge);
                }
            }
            out[static_cast<std::size_t>(y) * w + x] = best;
        }
    }
    return out;
}

std::vector<double> ShiftMask(const std::vector<double>& mask, int w, int h, int dx, int dy) {
    std::vector<double> out(mask.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Reads from the opposite direction. Places with no source inside the picture stay 0,
            // and whatever moves past the border is lost.
            const int sx = x - dx, sy = y - dy;
            if (sx >= 0 && sy >= 0 && sx < w && sy < h)
                out[static_cast<std::size_t>(y) * w + x] = mask[sy * w + sx];
        }
    return out;
}

bool Title(const fs::path& font, Picture& p) {
    const int w = p.W(), h = p.H();
    std::vector<double> letters;
    if (!TextMask(font, "Zemko's Run", 150, w, h, 205, letters)) return false;
    // The layers nest: ink grown by 14 lies under white grown by 5, so 9 pixels of ink show
    // outside a white line of 5. They are drawn from the widest to the letters themselves, after a
    // shadow 10 lower.
    const std::vector<double> outline = Dilate(letters, w, h, 14);
    p.DrawMask(ShiftMask(outline, w, h, 0, 10), Solid(Rgba{0, 0, 0, 0.35}));
    p.DrawMask(outline, Solid(kInk));
    p.DrawMask(Dilate(letters, w, h, 5), Solid(Hex(0xffffff)));
    p.DrawMask(letters, Vertical(Hex(0xfff27a), Hex(0xff8a1f), 95, 210));
    // A gloss on the upper half of each letter.
    std::vector<double> gloss = letters;
    const std::vector<double> lowered = ShiftMask(letters, w, h, 0, 26);
    // Where the lowered copy also covers a pixel the difference is zero, so light remains only in
    // the top 26 pixels or so of each stroke, at up to 0.45. The max removes negatives from the
    // places that only the copy covers.
    for (std::size_t i = 0; i < gloss.size(); ++i) gloss[i] = std::max(0.0, gloss[i] - lowered[i]) * 0.45;
    p.DrawMask(gloss, Solid(Rgba{1, 1, 1, 1}));
    return true;
}

// ---- shop items and heroes -----------------------------------------------------------------------------

// A cap seen from the side: a dome, a brim to the right and a button on top; styles by index.
Picture CapItem(int i) {
    const Rgba colours[6] = {Hex(0xeb4848), Hex(0x3b8eea), Hex(0x4cc94a),
                             Hex(0xffc531), Hex(0x9b5de5), Hex(0x3b4157)};
    Picture p = IconPicture();
    // i indexes the array of six directly and must be 0 to 5.
    const Rgba c = colours[i];
    if (i == 4) {  // a beanie with a pompom
        // The box keeps only the part of the circle above y = 102, and the band drawn afterwards
        // covers most of the lower end. The pompom comes first so that the dome overlaps its base.
        const Sdf dome = Both(Circle(64, 80, 42), RoundBox(64, 60, 50, 42, 0));
        Cartoon(p, Circle(64, 30, 14), Hex(0xffffff), 16, 44);
        Cartoon(p, dome, c, 38, 82);
        Cartoon(p, RoundBox(64, 88, 46, 12, 8), Lighter(c, 0.3), 76, 100);
        return p;
    }
    if (i == 5) {  // a top hat
        Cartoon(p, RoundBox(64, 98, 52, 9, 8), c, 89, 107);
        Cartoon(p, RoundBox(64, 58, 32, 36, 6), c, 22, 94);
        p.Draw(RoundBox(64, 80, 32, 8, 2), Hex(0xeb4848));
        return p;
    }
    const Sdf brim = Ellipse(86, 86, 36, 10);
    // The tall ellipse is cut flat at y = 86 by the box, level with the middle of the brim.
    const Sdf dome = Both(Ellipse(56, 84, 44, 48), RoundBox(56, 58, 50, 28, 0));
    Cartoon(p, brim, Darker(c, 0.1), 76, 96);
    Cartoon(p, dome, c, 36, 86);
    // The stripe is a straight box cut by the dome, so its ends follow the cap's curve.
    if (i == 2) p.Draw(Both(dome, RoundBox(56, 76, 50, 5, 0)), Hex(0xffffff));
    if (i == 1 || i == 3) {
        const Sdf badge = Star(56, 64, 13, 6, 2);
        p.Draw(Grow(badge, 3), kInk);
        p.Draw(badge, i == 1 ? Hex(0xffffff) : Hex(0xeb4848));
    }
    Cartoon(p, Ellipse(56, 36, 8, 5), Lighter(c, 0.2), 31, 41, Look{3, 0, 0.2});
    return p;
}

// Glasses seen from the front: two lenses and a bridge; styles by index.
Picture GlassesItem(int i) {
    Picture p = IconPicture();
    const Rgba frames[6] = {Hex(0x3b4157), Hex(0x3b8eea), Hex(0xeb4848),
                            Hex(0xff7ac6), Hex(0xff5d8f), Hex(0xffc531)};
    const Rgba lenses[6] = {Hex(0xcdeeff, 0.8),  Hex(0xcdeeff, 0.8),  Hex(0x2a2f45, 0.95),
                            Hex(0xffd6ef, 0.85), Hex(0xffc2d4, 0.85), Hex(0x5a4a3a, 0.9)};
    // Both start as empty functions, which throw if called, so each path through the switch must
    // set the two of them. The default takes style 5; the colour tables still need i to be 0 to 5.
    Sdf left, right;
    switch (i) {
        case 0:
            left = Circle(38, 66, 22);
            right = Circle(90, 66, 22);
            break;
        case 1:
            left = RoundBox(38, 66, 24, 18, 6);
            right = RoundBox(90, 66, 24, 18, 6);
            break;
        case 2:
            left = RoundBox(38, 62, 25, 16, 12);
            right = RoundBox(90, 62, 25, 16, 12);
            break;
        case 3:
            left = Star(38, 66, 28, 13, 4);
            right = Star(90, 66, 28, 13, 4);
            break;
        case 4:
            left = Heart(38, 66, 24);
            right = Heart(90, 66, 24);
            break;
        default:
            left = Polygon({16, 52, 60, 52, 54, 80, 24, 84}, 6);
            right = Polygon({68, 52, 112, 52, 104, 84, 74, 80}, 6);
            break;
    }
    const Sdf bridge = Arc(64, 64, 10, 3.5, kPi * 1.1, kPi * 1.9);
    // The frame is solid behind the lenses, and the lenses are painted on top at their own size,
    // leaving a rim of 6. As they are partly see-through, the frame's colour tints them.
    const Sdf frame = Union(
        {Grow(left, 6), Grow(right, 6), bridge, Capsule(6, 56, 14, 60, 4), Capsule(114, 60, 122, 56, 4)});
    Look look;
    look.Outline = 4;
    look.Gloss = 0.25;
    Cartoon(p, frame, frames[i], 40, 92, look);
    p.Draw(left, lenses[i]);
    p.Draw(right, lenses[i]);
    const Sdf shine = Union(Capsule(28, 58, 36, 50, 2.5), Capsule(80, 58, 88, 50, 2.5));
    // Both keeps the shine marks inside the lenses, so no part of them falls on the frame.
    p.Draw(Both(shine, Union(left, right)), Rgba{1, 1, 1, 0.7});
    return p;
}

// A hero's card: a round badge with the hero's face; hair and shirt by hero.
Picture HeroCard(Rgba backdrop, Rgba shirt, Rgba hair, bool spiky) {
    Picture p(256, 256);
    Look look;
    look.Outline = 8;
    look.Shadow = 6;
    Cartoon(p, Circle(128, 124, 112), backdrop, 12, 236, look);
    p.Draw(Both(Circle(128, 124, 104),
                [](double x, double y) {  // soft rays behind the head
                    const double a = std::atan2(y - 100, x - 128);
                    // Ten rays, inside where the cosine is above 0.3. This is not a true distance;
                    // the factor 20 only sets how quickly the edge fades under the soft width of
                    // 4. Both cuts the rays off at radius 104, inside the badge.
                    return (0.3 - std::cos(a * 10)) * 20;
                }),
           Rgba{1, 1, 1, 0.15}, 4);
    // The shirt is a large ellipse running past the bottom of the picture, cut to the badge's
    // inner circle so that it does not cover the rim.
    const Sdf body = Both(Ellipse(128, 250, 80, 70), Circle(128, 124, 104));
    Cartoon(p, body, shirt, 180, 236, Look{6, 0, 0.2});
    const Rgba skin = Hex(0xffc48f);
    Cartoon(p, Ellipse(128, 112, 52, 56), skin, 56, 168, Look{6, 4, 0.2});
    Cartoon(p, Circle(76, 116, 11), skin, 105, 127, Look{5, 0, 0});
    Cartoon(p, Circle(180, 116, 11), skin, 105, 127, Look{5, 0, 0});
    Sdf hairShape;
    if (spiky) {
        hairShape = Union(
            Both(Ellipse(128, 96, 56, 44), RoundBox(128, 70, 60, 30, 0)),
            Polygon({76, 74, 92, 30, 110, 58, 124, 20, 140, 56, 160, 28, 170, 62, 184, 70, 176, 96, 80, 96},
                    3));
    } else {
        hairShape =
            Union(Both(Ellipse(128, 100, 58, 50), RoundBox(128, 70, 62, 34, 0)), Ellipse(100, 82, 34, 20));
    }
    // Cutting this ellipse out of the hair uncovers the face below the fringe. The hair must come
    // after the head and ears to lie over them, and before the eyes so that it cannot cover them.
    Cartoon(p, Minus(hairShape, Ellipse(138, 118, 40, 22)), hair, 40, 110, Look{6, 3, 0.3});
    for (double ex : {108.0, 148.0}) {
        p.Draw(Ellipse(ex, 118, 9, 12), kInk);
        p.Draw(Circle(ex + 3, 113, 3.5), Hex(0xffffff));
    }
    // Angles from 0.2 pi to 0.8 pi point down on screen, so the arc curves as a smile.
    p.Draw(Arc(128, 132, 22, 3.5, kPi * 0.2, kPi * 0.8), kInk);
    p.Draw(Ellipse(96, 138, 9, 6), Hex(0xff8a8a, 0.6), 3);
    p.Draw(Ellipse(160, 138, 9, 6), Hex(0xff8a8a, 0.6), 3);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_ui_art <content folder> <title font .ttf>\n");
        return 2;
    }
    const fs::path content = argv[1];
    std::error_code ec;
    // The form taking an error code does not throw, and a folder that already exists is not an
    // error. The test below also catches a path that exists but is not a folder.
    fs::create_directories(content / "ui", ec);
    Output out{content / "ui"};
    if (ec || !fs::is_directory(out.Dir)) {
        std::fprintf(stderr, "make_ui_art: cannot write into %s\n", content.string().c_str());
        return 1;
    }
    Picture title(1024, 320);
    // The title comes first because it alone depends on the font: a bad font ends the run before
    // any picture is written.
    if (!Title(argv[2], title)) {
        std::fprintf(stderr, "make_ui_art: cannot read the font %s\n", argv[2]);
        return 1;
    }
    out.Png("title", title);
    Buttons(out);
    Panels(out);
    Rounds(out);
    Icons(out);
    // The left half has its trim on the right, and the other the reverse, as the two edges meet in
    // the middle of the screen.
    out.Png("trans_left", Curtain(true));
    out.Png("trans_right", Curtain(false));
    out.Png("ray", Ray());
    out.Png("glow", Glow());
    out.Png("background", Background());
    // Six matches the size of the colour tables in CapItem and GlassesItem, so a further style
    // needs new entries there first.
    for (int i = 0; i < 6; ++i) {
        out.Png("item_cap_" + std::to_string(i), CapItem(i));
        out.Png("item_glasses_" + std::to_string(i), GlassesItem(i));
    }
    out.Png("hero_zemko", HeroCard(Hex(0x3b8eea), Hex(0xeb4848), Hex(0x8a5a33), true));
    out.Png("hero_tavik", HeroCard(Hex(0x4cc94a), Hex(0xffc531), Hex(0x23283f), false));
    // A write error does not stop the run: the remaining files are still tried, and the failure is
    // reported once here with exit code 1. Code 2 is kept for wrong arguments.
    if (!out.Ok) {
        std::fprintf(stderr, "make_ui_art: cannot write into %s\n", out.Dir.string().c_str());
        return 1;
    }
    return 0;
}
