/*
 * Turns a sheet design and its laser settings into G-code plans: a laser-off frame around the
 * outline, or a full job. Settings are validated first; then outlines become polygons, engravings
 * are clipped to the sheet, and the resulting polylines go through one Writer, which places them
 * on the bed, counts them against the limits and feeds the time estimate. Engravings are written
 * before cuts. Failures during planning are thrown as exceptions, which makePlan turns into an
 * error text and an empty plan.
 */
#include "laser/VeltraLaserJob.h"

#include "design/VeltraDesignItemGeometry.h"
#include "geometry/VeltraPolygonClipper.h"
#include "laser/VeltraLaserMotion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace VeltraLaserJob
{
namespace
{
    namespace Clip = VeltraPolygonClipper;

    // Counts flattened artwork segments and fill scanline pieces together; Writer::checkLimits
    // enforces this and the next two limits.
    constexpr int maxSegments = 2000000;
    constexpr int maxLines = 200000;
    constexpr int maxBytes = 8388608;
    constexpr double maxJobSeconds = 43200.0;
    constexpr double rapidFeed = 3000.0;
    constexpr double frameFeed = 3000.0;
    // In path units, which are millimetres because artwork is scaled to the cut sheet before it is
    // flattened.
    constexpr float flatteningTolerance = 0.01f;

    const char* const canceledText = "Job preparation canceled.";

    juce::String profileHeading (const Machine& machine)
    {
        return machine.networked ? "; Creality Falcon A1C networked profile, absolute coords"
                                 : "; GRBL device profile, absolute coords";
    }

    /** The feed a move is written with: as set, or the controller's limit along the move where
        that is lower, rounded down so the written number never passes the limit. */
    double cappedFeed (double feed, double dx, double dy, const VeltraGrblSettings& controller)
    {
        const double limit = controller.feedLimit (dx, dy);
        // A limit of 1234.567 is written as 1234.56. The small addition keeps a limit such as
        // 0.29, whose product with 100 lands just under 29, from dropping to 0.28. A limit that is
        // not finite leaves the feed as set.
        return std::isfinite (limit) ? std::min (feed, std::floor (limit * 100.0 + 1.0e-6) / 100.0) : feed;
    }

    // Matches the three decimals written to the G-code, so bed checks and the time estimate work
    // on the same numbers the controller reads.
    double round3 (double value)
    {
        return std::round (value * 1000.0) / 1000.0;
    }

    // Succeeds only if the whole text is used, so "12abc" fails; the fixed format takes no
    // exponent.
    bool parseDecimal (const juce::String& text, double& value)
    {
        const auto utf8 = text.toStdString();
        const auto* begin = utf8.data();
        const auto* end = begin + utf8.size();
        const auto result = std::from_chars (begin, end, value, std::chars_format::fixed);
        return result.ec == std::errc() && result.ptr == end;
    }

    /** The leading whole number of a text ("2.0" -> 2); 0 when it starts otherwise. */
    int leadingWholeNumber (const juce::String& text)
    {
        long long value = 0;
        for (auto character : text)
        {
            if (character < '0' || character > '9')
                break;
            // Held at the largest int on every step, so a long run of digits can neither overflow
            // the sum nor the cast below.
            value = std::min (value * 10 + (character - '0'), (long long) std::numeric_limits<int>::max());
        }
        return (int) value;
    }

    /** The state of one planning run. */
    struct Writer
    {
        Writer (const CancelCheck& cancelCheck, VeltraLaserFrame::Plan& planToWrite, const Machine& machineToUse)
            : cancel (cancelCheck), plan (planToWrite), machine (machineToUse), motion (machineToUse.controller) {}

        // These are references: the cancel check, plan and machine must outlive the writer.
        const CancelCheck& cancel;
        VeltraLaserFrame::Plan& plan;
        const Machine& machine;
        juce::int64 segments = 0, lines = 0, bytes = 0;
        // Moves a point from sheet to bed coordinates. The offsets and bed size must be set before
        // the first move, as a bed of 0 x 0 refuses every point but the origin.
        double offsetX = 0.0, offsetY = 0.0;
        double bedWidth = 0.0, bedHeight = 0.0;
        // The last written position in machine coordinates, needed for the direction of the next
        // move and so for its feed limit. It starts at the machine origin.
        double lastX = 0.0, lastY = 0.0;
        VeltraLaserMotion motion;
        juce::MemoryOutputStream text;
        /** For each line the controller gets, the index of its move, -1 for none. */
        std::vector<int> lineMoves;
        // Index of the next move. It goes up once for each motion.move call, which keeps lineMoves
        // in step with the motion's own list.
        int moves = 0;

        // Called from the long loops so that a cancel or an oversized job ends planning early by
        // exception. The limits themselves are still allowed: 200,000 lines pass, 200,001 do not.
        // An unset cancel check never cancels.
        void checkLimits() const
        {
            if (cancel && cancel())
                throw std::runtime_error (canceledText);
            if (segments > maxSegments)
                throw std::runtime_error ("Artwork exceeds the preparation limit. Simplify the source outlines.");
            if (lines > maxLines || bytes > maxBytes)
                throw std::runtime_error ("Toolpaths exceed the 200,000-command or 8 MiB job limit. "
                                          "Reduce passes or increase the engraving fill interval.");
        }

        void appendLine (const juce::String& line)
        {
            const auto size = (juce::int64) line.getNumBytesAsUTF8();
            ++lines;
            // The extra byte is the line feed. The limits are tested before the text is written,
            // so the buffer does not grow past them.
            bytes += size + 1;
            checkLimits();
            text.write (line.toRawUTF8(), (size_t) size);
            text.writeByte ('\n');
            // Comment lines get no entry, as they are not among the lines the controller gets.
            // Others start as "no move"; writeMove overwrites its own entry afterwards.
            if (! line.startsWithChar (';'))
                lineMoves.push_back (-1);
        }

        /** Each line's share of the estimate, once the motion is summed up. */
        std::vector<double> lineSeconds() const
        {
            const auto& seconds = motion.secondsOfMoves();
            std::vector<double> result (lineMoves.size(), 0.0);
            for (size_t i = 0; i < lineMoves.size(); ++i)
                if (lineMoves[i] >= 0 && (size_t) lineMoves[i] < seconds.size())
                    result[i] = seconds[(size_t) lineMoves[i]];
            return result;
        }

        /** M4 and M5 change the spindle state, which GRBL only does with its planner empty. */
        void appendLaserSwitch (const char* line)
        {
            motion.sync();
            appendLine (line);
        }

        void writeMove (int power, bool rapid, double x, double y, double feed)
        {
            const auto bedX = round3 (x + offsetX);
            auto bedY = round3 (y + offsetY);
            // Sheet coordinates run downwards from the top. With the origin at the bottom left, y
            // = 20 on a 150 mm bed becomes 130.
            if (machine.origin == VeltraLaserFrame::BedOrigin::bottomLeft)
                bedY = round3 (bedHeight - bedY);
            // Tested after rounding, so 150.0004 on a 150 mm bed has already become 150 and
            // passes. Asking for the good case and negating it also catches values that are not
            // numbers.
            if (! (std::isfinite (bedX) && std::isfinite (bedY)
                    && bedX >= 0.0 && bedX <= bedWidth && bedY >= 0.0 && bedY <= bedHeight))
                throw std::runtime_error ("A toolpath lies outside the bed.");

            // The controller would run it no faster anyway; written as it runs, the power set
            // is the power burnt, as laser mode scales it by actual over programmed feed.
            const auto written = cappedFeed (feed, bedX - lastX, bedY - lastY, machine.controller);
            // Updated only after the feed is worked out, which needs the distance from the
            // previous position.
            lastX = bedX;
            lastY = bedY;
            motion.setPower (power);
            // The motion gets the rounded position and the capped feed, not the requested ones, so
            // the estimate describes the line as written.
            motion.move (bedX, bedY, written, rapid);
            appendLine (juce::String (rapid ? "G0" : "G1")
                          + " X" + fixedDecimals (bedX, 3) + " Y" + fixedDecimals (bedY, 3)
                          + " S" + juce::String (power) + " F" + fixedDecimals (written, 2));
            // appendLine has just added -1 for this line, so the last entry belongs to this move.
            // This must stay directly after that call.
            lineMoves.back() = moves++;
        }
    };

    /** Polylines of a path at 0.01 mm; each sub-path is one polyline. */
    Clip::PathsD flattenPath (Writer& writer, const juce::Path& path)
    {
        Clip::PathsD polylines;
        Clip::PathD current;
        // A sub-path with a single point has nothing to draw and is dropped. The clear also brings
        // the moved-from list back to a known empty state.
        auto keepCurrent = [&]
        {
            if (current.size() >= 2)
                polylines.push_back (std::move (current));
            current.clear();
        };

        juce::PathFlatteningIterator segment (path, {}, flatteningTolerance);
        while (segment.next())
        {
            writer.checkLimits();
            ++writer.segments;
            if (! (std::isfinite (segment.x1) && std::isfinite (segment.y1)
                    && std::isfinite (segment.x2) && std::isfinite (segment.y2)))
                throw std::runtime_error ("Artwork has invalid coordinates.");

            // The iterator counts segments within a sub-path; 0 opens a new one.
            if (segment.subPathIndex == 0 || current.empty())
            {
                keepCurrent();
                current.push_back ({ segment.x1, segment.y1 });
            }
            // Only the end point is added, because each segment starts where the last one ended;
            // the start point is stored once, when a sub-path opens.
            current.push_back ({ segment.x2, segment.y2 });
        }
        keepCurrent();
        return polylines;
    }

    // A union with nothing settles overlaps and self-crossings under the given fill rule, leaving
    // plain polygons.
    Clip::PathsD resolvePolylines (Writer& writer, const Clip::PathsD& polylines, Clip::FillRule fillRule)
    {
        Clip::PathsD polygons;
        if (! Clip::execute (Clip::ClipType::Union, polylines, {}, fillRule, polygons, false))
            throw std::runtime_error ("Unable to resolve artwork contours.");
        writer.checkLimits();
        return polygons;
    }

    // The path's own winding rule must be applied here: the clipping and unions that follow use
    // NonZero, whatever the path was drawn with.
    Clip::PathsD resolveContours (Writer& writer, const juce::Path& path)
    {
        return resolvePolylines (writer, flattenPath (writer, path),
                                 path.isUsingNonZeroWinding() ? Clip::FillRule::NonZero : Clip::FillRule::EvenOdd);
    }

    // With open set, the subjects are lines and stay lines; otherwise they are areas. The cancel
    // check is not handed to the clipper, so limits and cancel are tested on either side of the
    // call.
    Clip::PathsD clipPaths (Writer& writer, const Clip::PathsD& subjects, const Clip::PathsD& clip, bool open)
    {
        writer.checkLimits();
        Clip::PathsD result;
        const auto clipped = open ? Clip::executeOpen (Clip::ClipType::Intersection, subjects, clip,
                                                       Clip::FillRule::NonZero, result)
                                  : Clip::execute (Clip::ClipType::Intersection, subjects, clip,
                                                   Clip::FillRule::NonZero, result);
        if (! clipped)
            throw std::runtime_error ("Unable to clip engraving to the sheet.");
        writer.checkLimits();
        return result;
    }

    // Runs the whole list once per pass. Each polyline is reached with the laser off, burnt, then
    // switched off again. A line of two points takes five output lines per pass (M5, G0, M4 S0,
    // G1, M5), so about 40,000 fill pieces in one pass reach the line limit.
    void writePasses (Writer& writer, const LaserOperationSettings& operation,
                      const Clip::PathsD& polylines, bool close)
    {
        // The texts are read here without complaint, 0 standing for an unusable one, so
        // checkOperation must have passed them before.
        const auto passes = leadingWholeNumber (operation.passes);
        const auto power = writer.machine.controller.powerValue (numberValue (operation.power));
        const auto feed = numberValue (operation.speed);

        for (int pass = 1; pass <= passes; ++pass)
        {
            writer.appendLine ("; Pass " + juce::String (pass));
            for (const auto& polyline : polylines)
            {
                if (polyline.size() < 2)
                    continue;
                writer.checkLimits();
                writer.appendLaserSwitch ("M5");
                // The travel move carries S0 and comes after M5, so nothing burns on the way to
                // the start point.
                writer.writeMove (0, true, polyline.front().x, polyline.front().y, rapidFeed);
                writer.appendLaserSwitch ("M4 S0");
                // Tells the estimate about the S0 in the line above; the first burning move then
                // sets the real power.
                writer.motion.setPower (0);
                for (size_t i = 1; i < polyline.size(); ++i)
                    writer.writeMove (power, false, polyline[i].x, polyline[i].y, feed);
                // A contour that does not repeat its first point needs this extra move: four
                // corners give three burning moves in the loop and the fourth here.
                if (close && polyline.front() != polyline.back())
                    writer.writeMove (power, false, polyline.front().x, polyline.front().y, feed);
                writer.appendLaserSwitch ("M5");
            }
        }
    }

    /** The artwork the operation engraves, in millimetres of the cut sheet. */
    Clip::PathsD engravingRegion (Writer& writer, const Input& input, const LaserOperationSettings& operation,
                                  juce::Path& singleItemPath)
    {
        // The design may be larger than the sheet as cut: a 300 mm wide design on a 150 mm sheet
        // gives 0.5. validate refuses design sizes of 0 or less, so the division holds.
        const auto fx = (float) (input.widthMM / input.design.widthMM);
        const auto fy = (float) (input.heightMM / input.design.heightMM);
        const auto toCutSheet = juce::AffineTransform::scale (fx, fy);

        // A single item comes back as a path through singleItemPath and the returned region stays
        // empty, since line engraving needs the drawn lines and filling needs the areas. The
        // caller must choose by allArtwork.
        if (! operation.allArtwork)
        {
            for (const auto& item : input.design.items)
            {
                if (item.id == operation.item)
                {
                    auto copy = item;
                    singleItemPath = VeltraDesignItemGeometry::sheetOutline (copy, input.design.widthMM,
                                                                            input.design.heightMM);
                    singleItemPath.applyTransform (toCutSheet);
                    break;
                }
            }
            return {};
        }

        // Ready-made sheet engraving takes the place of the separate items, which are then not
        // looked at.
        if (! input.sheet.materialEngrave.isEmpty())
        {
            auto artwork = input.sheet.materialEngrave;
            artwork.applyTransform (toCutSheet);
            return resolveContours (writer, artwork);
        }

        Clip::PathsD contributions;
        for (const auto& item : input.design.items)
        {
            if (! item.visible || VeltraDesignItemGeometry::isPlaceholder (item))
                continue;
            auto copy = item;
            auto outline = VeltraDesignItemGeometry::sheetOutline (copy, input.design.widthMM, input.design.heightMM);
            outline.applyTransform (toCutSheet);
            // Each item is resolved under its own winding rule before they are joined, as a single
            // rule over all the paths could fill holes or empty solid parts.
            for (auto& polygon : resolveContours (writer, outline))
                contributions.push_back (std::move (polygon));
        }
        Clip::PathsD united;
        // Without this union, places where items overlap would be engraved once per item.
        if (! Clip::execute (Clip::ClipType::Union, contributions, {}, Clip::FillRule::NonZero, united))
            throw std::runtime_error ("Unable to combine sheet artwork.");
        return united;
    }

    Clip::PathsD fillScanlines (Writer& writer, const Input& input, const Clip::PathsD& region, double interval)
    {
        Clip::PathsD pieces;
        for (int i = 0;; ++i)
        {
            // Lines sit in the middle of their strips: 0.25 mm on a 1 mm high sheet gives 0.125,
            // 0.375, 0.625 and 0.875. Each is worked out from i, so rounding errors do not add up.
            // An interval of at least twice the height gives no line at all, which writeEngraving
            // reports.
            const auto y = interval / 2.0 + i * interval;
            if (! (y < input.heightMM))
                break;
            writer.checkLimits();

            auto scan = clipPaths (writer, { { { 0.0, y }, { input.widthMM, y } } }, region, true);
            // Rows alternate, even ones left to right and odd ones right to left, so the head
            // needs no long way back between rows.
            const bool forward = i % 2 == 0;
            // Must come before the loop and the sort below, which read both ends of each piece.
            scan.erase (std::remove_if (scan.begin(), scan.end(), [] (auto& p) { return p.size() < 2; }), scan.end());
            for (auto& piece : scan)
            {
                // The clipper's direction is not relied on; each piece is turned to run the way of
                // its row.
                const bool runsUp = piece.back().x >= piece.front().x;
                if (runsUp != forward)
                    std::reverse (piece.begin(), piece.end());
            }
            std::stable_sort (scan.begin(), scan.end(), [forward] (const auto& a, const auto& b)
            {
                // On a right-to-left row, pieces covering 10 to 20 and 40 to 50 are burnt as 50 to
                // 40, then 20 to 10.
                return forward ? a.front().x < b.front().x : a.front().x > b.front().x;
            });
            // Added after the row is done, so going over the limit is noticed at the next check.
            writer.segments += (juce::int64) scan.size();
            for (auto& piece : scan)
                pieces.push_back (std::move (piece));
        }
        return pieces;
    }

    /** Every hole, and every island inside a hole, before the contour around it. */
    void collectContours (Writer& writer, const Clip::PolyNodeD& node, Clip::PathsD& contours)
    {
        // Children come first: a plate with a hole and an island in that hole gives island, hole,
        // plate edge. Once the outer edge is cut the part may shift, and inner cuts would no
        // longer line up.
        for (size_t i = 0; i < node.childCount(); ++i)
        {
            writer.checkLimits();
            collectContours (writer, node.child (i), contours);
        }
        // The tree's root has no parent and stands for no contour.
        if (node.parent() != nullptr)
            contours.push_back (node.polygon());
    }

    // The union is taken as a tree because a flat list would not tell which contour lies inside
    // which.
    void writeCut (Writer& writer, const LaserOperationSettings& operation, const Clip::PathsD& sheetPolygons)
    {
        writer.appendLine ("; Cut outline");
        Clip::PolyTreeD tree;
        if (! Clip::execute (Clip::ClipType::Union, sheetPolygons, {}, Clip::FillRule::NonZero, tree, false))
            throw std::runtime_error ("Unable to order cut contours.");

        Clip::PathsD contours;
        collectContours (writer, tree, contours);
        // One contour per call, so all its passes are finished before the next contour begins.
        // Handing over the full list would run pass 1 around every contour first and undo the
        // inside-first order. The pass comments therefore start at 1 again for each contour.
        for (const auto& contour : contours)
            writePasses (writer, operation, { contour }, true);
    }

    // Goes by what the operation refers to, not its mode: no artwork and no item means the sheet
    // outline, hence a cut. It is false for a disabled operation too, so the cut loop in makePlan
    // tests enabled again.
    bool isEngraving (const LaserOperationSettings& operation)
    {
        return operation.enabled && (operation.allArtwork || operation.item.isNotEmpty());
    }

    void writeEngraving (Writer& writer, const Input& input, const LaserOperationSettings& operation,
                         const Clip::PathsD& sheetPolygons)
    {
        juce::Path itemPath;
        const auto artwork = engravingRegion (writer, input, operation, itemPath);

        Clip::PathsD polylines;
        if (operation.mode == LaserOperationSettings::lineEngrave)
        {
            writer.appendLine ("; Line engrave");
            // checkOperation lets line engraving through only for a single item, whose drawn lines
            // are followed as they are; merging them into areas first would lose open strokes.
            const auto source = operation.allArtwork ? artwork : flattenPath (writer, itemPath);
            polylines = clipPaths (writer, source, sheetPolygons, true);
        }
        else
        {
            writer.appendLine ("; Fill engrave");
            const auto region = operation.allArtwork ? artwork : resolveContours (writer, itemPath);
            // Clipping the area before it is filled keeps scanlines off holes in the sheet and off
            // everything beyond its edge.
            const auto clipped = clipPaths (writer, region, sheetPolygons, false);
            polylines = fillScanlines (writer, input, clipped, numberValue (operation.interval));
        }

        if (polylines.empty())
            throw std::runtime_error ("There is no engravable artwork on the material. "
                                      "Choose Cut without Engrave or adjust the artwork/fill interval.");
        // Not closed: joining the ends of a clipped line or a scanline would burn a stroke that is
        // not in the artwork.
        writePasses (writer, operation, polylines, false);
    }

    // Pulls in the small overshoot placeOnBed tolerates: -0.0005 becomes 0, and 150.0008 on a 150
    // mm bed becomes 150. The value must be finite.
    double clampToBed (double value, double limit)
    {
        return value < 0.0 ? 0.0 : round3 (std::min (value, limit));
    }

    // Returns the first problem as text for the user, empty when the operation can be planned.
    juce::String checkOperation (const Input& input, const LaserOperationSettings& operation)
    {
        if (! isNumberInRange (operation.speed, 0.01, 60000.0))
            return "Set each enabled operation's speed between 0.01 and 60,000 mm/min.";
        if (! isNumberInRange (operation.power, 0.1, 100.0))
            return "Set each enabled operation's power between 0.1 and 100%.";
        // "2.0" counts as whole because both readings give 2; "1.5" reads as 1.5 and 1 and is
        // refused.
        if (! isNumberInRange (operation.passes, 1.0, 1000.0)
             || numberValue (operation.passes) != (double) leadingWholeNumber (operation.passes))
            return "Set whole-number passes between 1 and 1,000.";
        if (operation.mode == LaserOperationSettings::fillEngrave && ! isNumberInRange (operation.interval, 0.01, 10.0))
            return "Set fill interval between 0.01 and 10 mm.";

        if (operation.allArtwork)
            return operation.mode == LaserOperationSettings::fillEngrave ? juce::String()
                                                                        : "Whole-sheet engraving must use Engrave.";
        // No item and not the whole sheet means the outline, the same split that isEngraving
        // makes.
        if (operation.item.isEmpty())
            return operation.mode == LaserOperationSettings::cut ? juce::String() : "Sheet outlines must use Cut.";

        const auto& items = input.design.items;
        const auto found = std::find_if (items.begin(), items.end(), [&] (const auto& item) { return item.id == operation.item; });
        // The same conditions under which whole-sheet engraving skips an item, so a hidden item or
        // a placeholder is not engraved by either route.
        if (found == items.end() || ! found->visible || VeltraDesignItemGeometry::isPlaceholder (*found))
            return "An enabled engraving references unavailable artwork.";
        if (operation.mode != LaserOperationSettings::lineEngrave && operation.mode != LaserOperationSettings::fillEngrave)
            return "Artwork must use Line or Fill engrave.";
        return {};
    }
}

//==============================================================================
juce::String fixedDecimals (double value, int places)
{
    // round3 turns -0.0001 into a negative zero, which compares equal to 0 and so passes the bed
    // check; its sign is dropped here.
    if (value == 0.0)
        value = 0.0;   // no "-0.000"
    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, places);
    // Reached when the digits do not fit the 64 characters.
    if (result.ec != std::errc())
        return "0";
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

// Takes plain digits with at most one point, both limits included. Signs, spaces, commas and
// exponents are refused, so "-1" and "1e3" fail whatever the range; ".5" and "5." pass.
bool isNumberInRange (const juce::String& text, double minimum, double maximum)
{
    int digits = 0, points = 0;
    for (auto character : text)
    {
        if (character >= '0' && character <= '9')
            ++digits;
        else if (character == '.')
            ++points;
        else
            return false;
    }
    // Catches empty text and a lone point.
    if (digits == 0 || points > 1)
        return false;

    double value = 0.0;
    if (! parseDecimal (text, value))
        return false;
    return std::isfinite (value) && value >= minimum && value <= maximum;
}

double numberValue (const juce::String& text)
{
    double value = 0.0;
    // The widest possible range leaves only the spelling to be tested.
    if (! isNumberInRange (text, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max()))
        return 0.0;
    parseDecimal (text, value);
    return value;
}

// Only ever shrinks: a 300 x 100 sheet on a 150 x 150 bed gives the smallest of 1, 0.5 and 1.5, so
// 0.5. Lengths that are zero, negative or not finite leave the scale at 1.
double fitScale (bool apply, double width, double height, double bedWidth, double bedHeight)
{
    for (auto length : { width, height, bedWidth, bedHeight })
        if (! (std::isfinite (length) && length > 0.0))
            return 1.0;
    if (! apply)
        return 1.0;
    return std::min ({ 1.0, bedWidth / width, bedHeight / height });
}

BedPlacement placeOnBed (juce::Rectangle<float> box, double width, double height, double bedWidth, double bedHeight)
{
    BedPlacement placement;
    for (auto bed : { bedWidth, bedHeight })
    {
        if (! (std::isfinite (bed) && bed >= 1.0 && bed <= 10000.0))
        {
            placement.error = "Bed dimensions must be between 1 and 10,000 mm.";
            return placement;
        }
    }

    // The whole sheet is centred, not the box, which keeps its place within the sheet: a 100 x 80
    // sheet on a 150 x 150 bed shifts by 25 and 35, so a box at 5, 5 lands at 30, 40. makePlan
    // uses the same offsets for the toolpaths.
    const auto offsetX = (bedWidth - width) / 2.0;
    const auto offsetY = (bedHeight - height) / 2.0;
    const auto x0 = offsetX + box.getX();
    const auto y0 = offsetY + box.getY();
    const auto x1 = x0 + box.getWidth();
    const auto y1 = y0 + box.getHeight();

    const bool sheetOk = std::isfinite (width) && std::isfinite (height) && width > 0.0 && height > 0.0;
    const bool cornersOk = std::isfinite (x0) && std::isfinite (y0) && std::isfinite (x1) && std::isfinite (y1);
    // The 0.001 mm of slack absorbs rounding in the float box; clampToBed then brings the edges
    // back inside.
    if (! sheetOk || ! cornersOk || width > bedWidth || height > bedHeight
         || ! (box.getWidth() > 0.0f) || ! (box.getHeight() > 0.0f)
         || x1 > bedWidth + 0.001 || y1 > bedHeight + 0.001 || x0 < -0.001 || y0 < -0.001)
    {
        placement.error = bedMessage (bedWidth, bedHeight);
        return placement;
    }

    const auto left = clampToBed (x0, bedWidth);
    const auto right = clampToBed (x1, bedWidth);
    const auto top = clampToBed (y0, bedHeight);
    const auto bottom = clampToBed (y1, bedHeight);
    // A box with some width can still vanish by rounding: edges at 30 and 30.0004 both become 30.
    if (! (left < right && top < bottom))
    {
        placement.error = "The sheet outline is too small to frame.";
        return placement;
    }
    placement.x = left;
    placement.y = top;
    placement.width = right - left;
    placement.height = bottom - top;
    return placement;
}

juce::String bedMessage (double width, double height)
{
    return "The complete sheet outline must fit the " + fixedDecimals (width, 1) + " x "
             + fixedDecimals (height, 1) + " mm bed.";
}

// An axis for which the controller gave no travel is not checked.
bool leavesTravel (double right, double bottom, const VeltraGrblSettings& controller)
{
    return (controller.travelX && right > *controller.travelX + 0.001)
        || (controller.travelY && bottom > *controller.travelY + 0.001);
}

BedPlacement placeOnMachine (juce::Rectangle<float> box, double width, double height, double bedWidth,
                             double bedHeight, const Machine& machine)
{
    auto placement = placeOnBed (box, width, height, bedWidth, bedHeight);
    if (placement.error.isNotEmpty())
        return placement;

    if (machine.origin == VeltraLaserFrame::BedOrigin::bottomLeft)
    {
        // On a 150 mm bed, y = 20 with height 30 becomes y = 100, reaching to 130. Both edges are
        // worked out before placement.y is overwritten, as both need the old value.
        const auto top = round3 (bedHeight - (placement.y + placement.height));
        const auto bottom = round3 (bedHeight - placement.y);
        placement.y = top;
        placement.height = bottom - top;
    }

    // The controller refuses moves past its travel (a soft-limit alarm mid-job at best).
    const auto& controller = machine.controller;
    // Must follow the flip, since travel is compared in machine coordinates: in that example a Y
    // travel of 120 refuses the bottom at 130, though 50 before the flip would have passed.
    if (leavesTravel (placement.x + placement.width, placement.y + placement.height, controller))
    {
        // Names the smaller of bed and travel on each axis, so the user sees the area that really
        // counts.
        const auto error = bedMessage (std::min (bedWidth, controller.travelX.value_or (bedWidth)),
                                    std::min (bedHeight, controller.travelY.value_or (bedHeight)));
        placement = {};
        placement.error = error;
    }
    return placement;
}

juce::String frameLegend (const VeltraLaserFrame::Plan& framePlan, bool cutsEdges, VeltraLaserFrame::BedOrigin origin)
{
    return juce::String (cutsEdges ? "Start Sheet cuts every cyan edge, inside and outside."
                                   : "Orange: engraving. Gray edges are not cut.")
         + "\nDashed: Frame positioning guide (laser off).\nX" + fixedDecimals (framePlan.x, 1)
         + " Y" + fixedDecimals (framePlan.y, 1) + "; " + fixedDecimals (framePlan.width, 1) + " x "
         + fixedDecimals (framePlan.height, 1) + " mm. " + VeltraLaserFrame::originLegend (origin);
}

// Returns the first problem found, empty when the sheet can be planned. makePlan relies on these
// checks and does not repeat them on the settings.
juce::String validate (const Input& input)
{
    const auto& settings = input.settings;
    if (! isNumberInRange (settings.scalePercent, 0.1, 100.0))
        return "Scale must be between 0.1 and 100%.";
    if (! settings.enabled)
        return "Enable this sheet to process it.";

    const auto placement = placeOnMachine (input.outline.getBounds(), input.widthMM, input.heightMM,
                                           input.bedWidthMM, input.bedHeightMM, input.machine);
    if (placement.error.isNotEmpty())
        return placement.error;

    // engravingRegion divides by these sizes. The negated form also refuses values that are not
    // numbers.
    if (! (input.design.widthMM > 0.0 && input.design.heightMM > 0.0))
        return "Invalid sheet dimensions.";
    if (settings.operations.empty())
        return "Enable at least one operation.";

    bool anyEnabled = false;
    for (const auto& operation : settings.operations)
    {
        // Disabled operations may hold unfinished settings, so they are passed over unchecked.
        if (! operation.enabled)
            continue;
        const auto problem = checkOperation (input, operation);
        if (problem.isNotEmpty())
            return problem;
        anyEnabled = true;
    }
    return anyEnabled ? juce::String() : juce::String ("Enable at least one operation.");
}

// Also used by makePlan to check the placement and fill in the bounds. The plan is emptied at the
// start and filled only on success.
bool makeFramePlan (juce::Rectangle<float> box, VeltraLaserFrame::Plan& plan, juce::String& error,
                    double sheetWidth, double sheetHeight, double bedWidth, double bedHeight, const Machine& machine)
{
    error.clear();
    plan = {};
    const auto placement = placeOnMachine (box, sheetWidth, sheetHeight, bedWidth, bedHeight, machine);
    if (placement.error.isNotEmpty())
    {
        error = placement.error;
        return false;
    }

    const auto x0 = placement.x, y0 = placement.y;
    const auto x1 = placement.x + placement.width, y1 = placement.y + placement.height;
    auto xy = [] (double x, double y) { return "X" + fixedDecimals (x, 3) + " Y" + fixedDecimals (y, 3); };

    juce::String text;
    auto line = [&text] (const juce::String& content) { text << content << "\n"; };
    line ("; Frequency: single");
    line ("; Veltra Studio - laser-off frame");
    // Each edge no faster than the controller runs it.
    const juce::Point<double> corners[] = { { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 }, { x0, y0 } };
    std::vector<int> feeds;
    juce::Point<double> from;
    for (auto corner : corners)
    {
        // Rounded down once more to a whole number, so a limit of 2500.75 gives F2500 and still is
        // not passed. Each feed depends on the direction from the previous corner.
        feeds.push_back ((int) std::floor (cappedFeed (frameFeed, corner.x - from.x, corner.y - from.y, machine.controller)));
        from = corner;
    }

    line (profileHeading (machine));
    line ("; Bounds: " + xy (x0, y0) + " to " + xy (x1, y1));
    line ("; Feed speed: F" + fixedDecimals (*std::max_element (feeds.begin(), feeds.end()), 2));
    // Millimetres, absolute positions, XY plane, no cutter compensation, first work offset, laser
    // off: set outright so that modes left over from an earlier job cannot change the moves.
    for (auto* code : { "G21", "G90", "G17", "G40", "G54", "M5" })
        line (code);
    // S0 on each move keeps the power at zero in addition to the M5 before it.
    for (size_t i = 0; i < feeds.size(); ++i)
        line ("G1 " + xy (corners[i].x, corners[i].y) + " S0 F" + juce::String (feeds[i]));
    line ("M5");

    plan.x = placement.x;
    plan.y = placement.y;
    plan.width = placement.width;
    plan.height = placement.height;
    plan.gcode = text;
    plan.isSheet = false;
    plan.estimatedSeconds = 0.0;
    return true;
}

// Validates, takes the bounds from a frame plan, then writes the job through one Writer. On
// failure the plan is empty and error holds the reason.
bool makePlan (const Input& input, VeltraLaserFrame::Plan& plan, juce::String& error, const CancelCheck& cancel)
{
    plan = {};
    error = validate (input);
    if (error.isNotEmpty())
        return false;

    try
    {
        if (! makeFramePlan (input.outline.getBounds(), plan, error, input.widthMM, input.heightMM,
                             input.bedWidthMM, input.bedHeightMM, input.machine))
            throw std::runtime_error (error.toStdString());
        // The frame's G-code is dropped; its bounds stay in the plan for the header comment below.
        plan.gcode.clear();
        plan.isSheet = true;

        Writer writer { cancel, plan, input.machine };
        writer.offsetX = (input.bedWidthMM - input.widthMM) / 2.0;
        writer.offsetY = (input.bedHeightMM - input.heightMM) / 2.0;
        writer.bedWidth = input.bedWidthMM;
        writer.bedHeight = input.bedHeightMM;

        // Resolved once and shared: engravings are clipped to these polygons and cuts follow them.
        const auto sheetPolygons = resolveContours (writer, input.outline);

        writer.appendLine ("; Veltra Studio - sheet job");
        writer.appendLine (profileHeading (input.machine));
        writer.appendLine ("; Bounds: X" + fixedDecimals (plan.x, 3) + " Y" + fixedDecimals (plan.y, 3)
                             + " to X" + fixedDecimals (plan.x + plan.width, 3)
                             + " Y" + fixedDecimals (plan.y + plan.height, 3));
        writer.appendLine ("; Processing Mode: Plane Engraving");
        // M8 switches the coolant output on for the whole job; the M9 at the end switches it off.
        for (auto* code : { "G21", "G90", "G17", "G40", "G54", "M5", "M8" })
            writer.appendLine (code);

        // Engravings go first, while the sheet is still in one piece; parts that have been cut
        // free could move. Within each group the order of the settings is kept.
        for (const auto& operation : input.settings.operations)
            if (isEngraving (operation))
                writeEngraving (writer, input, operation, sheetPolygons);

        for (const auto& operation : input.settings.operations)
            if (operation.enabled && ! isEngraving (operation))
                writeCut (writer, operation, sheetPolygons);

        writer.appendLaserSwitch ("M5");
        writer.appendLine ("M9");

        // Sums up the motion, which has to happen before lineSeconds reads the time of each move.
        plan.estimatedSeconds = writer.motion.seconds();
        plan.lineSeconds = writer.lineSeconds();
        if (plan.estimatedSeconds > maxJobSeconds)
            throw std::runtime_error ("This job exceeds the 12-hour processing limit. Reduce passes or split the work.");

        // The byte limit keeps the size well within an int.
        plan.gcode = juce::String::fromUTF8 ((const char*) writer.text.getData(), (int) writer.text.getDataSize());
        error.clear();
        return true;
    }
    catch (const std::exception& failure)
    {
        error = failure.what();
    }
    // Bounds and estimates may already be filled in, so they are cleared to keep a failed job from
    // looking usable.
    plan = {};
    return false;
}
}
