/*
 * Scatters loose things on the table around the box: offcuts, wood shavings and chips, and sheets
 * and snippets of paper. Picture points are drawn from a seeded sequence and cast through the
 * camera onto the table, so the camera must be aimed and the parts' bounds set first. Spots too
 * near the box, the back wall or, for offcuts and sheets, earlier pieces are refused. Offcuts
 * become layers with a light panel, and the rest becomes mesh triangles, all added to the shared
 * Photographer. The same seed and inputs repeat the same scene only while the number and order of
 * draws stay as they are.
 */
#include "render/VeltraAssemblyRender_BoxSteps.h"

#include "render/VeltraAssemblyRender_Develop.h"

#include <algorithm>
#include <cmath>

namespace VeltraAssemblyRender
{
namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    /** Each kind of dressing draws from its own sequence: a start key and an advance key. */
    struct DressingKeys
    {
        std::uint32_t start, advance;
    };

    // With separate keys, drawing more numbers for one kind leaves the others alone: another
    // leftover piece does not move a single shaving.
    constexpr DressingKeys offcutKeys { 0xB80F14F2u, 0xFA0AB8A6u };
    constexpr DressingKeys workbenchKeys { 0x4F792B53u, 0xD7596AD2u };
    constexpr DressingKeys paperKeys { 0x00143AE3u, 0x0A81E086u };
    constexpr std::uint32_t golden = 0x9E3779B1u;

    constexpr int placementTries = 60, spotTries = 14;
    constexpr double backWallClearance = 30.0;
    constexpr int maxOffcutLevel = 3;

    std::uint32_t startState (int seed, const DressingKeys& keys) noexcept
    {
        return hash32 ((std::uint32_t) seed * golden ^ keys.start);
    }

    // Advances the caller's state and returns a number from 0 up to but not including 1. The top
    // 24 bits are divided by 2^24, so a double holds the result exactly.
    double draw (std::uint32_t& state, const DressingKeys& keys) noexcept
    {
        state = hash32 (state * golden ^ keys.advance);
        return (double) (state >> 8) * (1.0 / 16777216.0);
    }

    int roundHalfEven (double v)
    {
        return (int) std::nearbyint (v);
    }

    /** Where the picture point (u, v) meets the table; false when its ray never comes down to it. */
    bool castOntoTable (const Photographer& p, double u, double v, VeltraRenderVector& hit)
    {
        // u and v run from -1 to 1 across the picture, with v growing downward, hence the minus
        // before up. Values a little beyond 1 are just outside the frame.
        const auto d = p.forward + p.right * (u * p.tanHalfWidth) - p.up * (v * p.tanHalfHeight);

        // Table and ray meet ahead only if the ray goes down, which is positive y. Written as a
        // negation, the test also turns away a NaN, and it keeps the division below from a zero
        // divisor.
        if (! (d.y >= 1e-6))
            return false;

        hit = p.eye + d * ((p.tableY - p.eye.y) / d.y);
        return true;
    }

    /** v turned by angle about a unit axis. */
    VeltraRenderVector turned (VeltraRenderVector v, VeltraRenderVector axis, double angle)
    {
        const auto c = std::cos (angle), s = std::sin (angle);
        return v * c + axis.cross (v) * s + axis * (axis.dot (v) * (1.0 - c));
    }

    // Blends from light wood at mix 0 to dark wood at mix 1, then scales the brightness by
    // strength.
    VeltraRenderVector woodColour (double mix, double strength)
    {
        const VeltraRenderVector light { 0.74, 0.57, 0.35 }, dark { 0.58, 0.40, 0.21 };
        return light * ((1.0 - mix) * strength) + dark * (mix * strength);
    }

    /** Moves the points by a shift that puts their lowest one (largest y) at y and their origin at x, z. */
    template <typename Points>
    void restAt (Points& points, size_t count, double x, double y, double z)
    {
        auto lowest = -1e300;

        for (size_t i = 0; i < count; ++i)
            lowest = std::max (lowest, points[i].y);

        const VeltraRenderVector shift { x, y - lowest, z };

        for (size_t i = 0; i < count; ++i)
            points[i] += shift;
    }

    // Notes where a thing was put and the clearance it was placed with. Callers that don't want
    // the list pass null.
    void record (std::vector<DressingSpot>* spots, DressingSpot::Kind kind, double x, double z, double margin)
    {
        if (spots != nullptr)
            spots->push_back ({ kind, x, z, margin });
    }

    // An offcut already lying on the table: the circle round its bounds, and how many layers up it
    // rests, with 0 on the table itself.
    struct Placed
    {
        double x, z, radius;
        int level;
    };

