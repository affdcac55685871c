/*
 * Paints an edge-lit sign by adding up light in linear RGB. edgeLitLayout fixes the scale and
 * places the panels; edgeLitPhoto then draws each panel's artwork and rim through panelCoverage
 * into one glow buffer, and blurs two copies of it into a narrow and a wide halo. A last pass
 * works out wall, table or base behind each pixel, adds glow and halos, and hands the sum to
 * develop. The halos must be finished before that pass, because the table's reflection reads other
 * rows of the narrow one.
 */
#include "render/VeltraAssemblyRender_EdgeLit.h"

#include "foundation/KvParallelFor.h"
#include "render/VeltraAssemblyRender_Develop.h"

#include <cmath>

namespace VeltraAssemblyRender
{
namespace
{
    constexpr int minimumSize = 64;
    constexpr int maximumSize = 8192;
    /** Each panel further back stands this far right and up (mm at the front panel's scale)... */
    constexpr double stepRight = 0.84, stepUp = 2.45;
    /** ...and this much smaller. */
    constexpr double shrinkPerStep = 0.012;
    constexpr double texelsPerMM = 7.326007326007327;

    struct Rgb { float r = 0, g = 0, b = 0; };

    struct Texture
    {
        int width = 1, height = 1;
        // A missing picture leaves this one plain texel, so sampling needs no check for an empty
        // texture.
        std::vector<Rgb> texels { Rgb { 0.55f, 0.4f, 0.26f } };

        Rgb at (int x, int y) const noexcept { return texels[(size_t) y * (size_t) width + (size_t) x]; }
    };

    Texture linearTexture (const juce::Image& picture, const float* decode)
    {
        Texture t;
        if (! picture.isValid())
            return t;

        t.width = picture.getWidth();
        t.height = picture.getHeight();
        t.texels.assign ((size_t) t.width * (size_t) t.height, {});

        const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x)
            {
                const auto c = data.getPixelColour (x, y);
                t.texels[(size_t) y * (size_t) t.width + (size_t) x] = { decode[c.getRed()], decode[c.getGreen()], decode[c.getBlue()] };
            }

        return t;
    }

    double wrap (double v, int range) noexcept
    {
        auto w = std::fmod (v, (double) range);
        return w < 0.0 ? w + range : w;
    }

    Rgb sampleBilinear (const Texture& t, double cu, double rv) noexcept
    {
        cu = wrap (cu, t.width);
        rv = wrap (rv, t.height);
        // A tiny negative coordinate plus the range can round up to the range itself, so the index
        // is held at the last texel. The fraction is then 1 and the blend gives texel 0, as tiling
        // requires. The next index wraps to 0 for the same seamless repeat.
        const int x0 = std::min ((int) cu, t.width - 1), y0 = std::min ((int) rv, t.height - 1);
        const int x1 = x0 + 1 < t.width ? x0 + 1 : 0, y1 = y0 + 1 < t.height ? y0 + 1 : 0;
        const float fx = (float) (cu - x0), fy = (float) (rv - y0);

        const auto mix = [] (Rgb a, Rgb b, float f) { return Rgb { a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f }; };
        return mix (mix (t.at (x0, y0), t.at (x1, y0), fx), mix (t.at (x0, y1), t.at (x1, y1), fx), fy);
    }
}

