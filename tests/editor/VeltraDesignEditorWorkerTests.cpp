/*
 * Tests the editor's worker alone, without an editor or a timer. A job carries a copy of the
 * design and its content requests; the thread handles those requests first, then calls the build
 * function, and leaves a result for takeResult(). A job counts as current while its generation
 * matches targetGeneration, so the target is set before the job is posted. finishedGeneration
 * tells that a job is over, whether or not it delivered a result.
 */
#include "DesignWorkerTestSupport.h"

#include "design/VeltraDesignItemGeometry.h"
#include "foundation/KvResourcePack.h"
#include "foundation/KvResourcePackWriter.h"

using namespace DesignWorkerTest;
using Worker = VeltraDesignEditor::Worker;

namespace
{
    struct WorkerFixture
    {
        // The build function is set before the thread starts, so no job can reach another one.
        // Passing false leaves the thread unstarted, which lets a test queue several jobs first.
        explicit WorkerFixture (bool start = true)
            : worker ([this] { ++notifications; }, false)
        {
            worker.setBuildFunction (build.function());

            if (start)
                worker.start();
        }

        Worker::Job job (juce::uint32 generation, double widthMM = 297.0)
        {
            Worker::Job j;
            j.design.widthMM = widthMM;
            j.generation = generation;
            return j;
        }

        /** Posts the job as the newest request and waits until the thread finished it. */
        std::unique_ptr<Worker::Result> run (const Worker::Job& j)
        {
            // The target goes first, because a job posted against another target could be dropped
            // as stale. Give each call on one fixture a new generation: with a repeated one the
            // wait below would pass at once, before the new job is done.
            worker.targetGeneration = j.generation;
            worker.postJob (j);
            EXPECT_TRUE (waitFor ([&] { return worker.finishedGeneration.load() == j.generation; }));
            return worker.takeResult();
        }

        std::atomic<int> notifications { 0 };
        FakeBuild build;
        // Declared last, so it is destroyed first, while the counter and the fake build that its
        // thread uses still exist.
        Worker worker;
    };

    VeltraDesign designOfItems (int count)
    {
        VeltraDesign design;

        for (int i = 0; i < count; ++i)
            design.items.push_back (VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM,
                                                                       design.heightMM));
        return design;
    }
}

// A newly posted job replaces one that has not been picked up, so work does not pile up behind
// fast changes. The widths tell the jobs apart: the only build sees 200, not 100.
TEST (DesignSheetWorker, BuildsOnlyTheNewerOfTwoJobsPostedBeforeItWakes)
{
    WorkerFixture f (false);
    f.worker.targetGeneration = 2;
    f.worker.postJob (f.job (1, 100.0));
    f.worker.postJob (f.job (2, 200.0));
    // Busy is set by posting and not by the thread, so the worker never looks idle while a job
    // waits.
    EXPECT_TRUE (f.worker.busy.load());
    f.worker.start();

    ASSERT_TRUE (waitFor ([&] { return f.worker.finishedGeneration.load() == 2; }));
    ASSERT_EQ (f.build.callCount(), 1u);
    EXPECT_EQ (f.build.call (0).widthMM, 200.0);

    auto result = f.worker.takeResult();
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->generation, 2u);
    EXPECT_FALSE (f.worker.busy.load());
}

// Cancelling drops the result but not the notice, so the receiver still learns that the worker is
// free for the next job.
TEST (DesignSheetWorker, AJobMadeStaleMidBuildIsCancelledDeliversNothingAndStillNotifies)
{
    WorkerFixture f;
    f.build.hold = true;
    f.worker.targetGeneration = 7;
    f.worker.postJob (f.job (7));
    ASSERT_TRUE (waitFor ([&] { return f.build.started.load() == 1; }));

    // The held build is never released here. Moving the target from 7 to 8 is enough to end it.
    f.worker.targetGeneration = 8;
    ASSERT_TRUE (waitFor ([&] { return f.worker.finishedGeneration.load() == 7; }));
    ASSERT_TRUE (waitFor ([&] { return f.notifications.load() == 1; }));

    EXPECT_EQ (f.worker.takeResult(), nullptr);
    EXPECT_FALSE (f.worker.busy.load());
}