    //==============================================================================
    void placeOffcut (Photographer& p, const VeltraLeftoverPiece& piece, const BoxSizes& sizes, std::uint32_t& state,
                      std::vector<Placed>& placed, std::vector<DressingSpot>* spots)
    {
        const auto bounds = piece.outline.getBounds().toDouble();
        // Half the diagonal of the bounds, so the circle holds the piece however it is turned: 30
        // by 40 gives 25.
        const auto r = 0.5 * std::hypot (bounds.getWidth(), bounds.getHeight());

        if (r < 1.0)
            return;

        VeltraRenderVector spot;
        int level = -1;

        // Each try takes two draws, whether or not the spot is accepted. The picture range reaches
        // slightly past both sides and the bottom edge, so pieces can be cut off by the frame.
        for (int attempt = 0; attempt < placementTries && level < 0; ++attempt)
        {
            const auto u = draw (state, offcutKeys) * 2.2 - 1.1;
            const auto v = draw (state, offcutKeys) * 0.88 + 0.16;

            if (! castOntoTable (p, u, v, spot) || spot.z < p.backdropZ + backWallClearance)
                continue;

            const auto margin = r + 5.0;

            // There is no lower limit on z, so the strip behind the box is refused along with the
            // footprint itself.
            if (spot.x > p.partsMinX - margin && spot.x < p.partsMaxX + margin && spot.z < p.partsMaxZ + margin)
                continue;

            auto tooClose = false;
            auto candidate = 0;

            for (const auto& other : placed)
            {
                const auto dx = spot.x - other.x, dz = spot.z - other.z, reach = r + other.radius;
                const auto d2 = dx * dx + dz * dz;
                // 0.3025 is 0.55 squared. With two radii of 25 the reach is 50: centres closer
                // than 27.5 are refused, at 40 the new piece goes one level above the other, and
                // at 60 they ignore each other.
                tooClose = tooClose || d2 < 0.3025 * reach * reach;

                if (d2 < reach * reach)
                    candidate = std::max (candidate, other.level + 1);
            }

            // Levels 0 to 2 are allowed, and a spot that would need a fourth layer is tried again
            // elsewhere.
            if (! tooClose && candidate < maxOffcutLevel)
                level = candidate;
        }

        // After all tries fail the piece is left out, though the draws it used still shift the
        // pieces that follow.
        if (level < 0)
            return;

        const auto theta = draw (state, offcutKeys) * twoPi;
        const auto thickness = piece.thickness;

        VeltraAssemblyPart part;
        part.kind = 0;
        part.outline = piece.outline;
        part.fill = piece.fill;
        part.front = 0.0;
        part.back = thickness;

        PreparedLayer layer;
        // Half the resolution in sizes is used for offcuts, but no less than 2.
        layer.raster = makePartRaster (part, std::max (2.0, sizes.rasterResolution / 2.0));
        const auto& raster = *layer.raster;
        layer.front = 0.0;
        layer.back = thickness;
        layer.x0 = raster.originX;
        layer.y0 = raster.originY;
        layer.x1 = layer.x0 + raster.width / raster.pixelsPerUnit;
        layer.y1 = layer.y0 + raster.height / raster.pixelsPerUnit;
        layer.laidFlat = 1;

        // Rows are the layer's local axes in the scene: its x and y turn about the vertical,
        // its depth points up.
        const VeltraRenderVector localX { std::cos (theta), 0.0, std::sin (theta) };
        // localX cross localY gives depth, so the three rows form a true rotation and the outline
        // is not mirrored.
        const VeltraRenderVector localY { -std::sin (theta), 0.0, std::cos (theta) };
        const VeltraRenderVector depth { 0.0, -1.0, 0.0 };
        const VeltraRenderVector axes[] = { localX, localY, depth };

        for (int row = 0; row < 3; ++row)
        {
            layer.rotation[row][0] = axes[row].x;
            layer.rotation[row][1] = axes[row].y;
            layer.rotation[row][2] = axes[row].z;
        }

        // The underside rises by the piece's own thickness per level: a piece 3 thick on level 1
        // starts 3.02 above the table. The 0.02 keeps the underside from coinciding with the table
        // plane.
        const auto lowerY = p.tableY - 0.02 - level * thickness;
        // The outline need not be centred on its own origin, so the turned centre of its bounds is
        // taken off to bring that centre onto the spot.
        const auto centre = localX * bounds.getCentreX() + localY * bounds.getCentreY();
        layer.translation = { spot.x - centre.x, lowerY, spot.z - centre.z };

        // Depth runs upward from the underside, so adding the full thickness puts the panel on the
        // upper face, starting at the raster's corner.
        const auto corner = layer.translation + localX * layer.x0 + localY * layer.y0 + depth * thickness;
        layer.panels[0] = addLightPanel (p, corner, localX, localY, { 0.0, -1.0, 0.0 }, 2.0 * sizes.cell,
                                         raster.width / raster.pixelsPerUnit, raster.height / raster.pixelsPerUnit);
        // The panel is a rectangle over the whole raster, and this fits it to the piece's raster.
        // It must come before the layer is moved away, because raster refers into it.
        maskPanelByRaster (p.panels[(size_t) layer.panels[0]], raster);

        // Least x, y, z and then greatest x, y, z, slightly padded. With y downward the piece's
        // top is the smaller y, and the greater one reaches just below the table.
        const double grown[6] = { spot.x - r - 1.0, lowerY - thickness - 0.5, spot.z - r - 1.0,
                                  spot.x + r + 1.0, p.tableY + 0.5, spot.z + r + 1.0 };

        // A negative index means no offcut has been stored yet. The size of the layer list is this
        // layer's index only until it is pushed below, so the order matters; later offcuts just
        // widen the shared bounds.
        if (p.firstPropLayer < 0)
        {
            p.firstPropLayer = (int) p.layers.size();
            std::copy (grown, grown + 6, p.propBounds);
        }
        else
        {
            for (int i = 0; i < 3; ++i)
            {
                p.propBounds[i] = std::min (p.propBounds[i], grown[i]);
                p.propBounds[i + 3] = std::max (p.propBounds[i + 3], grown[i + 3]);
            }
        }

        p.layers.push_back (std::move (layer));
        placed.push_back ({ spot.x, spot.z, r, level });
        record (spots, DressingSpot::offcut, spot.x, spot.z, r + 5.0);
    }