EdgeLitLayout edgeLitLayout (const VeltraEdgeLitScene& scene, int size)
{
    EdgeLitLayout layout;
    layout.width = juce::jlimit (minimumSize, maximumSize, size);
    layout.height = std::max (1, (int) std::nearbyint (layout.width / 1.5));

    const auto bounds = scene.outline.getBounds().toDouble();
    const double w = bounds.getWidth(), h = bounds.getHeight();
    if (scene.layers.empty() || ! (w > 0.0 && h > 0.0 && std::isfinite (w) && std::isfinite (h)))
        return layout;

    layout.hasBase = scene.baseLength > 0.0 && scene.baseHeight > 0.0
                     && std::isfinite (scene.baseLength) && std::isfinite (scene.baseHeight);
    layout.E = layout.hasBase ? scene.baseLength : 0.86 * w;
    layout.F = layout.hasBase ? scene.baseHeight : juce::jlimit (16.0, 40.0, 0.16 * h);

    const int n = (int) scene.layers.size();
    const double W = layout.width, H = layout.height;
    // Takes the smaller of the scales that fit the width and the height. For a 200 x 150 mm
    // outline, three layers and no base at 1200 x 800 pixels, F is 24: the width allows 3.72 and
    // the height 512 / 178.9 = 2.86, so m is 2.86.
    const double m = std::min (0.62 * W / std::max (layout.E, w), 0.64 * H / ((n - 1) * stepUp + h + layout.F));
    layout.m = m;
    layout.yT = 0.8 * H;
    // With the numbers above, the table line yT is at 640 and the panels' bottom yB at about 571.
    layout.yB = layout.yT - m * layout.F;
    layout.cx = 0.5 * W;

    for (int i = 0; i < n; ++i)
    {
        // Counts the steps behind the front panel, which is the last layer. Three layers get d =
        // 2, 1, 0 and brightness 0.64, 0.8, 1.
        const int d = n - 1 - i;
        EdgeLitLayout::Panel panel;
        panel.scale = (1.0 - shrinkPerStep * d) * m;
        panel.brightness = std::pow (0.8, d);
        // Moves the outline's bottom centre to the origin before scaling, so a panel shrinks
        // towards the point it stands on. The outline's bounds serve each layer, which keeps
        // artwork and rim in register. The offsets use m, not the panel's own scale: d = 2 at m =
        // 2.86 shifts 4.8 pixels right and 14 up.
        panel.transform = juce::AffineTransform::translation ((float) -(bounds.getX() + w / 2), (float) -(bounds.getY() + h))
                              .scaled ((float) panel.scale)
                              .translated ((float) (layout.cx + stepRight * d * m), (float) (layout.yB - stepUp * d * m));
        layout.panels.push_back (panel);
    }

    return layout;
}

juce::Rectangle<int> panelCoverage (std::vector<float>& coverage, int width, int height, const juce::Path& path,
                                    const juce::AffineTransform& transform, CoverageMode mode, double m)
{
    // Clears the whole buffer, since the caller reuses it from panel to panel and may read outside
    // this path's own rectangle, where the other mask has coverage.
    coverage.assign ((size_t) width * (size_t) height, 0.0f);

    juce::Path shape (path);
    shape.applyTransform (transform);
    if (mode == CoverageMode::rim)
    {
        juce::Path stroked;
        // Stroking comes after the transform, so the width is in picture pixels and is the same
        // for panels further back. At m = 2.86 it is 1.29 pixels; below about 2.67 the floor of
        // 1.2 takes over and keeps thin rims visible.
        juce::PathStrokeType ((float) std::max (0.45 * m, 1.2), juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createStrokedPath (stroked, shape);
        shape = stroked;
    }

    // Only the path's own bounds are painted: a panel is small next to the picture at the back.
    const auto area = shape.getBounds().getSmallestIntegerContainer().expanded (1)
                          .getIntersection ({ 0, 0, width, height });
    if (area.isEmpty())
        return {};

    juce::Image mask (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    {
        // The inner block ends the drawing context before the mask's pixels are read.
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.fillPath (shape, juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()));
    }

    const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < area.getHeight(); ++y)
    {
        auto* row = coverage.data() + (size_t) (y + area.getY()) * (size_t) width + (size_t) area.getX();
        for (int x = 0; x < area.getWidth(); ++x)
            row[x] = (float) data.getPixelColour (x, y).getAlpha() / 255.0f;
    }

    return area;
}