// The limit of 256 counts the new item: 255 items grow to 256, while 256 stay as they are and give
// a message. In both cases one build runs.
TEST (DesignSheetWorker, SvgNewItemRequestsStopAtTheItemLimitAndTheBuildStillRuns)
{
    struct Case
    {
        int items;
        bool added;
    };

    for (const auto& c : { Case { 255, true }, Case { 256, false } })
    {
        SCOPED_TRACE (c.items);
        WorkerFixture f;
        auto j = f.job (1);
        j.design = designOfItems (c.items);
        // The SVG text, the id for the new item, its name, and the flag that asks for a new item.
        j.svgRequest = { squareSvg, "new-item-id", "Square art", true };
        auto result = f.run (j);

        ASSERT_NE (result, nullptr);
        ASSERT_EQ (f.build.callCount(), 1u);
        // The build already sees the added item, so the sheet and the returned design agree.
        EXPECT_EQ (f.build.call (0).items, (size_t) (c.added ? c.items + 1 : c.items));
        EXPECT_EQ (result->design.items.size(), (size_t) (c.added ? c.items + 1 : c.items));

        if (c.added)
        {
            EXPECT_EQ (result->contentMessage, "");
            // The id given in the request comes back for selection only if the item was added.
            EXPECT_EQ (result->selectId, "new-item-id");
            EXPECT_EQ (result->design.items.back().name, "Square art");
            EXPECT_EQ (result->design.items.back().kind, VeltraDesignItem::kindClipArt);
        }
        else
        {
            EXPECT_EQ (result->contentMessage, "A design can contain up to 256 items.");
            EXPECT_EQ (result->selectId, "");
        }
    }
}

// A failed content request must not cost the user the sheet: the design is built without the new
// content, and the failure travels beside it as text.
TEST (DesignSheetWorker, ABadSvgOrWoodBecomesTheContentMessageAndTheSheetIsStillBuilt)
{
    struct Case
    {
        const char* what;
        VeltraDesignEditor::SvgRequest svg;
        VeltraDesignEditor::ResourceRequest resource;
        // Null where only the presence of a message is checked and not its wording.
        const char* message;
    };

    const Case cases[] = {
        { "wood", {}, { "WoodTextures", "no_such_wood_anywhere", {} }, "This wood could not be loaded." },
        { "svg", { "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect", "x", "Broken", true }, {}, nullptr },
        { "stamp outside the pack", {}, { "StampShapes", "../../etc/passwd", {} }, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WorkerFixture f;
        f.build.freshSheet = sheetOf (1);
        auto j = f.job (1);
        j.svgRequest = c.svg;
        j.resourceRequest = c.resource;
        auto result = f.run (j);

        ASSERT_NE (result, nullptr);
        EXPECT_EQ (f.build.callCount(), 1u);
        EXPECT_EQ (result->sheet.components, 1);
        EXPECT_TRUE (result->contentMessage.isNotEmpty());
        EXPECT_FALSE (result->woodLoaded);
        EXPECT_FALSE (result->stampLoaded);
        // The broken SVG asked for a new item, but no half-made item may stay in the design.
        EXPECT_TRUE (result->design.items.empty());

        if (c.message != nullptr)
            EXPECT_EQ (result->contentMessage, c.message);
    }
}

// Uses a small resource pack in memory with one shape, so the result does not depend on the
// installed stamps. The request names it as category and shape, "Animals/Owl", and the item takes
// the last part as its name.
TEST (DesignSheetWorker, AStampFromItsCategoryBecomesAClipArtItemNamedAfterTheShape)
{
    KvResourcePackWriter writer;
    const juce::String svg (squareSvg);
    writer.addItem ("Animals", "Owl", juce::MemoryBlock (svg.toRawUTF8(), svg.getNumBytesAsUTF8()));
    juce::MemoryOutputStream out;
    ASSERT_TRUE (writer.writeTo (out));
    auto bytes = std::make_shared<juce::MemoryBlock> (out.getMemoryBlock());
    // The stream reads the block without copying it. The shared pointer in the lambda keeps the
    // bytes alive for as long as the source is set.
    setResourcePackStreamSource ([bytes] { return std::make_unique<juce::MemoryInputStream> (*bytes, false); });
    // The index has to be read again after the source changes, or the new shape would not be
    // found.
    loadResourcePackIndex();

    WorkerFixture f;
    auto j = f.job (1);
    j.stampDraft = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 297.0, 210.0);
    j.resourceRequest = { "StampShapes", "Animals/Owl", {} };
    auto result = f.run (j);

    // The pack source is global, so it is put back before the first assertion on the result. A
    // failed ASSERT returns at once and would leave the test pack to later tests.
    setResourcePackStreamSource (nullptr);
    loadResourcePackIndex();

    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->contentMessage, "");
    EXPECT_TRUE (result->stampLoaded);
    EXPECT_EQ (result->stampDraft.name, "Owl");
    EXPECT_EQ (result->stampDraft.kind, VeltraDesignItem::kindClipArt);
    EXPECT_FALSE (result->stampDraft.outline.isEmpty());
}