    //==============================================================================
    void addWorkbenchWall (Photographer& p)
    {
        // Steps along the view direction to the wall's plane. The camera looks toward negative z,
        // and the limit of -1e-6 keeps the divisor negative if the view runs almost parallel to
        // the wall.
        const auto tW = (p.backdropZ - p.eye.z) / std::min (p.forward.z, -1e-6);
        p.backdropCentreX = p.eye.x + tW * p.forward.x;
        p.backdropHalfWidth = std::max (1.0, tW * p.tanHalfWidth);

        const auto top = p.forward + p.up * p.tanHalfHeight;
        const auto tTop = (p.backdropZ - p.eye.z) / std::min (top.z, -1e-6);
        // The wall rises to where the ray through the top middle of the picture meets it. As y
        // grows downward, height is the table's y less that point's y.
        p.backdropHeight = std::max (1.0, p.tableY - (p.eye.y + tTop * top.y));
    }

    // Builds one curled ribbon as a spiral about a nearly level axis, three points wide, and lays
    // it on the table. The shape is drawn before the spot because the spot search needs its
    // radius; if no spot is found nothing is added, but the draws stay spent.
    void addShaving (Photographer& p, std::uint32_t& state, std::vector<DressingSpot>* spots)
    {
        auto u = [&] { return draw (state, workbenchKeys); };

        const auto R = u() * 4.6 + 2.6;
        const auto Wd = u() * 9.0 + 6.0;
        const auto turns = u() * 1.7 + 0.9;
        const auto growth = u() * 0.1 + 0.03;
        // The sideways travel per radian, which turns a flat spiral into a corkscrew to one side
        // or the other.
        auto drift = (u() * 0.1 + 0.02) * Wd;

        if (u() < 0.5)
            drift = -drift;

        const auto flare = u() - 0.5;
        const auto heading = u() * twoPi;
        const auto roll = (u() - 0.5) * 0.45;
        const auto phase6 = u() * twoPi, phase1 = u() * twoPi, phase4 = u() * twoPi, phase5 = u() * twoPi;
        const auto grainOffset = u() * 400.0;
        const auto mix = u();
        const auto strength = u() * 0.22 + 0.88;
        const auto colour = woodColour (mix, strength);

        // Half the width plus the outer radius of the last coil, without the ripples: R 4, Wd 10,
        // one turn and growth 0.1 give 5 + 2.5 + 4, about 11.5.
        const auto radius = Wd / 2.0 + twoPi * turns * growth * R + R;
        const auto spot = pickTableSpot (radius, 0.14, false, state, p);

        if (! spot.found)
            return;

        // Lift follows the pile value, so shavings are heaped near a pile's middle, while a spread
        // one with pile 0 rests on the table.
        const auto lift = (9.0 * p.sceneUnit + 5.0) * u() * spot.pile;

        const VeltraRenderVector axis { std::cos (roll) * std::cos (heading), -std::sin (roll), std::cos (roll) * std::sin (heading) };
        // e1 and e2 span the plane the ribbon curls in, at right angles to axis. With no roll,
        // axis lies level and e2 points straight up.
        const VeltraRenderVector e1 { -std::sin (heading), 0.0, std::cos (heading) };
        const VeltraRenderVector e2 { -std::sin (roll) * std::cos (heading), -std::cos (roll), -std::sin (roll) * std::sin (heading) };

        // About 28 steps per turn keep the curl round: 0.9 turns give 26 steps and 2.6 turns give
        // 73.
        const auto n = std::max (8, (int) std::ceil (28.0 * turns));
        std::vector<VeltraRenderVector> points ((size_t) (n + 1) * 3);
        auto at = [&] (int i, int k) -> VeltraRenderVector& { return points[(size_t) i * 3 + (size_t) k]; };

        for (int i = 0; i <= n; ++i)
        {
            const auto theta = twoPi * turns * i / n;
            // The radius grows steadily with the angle. A slow wave of a tenth and a fine ripple
            // of a twentieth of R make the coil irregular.
            const auto rho = R * (1.0 + growth * theta) * (1.0 + 0.1 * std::sin (0.9 * theta + phase1))
                           + 0.05 * R * std::sin (9.0 * theta + phase4);
            const auto psi = theta + phase6;
            // Over the first 16% of the length the width eases smoothly from 12% to full, giving
            // the ribbon one narrow end. The other end stays wide.
            const auto q = std::min ((double) i / n / 0.16, 1.0);
            const auto width = Wd * (0.12 + 0.88 * (3.0 - 2.0 * q) * q * q) * (1.0 + 0.18 * std::sin (1.3 * theta + phase5));
            const auto outward = e1 * std::cos (psi) + e2 * std::sin (psi);
            // The flare makes one edge curl wider than the other, like a cone, and the middle is
            // pushed out slightly so the ribbon is cupped.
            const double radii[] = { rho * (1.0 - flare / 4.0), rho + 0.04 * Wd, rho * (1.0 + flare / 4.0) };
            const double along[] = { -width / 2.0, 0.0, width / 2.0 };

            for (int k = 0; k < 3; ++k)
                at (i, k) = axis * (along[k] + drift * theta + 0.05 * Wd * std::sin (5.0 * theta + phase1 + 2.0 * k))
                          + outward * radii[k];
        }

        std::vector<VeltraRenderVector> normals (points.size());

        for (int i = 0; i <= n; ++i)
            for (int k = 0; k < 3; ++k)
            {
                // Differences between neighbouring points give the two directions in the surface;
                // at the ends and edges the point itself stands in for the missing neighbour. A
                // collapsed spot falls back to a fixed normal.
                const auto alongRibbon = at (std::min (i + 1, n), k) - at (std::max (i - 1, 0), k);
                const auto across = k == 0 ? at (i, 1) - at (i, 0) : (k == 1 ? at (i, 2) - at (i, 0) : at (i, 2) - at (i, 1));
                normals[(size_t) i * 3 + (size_t) k] = alongRibbon.cross (across).normalisedOr ({ 0.0, 0.0, 1.0 });
            }

        // A shift leaves the normals right, so they can be worked out beforehand.
        restAt (points, points.size(), spot.spot.x, p.tableY - 0.05 - lift, spot.spot.z);

        for (int i = 0; i < n; ++i)
        {
            const auto g0 = (float) (i * Wd / 2.0 + grainOffset), g1 = (float) ((i + 1) * Wd / 2.0 + grainOffset);

            for (int k = 0; k < 2; ++k)
            {
                // a and b are neighbours across the ribbon, and c and d are the same pair one step
                // on. Both triangles use the diagonal from a to d, which leaves no gap between
                // them.
                const auto a = (size_t) i * 3 + (size_t) k, b = a + 1, c = a + 3, d = a + 4;
                appendMeshTriangle (p, points[a], points[c], points[d], normals[a], normals[c], normals[d], g0, g1, g1, colour);
                appendMeshTriangle (p, points[a], points[d], points[b], normals[a], normals[d], normals[b], g0, g1, g0, colour);
            }
        }

        record (spots, DressingSpot::shaving, spot.spot.x, spot.spot.z, radius + 16.0);
    }

