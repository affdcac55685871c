/*
 * Exercises a KvFunItem on its own: its defaults, its geometry when saved on one canvas and loaded
 * on another, the ownership of its picture, and the life of its edit call-out. The storage tests
 * pass values through a KvPropertySet and look at the item that reads them. The call-out tests
 * need a fake host and a view that maps document points, and they have to run the message loop,
 * because the box is not opened inside the call that asks for it.
 */
#include "design/layer/KvFunItem.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvPropertySet.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets/base/KvDocumentViewMapping.h"
#include "widgets/popups/KvCallOutBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    /** A document view stand-in: document pixels shown at half size, shifted by (10, 20). */
    struct HalfView : juce::Component, KvDocumentViewMapping
    {
        // The item's centre (400, 300) of the call-out test, for instance, lands at (210, 170) in
        // the view.
        KvPoint documentToView (const KvPoint& p) const override { return KvPoint::at (p.x * 0.5f + 10.0f, p.y * 0.5f + 20.0f); }
    };

    KvPoint canvas (float w, float h) { return KvPoint::at (w, h); }
}

TEST (KvFunItem, ANewItemIsAOnePixelUnlockedFixedAspectItemWithOnlyTheDeleteButton)
{
    KvFunItem item;
    EXPECT_FLOAT_EQ (item.scale.x, 1.0f);
    EXPECT_FLOAT_EQ (item.scale.y, 1.0f);
    EXPECT_FALSE (item.isCurrentlyLocked);
    EXPECT_FALSE (item.isFreeFormAspect);
    EXPECT_EQ (item.getPlacementImage(), nullptr);
    EXPECT_TRUE (item.showDeleteButton);
    EXPECT_FALSE (item.showEditButton || item.showLockButton || item.showDuplicateButton || item.showResetButton);
    EXPECT_FALSE (item.hasEditPanel);
    EXPECT_EQ (item.getTypeName(), "FunItem");
}

// The scale on loading is the smaller of the two side ratios: 1000 x 500 onto 2000 x 2000 gives 2
// and 4, so 2 is taken and the 100 x 50 item becomes 200 x 100. The saved centre is the middle of
// the saved canvas, so it has to land in the middle of the current one.
TEST (KvFunItem, SavedOnOneCanvasItLoadsScaledToFitInsideAnotherAndCentred)
{
    struct Case { KvPoint saved, current, centre, size; };
    const Case cases[] = {
        { canvas (1000, 500), canvas (2000, 2000), KvPoint::at (1000, 1000), KvPoint::at (200, 100) },
        { canvas (1000, 500), canvas (1000, 500), KvPoint::at (500, 250), KvPoint::at (100, 50) },
        { canvas (1000, 500), canvas (500, 1000), KvPoint::at (250, 500), KvPoint::at (50, 25) },
        // Nothing to scale by: the stored geometry stands.
        { canvas (0, 500), canvas (2000, 2000), KvPoint::at (500, 250), KvPoint::at (100, 50) },
        { canvas (1000, 500), canvas (0, 0), KvPoint::at (500, 250), KvPoint::at (100, 50) },
    };

    for (const auto& c : cases)
    {
        KvFunItem saved;
        saved.center = KvPoint::at (500.0f, 250.0f);
        saved.scale = KvPoint::at (100.0f, 50.0f);
        saved.orientation = 0.25;
        saved.isCurrentlyLocked = true;
        KvPropertySet set;
        saved.saveKeys (set, c.saved);

        KvFunItem loaded;
        // The item asks for the current canvas through this function while it loads. The case is
        // captured by reference, which holds because the item dies at the end of each pass.
        loaded.canvasSize = [&c] { return c.current; };
        loaded.load (set);

        EXPECT_FLOAT_EQ (loaded.center.x, c.centre.x) << c.current.x;
        EXPECT_FLOAT_EQ (loaded.center.y, c.centre.y) << c.current.x;
        EXPECT_FLOAT_EQ (loaded.scale.x, c.size.x) << c.current.x;
        EXPECT_FLOAT_EQ (loaded.scale.y, c.size.y) << c.current.x;
        EXPECT_DOUBLE_EQ (loaded.orientation, 0.25);
        EXPECT_TRUE (loaded.isCurrentlyLocked);
    }
}

// A new item starts with a fixed aspect, yet a set without the key makes it free-form. Loading
// therefore has to overwrite the switch and may not just leave the default standing.
TEST (KvFunItem, MissingKeysReadAsFreeFormUnlockedWithoutAFileName)
{
    KvPropertySet set;
    KvFunItem item;
    item.loadKeys (set, canvas (100, 100));
    EXPECT_TRUE (item.isFreeFormAspect);
    EXPECT_FALSE (item.isCurrentlyLocked);
    EXPECT_EQ (item.placementImageFileName, "");

    // The aspect switch is written as 0 or 1 and read back; an empty name is not written.
    KvFunItem fixed;
    fixed.saveKeys (set, canvas (100, 100));
    EXPECT_EQ (set.getValue ("isFreeFormAspect"), "0");
    EXPECT_FALSE (set.containsKey ("placementImageFileName"));
    // The item is free-form from the first load, so it turns fixed here only if the stored 0 is
    // really read.
    item.loadKeys (set, canvas (100, 100));
    EXPECT_FALSE (item.isFreeFormAspect);
}