juce::Image edgeLitPhoto (const VeltraEdgeLitScene& scene, int size)
{
    const auto layout = edgeLitLayout (scene, size);
    if (layout.panels.empty())
        return {};

    const int W = layout.width, H = layout.height;
    const auto* decode = srgbToLinearTable();
    const Rgb L { decode[scene.ledColour.getRed()], decode[scene.ledColour.getGreen()], decode[scene.ledColour.getBlue()] };

    const double w = scene.outline.getBounds().toDouble().getWidth(), h = scene.outline.getBounds().toDouble().getHeight();
    const bool hasBase = layout.hasBase;
    const double E = layout.E, m = layout.m, yT = layout.yT, yB = layout.yB, cx = layout.cx;
    const Texture texture = hasBase ? linearTexture (scene.baseTexture, decode) : Texture {};
    const int n = (int) layout.panels.size();
    const size_t pixels = (size_t) W * (size_t) H;

    std::vector<float> glow (pixels * 3, 0.0f);

    {
        // One panel at a time through the same two masks, gone before the halo needs its copies.
        std::vector<float> face, rim;
        for (int i = 0; i < n; ++i)
        {
            const auto& panel = layout.panels[(size_t) i];
            const double k = panel.scale;
            const auto& T = panel.transform;

            const auto faceArea = panelCoverage (face, W, H, scene.layers[(size_t) i], T, CoverageMode::fill, m);
            const auto rimArea = panelCoverage (rim, W, H, scene.outline, T, CoverageMode::rim, m);
            const auto area = faceArea.getUnion (rimArea);
            const double b = panel.brightness;

            for (int py = area.getY(); py < area.getBottom(); ++py)
                for (int px = area.getX(); px < area.getRight(); ++px)
                {
                    const size_t p = (size_t) py * (size_t) W + (size_t) px;
                    const double f = face[p], r = rim[p];
                    if (f <= 0.0 && r <= 0.0)
                        continue;

                    // The height share is 0 at the front panel's bottom line and 1 about one panel
                    // height above it. The clamp covers the raised panels at the back, which reach
                    // past that.
                    const double t = juce::jlimit (0.0, 1.0, (yB - py) / (h * k));
                    const double g = valueNoise (0.9 * px, 0.9 * py);
                    // Artwork outshines the rim, and both fade upwards. Full coverage on the front
                    // panel with g = 0.5 gives 1.1 * 1.12 = 1.23 at the bottom and 0.79 at the
                    // top; the noise varies this by up to 18 percent either way.
                    const double light = b * 1.1 * ((0.22 - 0.12 * t) * r + (1.12 - 0.4 * t) * f * (0.82 + 0.36 * g));
                    // Panels add their light instead of covering one another, so those behind
                    // shine through those in front.
                    glow[p * 3] += (float) (light * L.r);
                    glow[p * 3 + 1] += (float) (light * L.g);
                    glow[p * 3 + 2] += (float) (light * L.b);
                }
        }
    }

    auto near = glow, wide = glow;
    for (int pass = 0; pass < 3; ++pass)
    {
        // The radii follow the picture's width, so the halos keep their proportions at other
        // sizes: 1200 pixels give 5 and 36.
        boxBlurRgb (near, W, H, std::max (1, (int) std::nearbyint (0.004 * W)));
        boxBlurRgb (wide, W, H, std::max (1, (int) std::nearbyint (0.03 * W)));
    }

    std::vector<float> output (pixels * 3, 0.0f);
    const double halfBase = 0.5 * E * m;

    parallelFor (H, [&] (int y)
    {
        for (int x = 0; x < W; ++x)
        {
            // Zero at the centre and 1 either way at the ends of the base, so the light on wall
            // and table fades in proportion to the base's length.
            const double q = (x - cx) / halfBase;
            double c[3];

            if (y < yT)
            {
                const double v = 1.0 + 0.6 * y / yT;
                const double wall = 0.02 * std::exp (-0.35 * q * q);
                c[0] = wall * L.r + v * 0.01;
                c[1] = wall * L.g + v * 0.0095;
                c[2] = wall * L.b + v * 0.011;
            }
            else
            {
                // The noise runs far slower along x than along y, which draws it out into
                // horizontal streaks.
                const double s = 0.85 + 0.3 * valueNoise (0.004 * x, 0.25 * y);
                // Runs from 0 at the table line to about -1 at the bottom of the picture, so the
                // exponentials below fade towards the viewer.
                const double below = (yT - y) / (H - yT);
                const double spill = 0.1 * std::exp (-0.6 * q * q) * std::exp (3.0 * below);
                c[0] = spill * L.r + s * 0.016;
                c[1] = spill * L.g + s * 0.011;
                c[2] = spill * L.b + s * 0.008;

                // Mirrors the row about the table line: with yT = 640, row 720 shows row 560.
                // Mirrored rows from yB down belong to the base and are skipped, so the reflection
                // holds panel light alone. Reading the narrow halo instead of the sharp glow makes
                // it soft.
                const int ym = (int) (2.0 * yT - y);
                if (ym >= 0 && ym < yB)
                {
                    const double fade = 0.1 * std::exp (2.5 * below);
                    const size_t mp = ((size_t) ym * (size_t) W + (size_t) x) * 3;
                    for (int ch = 0; ch < 3; ++ch)
                        c[ch] += fade * near[mp + (size_t) ch];
                }
            }

            // The base replaces the wall colour worked out above; the panels' glow is added after
            // it and still shines over it.
            if (x >= cx - halfBase && x <= cx + halfBase && y >= yB && y < yT)
            {
                const double u = (y - yB) / (yT - yB);
                if (hasBase)
                {
                    // The texture lies turned: its columns run down the front of the base and its
                    // rows along the length. A base 30 mm high spans about 220 texels, and
                    // sampleBilinear repeats the picture where the base is longer.
                    const double cu = (y - yB) / m * texelsPerMM + 200.0;
                    const double rv = (x - (cx - halfBase)) / m * texelsPerMM + 100.0;
                    const auto tx = sampleBilinear (texture, cu, rv);
                    // The top 12 percent of the front is darkened, which sets off an upper edge;
                    // the LED light below it falls from 0.22 to about 0.02 at the table.
                    const double V = (y - yB) < 0.12 * (yT - yB) ? 0.7 : 1.0;
                    const double gw = 0.22 * std::exp (-2.2 * u);
                    c[0] = V * (gw * L.r + 0.035) * tx.r;
                    c[1] = V * (gw * L.g + 0.032) * tx.g;
                    c[2] = V * (gw * L.b + 0.03) * tx.b;
                }
                else
                {
                    // Two falloffs from the stand's top: a wide one in the LED colour and a narrow
                    // neutral highlight, down to 0.14 a twentieth of the way down.
                    const double sa = 0.05 * std::exp (-9.0 * u), sc = std::exp (-40.0 * u);
                    c[0] = sa * L.r + 0.008 + sc * 0.02;
                    c[1] = sa * L.g + 0.008 + sc * 0.02;
                    c[2] = sa * L.b + 0.009 + sc * 0.022;

                    // A lit strip over the middle 70 percent of the outline's width. Its height is
                    // at least 2 pixels, so it does not vanish in small pictures.
                    if (std::abs (x - cx) <= 0.35 * w * m && (y - yB) < std::max (0.6 * m, 2.0))
                    {
                        c[0] += 1.2 * L.r;
                        c[1] += 1.2 * L.g;
                        c[2] += 1.2 * L.b;
                    }
                }
            }

            const size_t p = ((size_t) y * (size_t) W + (size_t) x) * 3;
            // The sum may go well above 1; develop's tone curve brings it back into range.
            for (int ch = 0; ch < 3; ++ch)
                output[p + (size_t) ch] = (float) (glow[p + (size_t) ch] + 0.35 * near[p + (size_t) ch]
                                                   + 0.18 * wide[p + (size_t) ch] + c[ch]);
        }
    });

    return develop (output, W, H, 1.0);
}
}