    // Makes a flat, four-cornered splinter. As with shavings, its size is drawn before the spot,
    // and a failed search adds nothing. Chips may lie in front of the box, which shavings may not.
    void addChip (Photographer& p, std::uint32_t& state, std::vector<DressingSpot>* spots)
    {
        auto u = [&] { return draw (state, workbenchKeys); };

        const auto sizeA = u();
        // Multiplying two draws favours small chips: sizes run from 1.2 to 4.2 but average about
        // 1.95.
        const auto size = sizeA * 3.0 * u() + 1.2;
        const auto flatness = 0.35 + u() * 0.65;
        const auto turn = u() * twoPi;
        const auto tilt = u() * 0.35;
        const auto tiltDirection = u() * twoPi;
        const auto grainOffset = u() * 400.0;
        const auto mix = u();
        const auto strength = u() * 0.22 + 0.88;
        const auto colour = woodColour (mix, strength);

        const auto spot = pickTableSpot (size, 0.45, true, state, p);

        if (! spot.found)
            return;

        const auto lift = (6.0 * p.sceneUnit + 3.0) * u() * spot.pile;
        const VeltraRenderVector vertical { 0.0, -1.0, 0.0 };
        const VeltraRenderVector tiltAxis { std::cos (tiltDirection), 0.0, std::sin (tiltDirection) };

        VeltraRenderVector corners[4];
        float across[4];

        for (int q = 0; q < 4; ++q)
        {
            // Each corner keeps to the middle half of its own quarter turn, so the first lies
            // between 22.5 and 67.5 degrees. The corners therefore stay in order and the outline
            // cannot cross itself.
            const auto angle = juce::degreesToRadians ((q + 0.25 + u() * 0.5) * 90.0);
            const auto radius = (0.6 + u() * 0.4) * size;
            const auto a = radius * std::cos (angle), b = radius * std::sin (angle) * flatness;
            across[q] = (float) (b + grainOffset);
            corners[q] = turned (turned ({ a, 0.0, b }, vertical, turn), tiltAxis, tilt);
        }

        restAt (corners, 4, spot.spot.x, p.tableY - 0.08 - lift, spot.spot.z);

        // Turning about the vertical leaves the vertical unchanged, so only the tilt is needed for
        // the normal.
        const auto normal = turned (vertical, tiltAxis, tilt);
        appendMeshTriangle (p, corners[0], corners[1], corners[2], normal, normal, normal, across[0], across[1], across[2], colour);
        appendMeshTriangle (p, corners[0], corners[2], corners[3], normal, normal, normal, across[0], across[2], across[3], colour);
        record (spots, DressingSpot::chip, spot.spot.x, spot.spot.z, size + 16.0);
    }