// The texts cover a value that is not a number, one too large for a double (1e999), an infinity
// and one without digits. The sound centerX of 12 must still arrive, so a damaged neighbour does
// not discard it.
TEST (KvFunItem, DamagedNumbersNeverReachTheGeometry)
{
    KvPropertySet set;
    set.setValue ("imageSize.x", "nan");
    set.setValue ("imageSize.y", "1e999");
    set.setValue ("scaleX", "inf");
    set.setValue ("centerX", "12");
    set.setValue ("centerY", "-nan");
    set.setValue ("orientation", "x");

    KvFunItem item;
    item.loadKeys (set, canvas (2000, 2000));
    for (float v : { item.center.x, item.center.y, item.scale.x, item.scale.y })
        EXPECT_TRUE (std::isfinite (v));
    EXPECT_FLOAT_EQ (item.center.x, 12.0f);
    EXPECT_TRUE (std::isfinite (item.orientation));
}

TEST (KvFunItem, CopiesOfAnOwnedPictureAreIndependent)
{
    // The source is made with new because the test deletes it halfway, to show that the copy lives
    // on without it. Passing true with the picture gives the picture to the item.
    auto* source = new KvFunItem();
    auto* picture = new KvImageRgbaBytes (4, 2);
    picture->fill (0xFF112233u);
    source->setPlacementImage (picture, true);
    source->showDuplicateButton = true;
    source->isSelected = true;

    auto copy = source->createInstance();
    copy->copyFrom (*source);
    ASSERT_NE (copy->getPlacementImage(), nullptr);
    // The pointers have to differ: with one shared picture, deleting the source would leave the
    // copy pointing at freed memory.
    EXPECT_NE (copy->getPlacementImage(), picture);
    EXPECT_TRUE (copy->showDuplicateButton);
    EXPECT_TRUE (copy->isSelected);
    EXPECT_TRUE (copy->hasEditPanel);    // the copy built a panel of its own

    delete source;
    EXPECT_EQ (copy->getPlacementImage()->getWidth(), 4);
    EXPECT_EQ (copy->getPlacementImage()->getHeight(), 2);

    // A borrowed picture is shared, not copied.
    KvImageRgbaBytes borrowed (3, 3);
    // Passing false leaves the picture with the test. It is declared before both items and so is
    // destroyed after them.
    KvFunItem lender;
    lender.setPlacementImage (&borrowed, false);
    KvFunItem borrower;
    borrower.copyFrom (lender);
    EXPECT_EQ (borrower.getPlacementImage(), &borrowed);
}

TEST (KvFunItem, TheDefaultSizeFollowsThePictureAndIsSquareWithoutOne)
{
    KvFunItem item;
    const auto square = item.defaultSize (2.0f);
    EXPECT_FLOAT_EQ (square.x, 300.0f);
    EXPECT_FLOAT_EQ (square.y, 300.0f);

    item.setPlacementImage (new KvImageRgbaBytes (200, 100), true);
    const auto wide = item.defaultSize (1.0f);
    // The picture is 2 to 1, so a width of 300 brings a height of 150.
    EXPECT_FLOAT_EQ (wide.x, 300.0f);
    EXPECT_FLOAT_EQ (wide.y, 150.0f);
}

TEST (KvFunItem, TheEditCallOutOpensAfterTheCallerReturnedAndClosesOnce)
{
    WidgetTest::FakeHost host;
    HalfView view;
    view.setBounds (0, 0, 800, 600);
    host.main.setBounds (0, 0, 800, 600);
    host.main.addAndMakeVisible (view);

    KvFunItem item;
    item.documentView = &view;
    item.center = KvPoint::at (400.0f, 300.0f);
    item.scale = KvPoint::at (200.0f, 100.0f);
    // A new item has no edit panel. rebuild makes it, so it has to come before openEditMenu.
    item.rebuild();
    ASSERT_TRUE (item.hasEditPanel);

    item.openEditMenu();
    EXPECT_EQ (item.editCallOut, nullptr);    // not yet: the request waits for the loop

    ASSERT_TRUE (WidgetTest::runLoopUntil ([&item] { return item.editCallOut != nullptr; }));
    EXPECT_EQ (host.modalCount, 1);
    auto* box = item.editCallOut.get();
    EXPECT_EQ (box->getParentComponent(), &view);

    // JUCE makes this call when the user clicks outside a modal component; here it stands for the
    // click that dismisses the box.
    box->inputAttemptWhenModal();
    EXPECT_EQ (item.editCallOut, nullptr);
    EXPECT_EQ (host.modalCount, 0);

    item.controlChanged (box);    // a second report of the gone box is ignored
    EXPECT_EQ (item.editCallOut, nullptr);
    // Messages still queued by the closing get to run while the item, the view and the host exist.
    WidgetTest::runLoop (50);
}

TEST (KvFunItem, AnEditRequestOfAnItemDeletedMeanwhileDoesNothing)
{
    WidgetTest::FakeHost host;
    HalfView view;
    host.main.addAndMakeVisible (view);

    auto item = std::make_unique<KvFunItem>();
    item->documentView = &view;
    item->rebuild();
    item->openEditMenu();
    // The request is already posted when the item goes, so the message has to notice that its item
    // no longer exists.
    item.reset();

    // The message must really have been delivered, or the zero count below would prove nothing.
    ASSERT_TRUE (WidgetTest::runPostedMessages()) << "the edit request never arrived";
    EXPECT_EQ (host.modalCount, 0);
}

TEST (KvFunItem, WithoutAPanelTheEditMenuNeverOpens)
{
    WidgetTest::FakeHost host;
    KvFunItem item;
    // rebuild was not called, so there is no panel. showEditMenu is called directly, without the
    // posted request that openEditMenu makes.
    item.showEditMenu();
    EXPECT_EQ (item.editCallOut, nullptr);
    EXPECT_EQ (host.modalCount, 0);
}
