// Draws the about screen's clip: 525 frames of 1024 x 512 one-bit pixels (bit x % 8 of byte (y * 1024 + x) / 8,
// least significant first), a dancer's silhouette that sways, raises its arms and steps, looping seamlessly.
// Written to the file named on the command line; the build packs it into the embedded archive.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
constexpr int width = 1024;
constexpr int height = 512;
constexpr int frames = 525;
constexpr double pi = 3.14159265358979323846;

struct Vec
{
    double x, y;
};

Vec operator+ (Vec a, Vec b) { return { a.x + b.x, a.y + b.y }; }
Vec operator- (Vec a, Vec b) { return { a.x - b.x, a.y - b.y }; }
Vec operator* (Vec a, double s) { return { a.x * s, a.y * s }; }
double dot (Vec a, Vec b) { return a.x * b.x + a.y * b.y; }

/** Distance from p to the segment a-b. */
double segmentDistance (Vec p, Vec a, Vec b)
{
    const Vec ab = b - a;
    const double len2 = dot (ab, ab);
    const double t = len2 > 0.0 ? std::fmax (0.0, std::fmin (1.0, dot (p - a, ab) / len2)) : 0.0;
    const Vec d = p - (a + ab * t);
    return std::sqrt (dot (d, d));
}

Vec polar (Vec from, double length, double angle) { return { from.x + length * std::sin (angle), from.y + length * std::cos (angle) }; }

/** One limb or body part: a capsule of a radius around a segment. */
struct Capsule
{
    Vec a, b;
    double radius;
};

struct Figure
{
    Vec head;
    double headRadius;
    std::vector<Capsule> parts;

    /** Sets the bits of every pixel the figure covers, visiting only each part's bounding box. */
    void draw (std::vector<std::uint8_t>& frame) const
    {
        auto set = [&frame] (int x, int y) { frame[(size_t) (y * width + x) / 8] |= (std::uint8_t) (1u << (x % 8)); };
        auto box = [] (double lo, double hi, int limit, int& from, int& to) {
            from = std::max (0, (int) std::floor (lo));
            to = std::min (limit - 1, (int) std::ceil (hi));
        };

        int x0, x1, y0, y1;
        box (head.x - headRadius, head.x + headRadius, width, x0, x1);
        box (head.y - headRadius, head.y + headRadius, height, y0, y1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                const Vec d = Vec { (double) x, (double) y } - head;
                if (dot (d, d) <= headRadius * headRadius)
                    set (x, y);
            }

        for (const auto& c : parts)
        {
            box (std::min (c.a.x, c.b.x) - c.radius, std::max (c.a.x, c.b.x) + c.radius, width, x0, x1);
            box (std::min (c.a.y, c.b.y) - c.radius, std::max (c.a.y, c.b.y) + c.radius, height, y0, y1);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    if (segmentDistance ({ (double) x, (double) y }, c.a, c.b) <= c.radius)
                        set (x, y);
        }
    }
};

Figure pose (int frame)
{
    const double t = 2.0 * pi * frame / frames; // one loop of the clip
    const double sway = std::sin (3.0 * t);     // three sways per loop
    const double step = std::sin (5.0 * t);     // five steps per loop
    const double lift = 0.5 - 0.5 * std::cos (7.0 * t);

    Figure f;
    const Vec hip { 512.0 + 40.0 * sway, 300.0 - 8.0 * std::fabs (step) };
    const double lean = 0.18 * sway;
    const Vec neck = polar (hip, -150.0, -lean);
    f.head = polar (neck, -48.0, -lean * 1.4);
    f.headRadius = 34.0;
    f.parts.push_back ({ hip, neck, 42.0 });

    for (int side : { -1, 1 })
    {
        const Vec shoulder = neck + Vec { side * 44.0, 14.0 };
        const double raise = side * (0.5 + 2.2 * lift + 0.3 * sway);
        const Vec elbow = polar (shoulder, 80.0, raise);
        const Vec hand = polar (elbow, 74.0, raise + side * (0.6 + 0.8 * lift));
        f.parts.push_back ({ shoulder, elbow, 15.0 });
        f.parts.push_back ({ elbow, hand, 12.0 });

        const Vec hipJoint = hip + Vec { side * 22.0, 10.0 };
        const double swing = side * 0.12 + 0.35 * step * side;
        const Vec knee = polar (hipJoint, 100.0, swing);
        const Vec foot = polar (knee, 100.0, swing - 0.25 * std::fabs (step));
        f.parts.push_back ({ hipJoint, knee, 20.0 });
        f.parts.push_back ({ knee, foot, 16.0 });
        f.parts.push_back ({ foot, foot + Vec { side * 28.0, 0.0 }, 9.0 });
    }
    return f;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: corvala-make-animation OUT.bin\n");
        return 2;
    }

    FILE* out = std::fopen (argv[1], "wb");
    if (out == nullptr)
    {
        std::perror (argv[1]);
        return 1;
    }

    std::vector<std::uint8_t> frame (width * height / 8);
    for (int n = 0; n < frames; ++n)
    {
        std::fill (frame.begin(), frame.end(), 0);
        pose (n).draw (frame);

        if (std::fwrite (frame.data(), 1, frame.size(), out) != frame.size())
        {
            std::perror (argv[1]);
            std::fclose (out);
            return 1;
        }
    }
    return std::fclose (out) == 0 ? 0 : 1;
}