    //==============================================================================
    void appendPaperTriangle (Photographer& p, const VeltraRenderVector (&v)[3], const VeltraRenderVector (&n)[3],
                              VeltraRenderVector colour, int mask, const float (&uv)[3][2])
    {
        appendMeshTriangle (p, v[0], v[1], v[2], n[0], n[1], n[2], 0.0f, 0.0f, 0.0f, colour);
        auto& triangle = p.triangles.back();
        triangle.paper = true;
        triangle.mask = mask;

        for (int c = 0; c < 3; ++c)
        {
            triangle.maskCoordinates[c][0] = uv[c][0];
            triangle.maskCoordinates[c][1] = uv[c][1];
        }
    }

    // Blends the four nearest pixels, whose centres lie at half coordinates. Outside the mask
    // counts as 0, so a full pixel of 255 at the left border reads 127.5 at px 0.
    double maskAlphaAt (const MeshMask& mask, double px, double py)
    {
        const auto fx = px - 0.5, fy = py - 0.5;
        const auto i = (int) std::floor (fx), j = (int) std::floor (fy);
        const auto ax = fx - i, ay = fy - j;

        auto alpha = [&] (int x, int y) -> double
        {
            return x < 0 || y < 0 || x >= mask.width || y >= mask.height ? 0.0
                                                                          : mask.alpha[(size_t) y * (size_t) mask.width + (size_t) x];
        };

        return (alpha (i, j) * (1.0 - ax) + alpha (i + 1, j) * ax) * (1.0 - ay)
             + (alpha (i, j + 1) * (1.0 - ax) + alpha (i + 1, j + 1) * ax) * ay;
    }

    // Draws the outline filled at k pixels per unit, with the corner of its bounds moved to pixel
    // 0, 0. Pixels outside the outline stay 0 because the image starts cleared.
    MeshMask paperMask (const juce::Path& outline, const juce::Rectangle<double>& bounds, double k)
    {
        MeshMask mask;
        mask.width = std::max (2, (int) std::ceil (k * bounds.getWidth()));
        mask.height = std::max (2, (int) std::ceil (k * bounds.getHeight()));

        juce::Image image (juce::Image::SingleChannel, mask.width, mask.height, true);

        {
            // This context lives in its own block so that drawing has ended before the pixels are
            // read.
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.fillPath (outline, juce::AffineTransform::translation ((float) -bounds.getX(), (float) -bounds.getY())
                                     .scaled ((float) k));
        }

        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        mask.alpha.resize ((size_t) mask.width * (size_t) mask.height);

        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x)
                mask.alpha[(size_t) y * (size_t) mask.width + (size_t) x] = *pixels.getPixelPointer (x, y);

