/*
 * Turns the box's parts into layers the rays can meet and covers their surfaces, and the table,
 * with light panels. addBoxLayers finds equal parts first, draws one raster for each distinct part
 * in parallel, then walks the parts in order and appends one layer per part. A layer keeps its
 * panels as indices into the photographer's panel list, so those entries must keep their places.
 * addTablePanel works from the parts' extents, the table height and the scene unit, which have to
 * be set on the photographer before it runs.
 */
#include "render/VeltraAssemblyRender_BoxSteps.h"

#include "foundation/KvParallelFor.h"

namespace VeltraAssemblyRender
{
namespace
{
    /** How far the table reaches past the box, in scene units: to each side, behind and in front. */
    constexpr double tableSideReach = 210.0, tableBackReach = 70.0, tableFrontReach = 330.0;
    constexpr double tableCellUnits = 1.4;

    // Front and back are not compared, so two parts of the same shape at different depths count as
    // equal and share a raster.
    bool samePart (const VeltraAssemblyPart& a, const VeltraAssemblyPart& b)
    {
        return a.kind == b.kind && a.outline == b.outline && a.engraving == b.engraving && a.fill == b.fill;
    }
}

void addBoxLayers (Photographer& photographer, const BoxSizes& sizes)
{
    const auto r = sizes.rasterResolution, c = sizes.cell;
    const VeltraRenderVector xAxis { 1.0, 0.0, 0.0 }, yAxis { 0.0, 1.0, 0.0 }, zAxis { 0.0, 0.0, 1.0 };
    const auto parts = sizes.parts.size();

    // A part equal to an earlier one shares the first such part's raster.
    std::vector<size_t> owner (parts);

    for (size_t index = 0; index < parts; ++index)
    {
        owner[index] = index;

        for (size_t earlier = 0; earlier < index; ++earlier)
            if (samePart (*sizes.parts[earlier], *sizes.parts[index]))
            {
                // owner[earlier] is already final, as earlier < index. Parts A, B, A, A give the
                // owners 0, 1, 0, 0.
                owner[index] = owner[earlier];
                break;
            }
    }

    // Every raster is drawn alone, so they are drawn side by side while the caller waits.
    std::vector<std::shared_ptr<Raster>> rasters (parts);
    parallelFor ((int) parts, [&] (int index)
    {
        // Each job writes just its own slot, so the jobs need no lock. A duplicate's slot stays
        // null and must be read through owner.
        if (owner[(size_t) index] == (size_t) index)
            rasters[(size_t) index] = makePartRaster (*sizes.parts[(size_t) index], r);
    });

    for (size_t index = 0; index < parts; ++index)
    {
        const auto& part = *sizes.parts[index];
        PreparedLayer layer;
        layer.raster = rasters[owner[index]];

        const auto& raster = *layer.raster;
        layer.front = part.front;
        layer.back = part.back;
        layer.x0 = raster.originX;
        layer.y0 = raster.originY;
        // Pixels become scene units here: a raster 300 pixels wide at 2 pixels per unit ends 150
        // units after originX.
        layer.x1 = layer.x0 + raster.width / raster.pixelsPerUnit;
        layer.y1 = layer.y0 + raster.height / raster.pixelsPerUnit;

        if (part.kind == 1)
        {
            // A part of kind 1 takes its extent from the outline's bounds instead of the raster's,
            // and gets panels 2 and 3 along its two long sides.
            const auto b = part.outline.getBounds().toDouble();
            const auto bx = b.getX(), by = b.getY(), bw = b.getWidth(), bh = b.getHeight();
            layer.x0 = bx;
            layer.y0 = by;
            layer.x1 = bx + bw;
            layer.y1 = by + bh;
            layer.hasEdge = true;
            layer.wall = 1;
            // A strip 200 wide and 4 high runs along x and starts at bx; a square one counts as
            // running along x too.
            layer.edgeAlongX = bh <= bw;
            layer.edgeStart = layer.edgeAlongX ? bx : by;

            const auto length = layer.edgeAlongX ? bw : bh, depth = part.back - part.front;
            layer.edgeRaster = makeFillRaster (part.fill, length, depth, r);

            if (layer.edgeAlongX)
            {
                layer.panels[2] = addLightPanel (photographer, { bx, by, part.front }, xAxis, zAxis, -yAxis, c, length, depth);
                layer.panels[3] = addLightPanel (photographer, { bx, by + bh, part.front }, xAxis, zAxis, yAxis, c, length, depth);
            }
            else
            {
                layer.panels[2] = addLightPanel (photographer, { bx, by, part.front }, yAxis, zAxis, -xAxis, c, length, depth);
                layer.panels[3] = addLightPanel (photographer, { bx + bw, by, part.front }, yAxis, zAxis, xAxis, c, length, depth);
            }
        }
        else
        {
            const auto width = raster.width / raster.pixelsPerUnit, height = raster.height / raster.pixelsPerUnit;
            // Panel 0 lies on the back plane facing +z, panel 1 on the front plane facing -z. Both
            // start at the raster's origin, which maskPanelByRaster relies on.
            layer.panels[0] = addLightPanel (photographer, { layer.x0, layer.y0, part.back }, xAxis, yAxis, zAxis, c, width, height);
            maskPanelByRaster (photographer.panels[(size_t) layer.panels[0]], raster);
            layer.panels[1] = addLightPanel (photographer, { layer.x0, layer.y0, part.front }, xAxis, yAxis, -zAxis, c, width, height);
            maskPanelByRaster (photographer.panels[(size_t) layer.panels[1]], raster);
        }

        photographer.layers.push_back (std::move (layer));
    }
}

// Marks a panel cell 1 where the raster covers at least half at the cell's centre, otherwise 0.
// The panel's corner must coincide with the raster's origin, because no offset is applied.
void maskPanelByRaster (LightPanel& panel, const Raster& raster)
{
    constexpr double solidTexelCoverage = 0.5;
    // Pixels per cell: with cells of 2 units and 3 pixels per unit it is 6, so the first cell is
    // sampled at pixel position 3.
    const auto scale = panel.cell * raster.pixelsPerUnit;

    for (int j = 0; j < panel.rows; ++j)
        for (int i = 0; i < panel.columns; ++i)
            panel.mask[(size_t) j * (size_t) panel.columns + (size_t) i]
                = coverageAt (raster, (i + 0.5) * scale, (j + 0.5) * scale) >= solidTexelCoverage ? 1 : 0;
}

void addTablePanel (Photographer& photographer, const BoxSizes& sizes)
{
    const auto s = photographer.sceneUnit;
    // The preview doubles the cell's side, which leaves about a quarter as many cells.
    const auto cell = tableCellUnits * s * (sizes.preview ? 2.0 : 1.0) * sizes.texelCoarsening;
    const auto width = (photographer.partsMaxX - photographer.partsMinX) + 2.0 * tableSideReach * s;
    // The panel starts tableBackReach behind z = 0, so that reach is part of its length: at scene
    // unit 1 it runs from -70 to partsMaxZ + 330.
    const auto depth = photographer.partsMaxZ + (tableBackReach + tableFrontReach) * s;

    photographer.tablePanel = addLightPanel (photographer,
                                             { photographer.partsMinX - tableSideReach * s, photographer.tableY, -tableBackReach * s },
                                             { 1.0, 0.0, 0.0 }, { 0.0, 0.0, 1.0 }, { 0.0, -1.0, 0.0 }, cell, width, depth);
    photographer.panels[(size_t) photographer.tablePanel].table = true;
}
}