// Reused supports fit only while the sheet falls into as many pieces as when they were solved.
// With 2 cached pieces, a checked build that gives 3 is solved again, one that gives 2 is kept,
// and without the check even 3 is kept.
TEST (DesignSheetWorker, ReusedSupportsAreSolvedAfreshOnlyWhenACheckedBuildChangesThePieceCount)
{
    struct Case
    {
        const char* what;
        bool verify;
        int reusedPieces;
        bool rebuilt;
    };

    const Case cases[] = {
        { "other piece count", true, 3, true },
        { "same piece count", true, 2, false },
        { "no check asked", false, 3, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WorkerFixture f;
        f.build.reusedSheet = sheetOf (c.reusedPieces, 4);
        f.build.freshSheet = sheetOf (1, 5);
        auto j = f.job (1);
        j.reuseSupports = true;
        j.cachedPieces = 2;
        j.cachedSupports.resize (4);
        j.verifyCachedSupports = c.verify;
        auto result = f.run (j);

        ASSERT_NE (result, nullptr);
        EXPECT_EQ (result->supportsRebuilt, c.rebuilt);
        EXPECT_TRUE (f.build.call (0).reused);
        ASSERT_EQ (f.build.callCount(), c.rebuilt ? 2u : 1u);

        if (c.rebuilt)
        {
            EXPECT_FALSE (f.build.call (1).reused);
            // The second build drops the cached supports and solves new ones, so the result has
            // the fresh sheet's 5 supports and not the reused 4.
            EXPECT_TRUE (f.build.call (1).withSupports);
            EXPECT_EQ (result->sheet.supports, 5);
        }
    }
}

// An exception leaving the thread function would end the whole program. The worker turns it into a
// result with an error text, and the second job shows that the same thread still works.
TEST (DesignSheetWorker, AFailingBuildBecomesTheErrorTextAndTheThreadGoesOn)
{
    WorkerFixture f;
    f.build.throwBadAlloc = true;
    auto first = f.run (f.job (1));
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->sheet.error.isNotEmpty());

    f.build.throwBadAlloc = false;
    f.build.freshSheet = sheetOf (1);
    auto second = f.run (f.job (2));
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->sheet.error, "");
    EXPECT_EQ (second->sheet.components, 1);
}

// Only drafts pay for painting, and they skip the supports; a full build does the reverse.
TEST (DesignSheetWorker, DraftBuildsPaintTheLivePictureAndFullBuildsDoNot)
{
    WorkerFixture f;
    f.build.freshSheet = sheetOf (1);

    Worker::PictureContext context;
    // The image starts out transparent, so a coloured pixel can only come from the worker's
    // painting.
    context.base = juce::Image (juce::Image::ARGB, 40, 20, true);
    // A plain scale of 0.4 without an offset: picture pixel 10 lies at sheet position 25, since 10
    // / 0.4 = 25.
    context.sheetTransform = { 0.4f, 0.0f, 0.0f, 0.0f, 0.4f, 0.0f };
    context.scales = { 1.0f, 0.4f, 297.0f, 210.0f };

    auto draft = f.job (1);
    draft.fullBuild = false;
    draft.pictureContext = context;
    auto live = f.run (draft);
    ASSERT_NE (live, nullptr);
    ASSERT_TRUE (live->picture.isValid());
    // The context comes back with the picture, so the receiver can tell which view it was painted
    // for.
    EXPECT_TRUE (live->pictureContext == context);
    EXPECT_FALSE (f.build.call (0).withSupports);
    // The material colour fills the sheet's outline.
    EXPECT_EQ (live->picture.getPixelAt (10, 10).getARGB(), VeltraDesign::defaultColour);

    auto full = f.job (2);
    auto built = f.run (full);
    ASSERT_NE (built, nullptr);
    EXPECT_FALSE (built->picture.isValid());
    EXPECT_TRUE (f.build.call (1).withSupports);
}