        return mask;
    }

    struct PaperPlaced
    {
        double x, z, radius;
    };

    // Lays one sheet as a gently curved grid, with a mask carrying its exact outline. Sheets are
    // checked against other sheets only, as offcuts keep a list of their own.
    void placePaper (Photographer& p, const VeltraLeftoverPiece& piece, std::uint32_t& state,
                     std::vector<PaperPlaced>& placed, std::vector<VeltraRenderVector>& palette,
                     std::vector<DressingSpot>* spots)
    {
        const auto bounds = piece.outline.getBounds().toDouble();
        const auto w = bounds.getWidth(), h = bounds.getHeight(), L = std::max (w, h);

        if (! (L >= 1.0))
            return;

        const auto* decode = p.srgbToLinear;
        const VeltraRenderVector colour { decode[piece.colour.getRed()], decode[piece.colour.getGreen()], decode[piece.colour.getBlue()] };
        // The colour is kept before a spot is sought, so snippets can have it even if the sheet
        // itself finds no room.
        palette.push_back (colour);

        const auto r = 0.5 * std::hypot (w, h);
        // Only about half the radius is kept clear, less than for an offcut. A 30 by 40 sheet has
        // r 25 and margin 18.75, so a corner can reach into the parts' footprint.
        const auto margin = 0.55 * r + 5.0;
        VeltraRenderVector spot;
        auto found = false;
        auto overlaps = 0;

        for (int attempt = 0; attempt < placementTries && ! found; ++attempt)
        {
            const auto u = draw (state, paperKeys) * 2.2 - 1.1;
            const auto v = draw (state, paperKeys) * 0.88 + 0.16;

            if (! castOntoTable (p, u, v, spot) || ! (spot.z > p.backdropZ + backWallClearance))
                continue;

            if (! (spot.x <= p.partsMinX - margin || spot.x >= p.partsMaxX + margin || spot.z >= p.partsMaxZ + margin))
                continue;

            auto tooClose = false;
            // Reset on each try, so that only the accepted spot's overlaps lift the sheet later.
            overlaps = 0;

            for (const auto& other : placed)
            {
                const auto dx = spot.x - other.x, dz = spot.z - other.z, reach = r + other.radius;
                const auto d2 = dx * dx + dz * dz;
                // 0.1444 is 0.38 squared: two sheets of radius 25 may overlap until their centres
                // are less than 19 apart.
                tooClose = tooClose || d2 < 0.1444 * reach * reach;
                overlaps += d2 < reach * reach ? 1 : 0;
            }

            found = ! tooClose;
        }

        if (! found)
            return;

        // Aims for 1400 pixels along the longer side, within 2 to 10 per unit: a length of 200
        // gets 7, while 100 is held at 10.
        const auto k = juce::jlimit (2.0, 10.0, 1400.0 / L);
        const auto maskIndex = (int) p.meshMasks.size();
        p.meshMasks.push_back (paperMask (piece.outline, bounds, k));
        // This reference holds only until another mask is pushed, so no mask may be added before
        // the grid is finished.
        const auto& mask = p.meshMasks.back();

        // Gives about 30 cells along the longer side, or fewer on small sheets, where cells stay
        // at least 1.2 wide.
        const auto cell = std::max (1.2, L / 30.0);
        const auto columns = std::max (1, (int) std::ceil (w / cell)), rows = std::max (1, (int) std::ceil (h / cell));

        const auto heading = draw (state, paperKeys) * twoPi;
        const auto bend = draw (state, paperKeys) * juce::MathConstants<double>::pi;
        // The bending radius is 0.8 to 2.8 times the length. A point is at most about 0.71 L from
        // the middle, so it bends through less than 0.9 radians and the sheet cannot fold over
        // itself.
        const auto curl = L * (draw (state, paperKeys) * 2.0 + 0.8);
        const auto flip = draw (state, paperKeys) < 0.5;

        // The sheet bends over a cylinder whose axis runs across the bend direction; then it
        // is turned by its heading. Up is -y.
        const auto cb = std::cos (bend), sb = std::sin (bend), ch = std::cos (heading), sh = std::sin (heading);
        std::vector<VeltraRenderVector> grid ((size_t) (columns + 1) * (size_t) (rows + 1));
        auto point = [&] (int i, int j) -> VeltraRenderVector& { return grid[(size_t) j * (size_t) (columns + 1) + (size_t) i]; };

        for (int j = 0; j <= rows; ++j)
            for (int i = 0; i <= columns; ++i)
            {
                const auto lx = i * w / columns - w / 2.0, ly = j * h / rows - h / 2.0;
                const auto t = lx * cb + ly * sb, side = -lx * sb + ly * cb;
                // t is treated as arc length, so the paper bends without stretching. Without flip
                // the edges rise from the middle; with it the middle arches up.
                const auto along = curl * std::sin (t / curl);
                const auto rise = curl * (1.0 - std::cos (t / curl)) * (flip ? -1.0 : 1.0);
                const auto fx = along * cb - side * sb, fz = along * sb + side * cb;
                point (i, j) = { fx * ch - fz * sh, -rise, fx * sh + fz * ch };
            }

        // Each overlapped sheet raises this one by 0.7, so two overlaps put its lowest point 1.46
        // above the table.
        restAt (grid, grid.size(), spot.x, p.tableY - 0.06 - 0.7 * overlaps, spot.z);

        auto normalAt = [&] (int i, int j)
        {
            const auto du = point (std::min (i + 1, columns), j) - point (std::max (i - 1, 0), j);
            const auto dv = point (i, std::min (j + 1, rows)) - point (i, std::max (j - 1, 0));
            auto n = du.cross (dv).normalisedOr ({ 0.0, -1.0, 0.0 });
            // Normals are made to point up whichever way the cross product came out, as negative y
            // is up.
            return n.y > 0.0 ? -n : n;
        };

        // Mask coordinates are in pixels, not fractions: 100 units along a sheet with k 7 is pixel
        // 700.
        auto maskU = [&] (int i) { return (float) (i * w / columns * k); };
        auto maskV = [&] (int j) { return (float) (j * h / rows * k); };

        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i)
            {
                auto kept = false;

                // Looks at five by five points, borders included, and drops a cell in which none
                // is at least half covered. Cells on the outline are kept whole and leave the cut
                // to the mask.
                for (int b = 0; b <= 4 && ! kept; ++b)
                    for (int a = 0; a <= 4 && ! kept; ++a)
                        kept = maskAlphaAt (mask, (i + a / 4.0) * w / columns * k, (j + b / 4.0) * h / rows * k) >= 127.5;

                if (! kept)
                    continue;

                const VeltraRenderVector first[3] = { point (i, j), point (i + 1, j), point (i + 1, j + 1) };
                const VeltraRenderVector firstN[3] = { normalAt (i, j), normalAt (i + 1, j), normalAt (i + 1, j + 1) };
                const float firstUv[3][2] = { { maskU (i), maskV (j) }, { maskU (i + 1), maskV (j) }, { maskU (i + 1), maskV (j + 1) } };
                appendPaperTriangle (p, first, firstN, colour, maskIndex, firstUv);

                const VeltraRenderVector second[3] = { point (i, j), point (i + 1, j + 1), point (i, j + 1) };
                const VeltraRenderVector secondN[3] = { normalAt (i, j), normalAt (i + 1, j + 1), normalAt (i, j + 1) };
                const float secondUv[3][2] = { { maskU (i), maskV (j) }, { maskU (i + 1), maskV (j + 1) }, { maskU (i), maskV (j + 1) } };
                appendPaperTriangle (p, second, secondN, colour, maskIndex, secondUv);
            }

        placed.push_back ({ spot.x, spot.z, r });
        record (spots, DressingSpot::paper, spot.x, spot.z, margin);
    }

    // Drops one tiny scrap in a colour taken from the sheets. It gets a single try, so a bad spot
    // means fewer scraps, not another search. The palette must not be empty, as size() - 1 would
    // wrap round.
    void addSnippet (Photographer& p, std::uint32_t& state, const std::vector<VeltraRenderVector>& palette,
                     std::vector<DressingSpot>* spots)
    {
        auto u = [&] { return draw (state, paperKeys); };

        const auto& colour = palette[std::min ((size_t) std::floor (u() * (double) palette.size()), palette.size() - 1)];
        const auto sizeA = u();
        const auto size = sizeA * 4.2 * u() + 1.4;
        const auto squeeze = 0.18 + 0.6 * u();
        const auto tilt = u() * 0.5;
        const auto tiltDirection = u() * twoPi;
        const auto heading = u() * twoPi;
        const auto screenU = u() * 2.3 - 1.15;
        const auto screenV = u() * 0.92 + 0.14;

        VeltraRenderVector spot;

        if (! castOntoTable (p, screenU, screenV, spot) || spot.z <= p.backdropZ + backWallClearance)
            return;

        const auto margin = size + 4.0;

        if (! (spot.x <= p.partsMinX - margin || spot.x >= p.partsMaxX + margin || spot.z >= p.partsMaxZ + margin))
            return;

        // Slightly more than half the scraps have four corners, and the others have three.
        const auto count = u() >= 0.45 ? 4 : 3;
        const VeltraRenderVector vertical { 0.0, -1.0, 0.0 };
        const VeltraRenderVector tiltAxis { std::cos (tiltDirection), 0.0, std::sin (tiltDirection) };
        VeltraRenderVector corners[4];

        for (int i = 0; i < count; ++i)
        {
            // Corners stay between 20% and 80% of their own sector, so with four the first lies
            // between 18 and 72 degrees and their order is kept.
            const auto angle = juce::degreesToRadians ((i + 0.2 + 0.6 * u()) * 360.0 / count);
            const auto radius = (0.55 + 0.45 * u()) * size;
            corners[i] = turned (turned ({ radius * std::cos (angle), 0.0, radius * std::sin (angle) * squeeze },
                                         vertical, heading), tiltAxis, tilt);
        }

        restAt (corners, (size_t) count, spot.x, p.tableY - 0.07, spot.z);
        const auto normal = turned (vertical, tiltAxis, tilt);
        const VeltraRenderVector normals[3] = { normal, normal, normal };
        const float noMask[3][2] = {};

        for (int i = 1; i + 1 < count; ++i)
        {
            const VeltraRenderVector fan[3] = { corners[0], corners[i], corners[i + 1] };
            appendPaperTriangle (p, fan, normals, colour, -1, noMask);
        }

        record (spots, DressingSpot::snippet, spot.x, spot.z, margin);
    }
}

