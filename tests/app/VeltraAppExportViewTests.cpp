/*
 * Checks that the export code sees the open project through VeltraAppExportView: the layer stack,
 * document size, unit and settings come from the application, and the sheet walk, lightbox plan
 * and SVG writer then work from that view.
 */
#include "ProjectTestSupport.h"

#include "app/VeltraAppExportView.h"
#include "export/VeltraDesignWalks.h"
#include "export/VeltraLightboxPlan.h"
#include "export/VeltraSvgExportOptions.h"
#include "export/VeltraSvgWriter.h"
#include "foundation/KvImageRgbaBytes.h"

class VeltraAppExportViewTest : public ProjectTest {};

TEST_F (VeltraAppExportViewTest, TheExportReadsTheOpenProject)
{
    newProject (250.0, 180.0);
    addDesignLayer (2);
    // getDocument() is copied, changed and handed back through setDocument(), so the view must
    // report the unit set after the project was made.
    auto document = app->getDocument();
    document.displayUnitIsInches = true;
    app->setDocument (document);

    VeltraAppExportView view (*app);
    EXPECT_EQ (view.layerStack(), &app->getLayerManager());
    EXPECT_EQ (view.documentWidthMM(), 250.0);
    EXPECT_EQ (view.documentHeightMM(), 180.0);
    EXPECT_EQ (view.displayUnit(), 1);
    ASSERT_NE (view.workingImage(), nullptr);
    EXPECT_EQ (view.settings(), &app->getSettings());

    EXPECT_EQ (exportedSheets (view).size(), 1u);
    EXPECT_EQ (makeLightboxPlan (view, {}).sheetCount, 1);

    // Options kept in the application's settings come back on the next command.
    VeltraSvgExportOptions options;
    options.box = true;
    options.saveToPropertySet (*view.settings());
    VeltraSvgExportOptions loaded;
    loaded.loadFromPropertySet (*view.settings());
    EXPECT_TRUE (loaded.box);

    const auto svg = buildSvgDocument (view, loaded, {});
    ASSERT_TRUE (svg.error.isEmpty()) << svg.error;
    const auto root = juce::parseXML (svg.text);
    ASSERT_NE (root, nullptr);
    // The document's unit is inches, so the 256 mm total is written as 256 / 25.4 = 10.07874.
    EXPECT_EQ (root->getStringAttribute ("width"), "10.07874in");   // (250 + 2 x 3) mm
}