//==============================================================================
TableSpot pickTableSpot (double radius, double uniformShare, bool allowFront, std::uint32_t& state,
                         const Photographer& p)
{
    auto u = [&] { return draw (state, workbenchKeys); };
    const auto s = p.sceneUnit;

    for (int attempt = 0; attempt < spotTries; ++attempt)
    {
        const auto e = u();
        double su, sv, pile;

        if (e < uniformShare)
        {
            su = u() * 2.3 - 1.15;

            // The middle of the picture is the box: spread shavings to either side of it.
            if (! allowFront)
                su = (su < 0.0 ? -1.0 : 1.0) * (std::abs (su) * 0.67 / 1.15 + 0.48);

            sv = u() * 0.95 + 0.12;
            pile = 0.0;
        }
        else
        {
            // Stretches the rest of e back to 0 to 1 and uses it again, which saves a draw. About
            // 65% go to the right pile and 35% to the left. uniformShare must be below 1.
            const auto left = (e - uniformShare) / (1.0 - uniformShare) >= 11.0 / 17.0;
            const auto cu = left ? -0.86 : 0.84, cv = left ? 0.68 : 0.62;
            const auto spreadU = left ? 0.12 : 0.13, spreadV = left ? 0.17 : 0.19;
            // Four draws less 2 have a spread of about 0.577, so the factor 1.73 gives a
            // bell-shaped value with a spread near 1 that stays within 3.46.
            const auto a = (u() + u() + u() + u() - 2.0) * 1.73;
            const auto b = (u() + u() + u() + u() - 2.0) * 1.73;
            su = cu + spreadU * a;
            sv = cv + spreadV * b;
            // The heap is full at the centre and runs out about 1.8 spreads away: a and b of 0.8
            // give 0.6.
            pile = std::max (0.0, 1.0 - (a * a + b * b) / 3.2);
        }

        VeltraRenderVector spot;

        if (! castOntoTable (p, su, sv, spot) || spot.z <= p.backdropZ + backWallClearance)
            continue;

        const auto o = radius + 16.0;

        // Unlike the offcut test this one has a limit at the back, so spots far enough behind the
        // box are allowed.
        if (spot.x > p.partsMinX - o && spot.x < p.partsMaxX + o && spot.z > -o && spot.z < p.partsMaxZ + o)
            continue;

        const auto inFront = spot.x > p.partsMinX - 12.0 * s && spot.x < p.partsMaxX + 12.0 * s
                          && spot.z >= p.partsMaxZ + o && spot.z < p.partsMaxZ + 85.0 * s;

        // The strip before the box stays mostly clear: shavings are refused there and chips get
        // through 30% of the time. The extra draw happens only for a chip in that strip.
        if (inFront && ! (allowFront && u() < 0.3))
            continue;

        return { true, spot, pile };
    }

    return {};
}

// Places offcuts, then wood, then paper, each from a fresh state. Thickness decides a leftover's
// kind: above 0 it is an offcut, otherwise paper. Empty outlines are skipped.
void dressTable (Photographer& p, const VeltraBoxScene& scene, const BoxSizes& sizes, std::vector<DressingSpot>* spots)
{
    const auto s = p.sceneUnit;
    // Counts grow with the square of the scene unit, like the area: a unit of 1 asks for 72
    // shavings and 150 chips, and 2 reaches the limit with 288 and 600.
    const auto amount = juce::jlimit (0.6, 4.0, s * s);

    {
        auto state = startState (scene.seed, offcutKeys);
        std::vector<Placed> placed;

        for (const auto& piece : scene.leftovers)
            if (piece.thickness > 0.0 && ! piece.outline.isEmpty())
                placeOffcut (p, piece, sizes, state, placed, spots);
    }

    if (p.workbench)
    {
        addWorkbenchWall (p);
        auto state = startState (scene.seed, workbenchKeys);

        for (int i = roundHalfEven (72.0 * amount); --i >= 0;)
            addShaving (p, state, spots);

        // Chips carry on from the state the shavings left, so changing the number of shavings
        // moves every chip.
        for (int i = roundHalfEven (150.0 * amount); --i >= 0;)
            addChip (p, state, spots);
    }

    auto state = startState (scene.seed, paperKeys);
    std::vector<PaperPlaced> placed;
    std::vector<VeltraRenderVector> palette;

    for (const auto& piece : scene.leftovers)
        if (! (piece.thickness > 0.0) && ! piece.outline.isEmpty())
            placePaper (p, piece, state, placed, palette, spots);

    // Snippets need the finished palette and continue the sheets' sequence, so they come last and
    // only when some sheet gave a colour.
    if (! palette.empty())
        for (int i = roundHalfEven (140.0 * amount); --i >= 0;)
            addSnippet (p, state, palette, spots);
}
}
