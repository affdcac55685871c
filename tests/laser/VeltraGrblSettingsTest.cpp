/*
 * Checks how GRBL settings lines are read and what is then computed from them: the S value for a
 * power in percent, the laser mode warning and the time a job takes. Listing text goes through
 * VeltraGrblSettings::parse, and the resulting settings are asked for a power, handed to a notice,
 * or given to a VeltraLaserMotion that is fed moves and then asked for its seconds. The tests
 * share no state; each builds its own settings from a short listing. A setting missing from a
 * listing stays unknown, and the expected values show what is used in its place.
 */
#include "laser/VeltraGrblSettings.h"
#include "laser/VeltraLaserMotion.h"

#include <gtest/gtest.h>

namespace
{
TEST (VeltraGrblSettings, ReadsTheKeptSettingsAndRefusesEverythingElse)
{
    struct Case
    {
        const char* line;
        bool taken;
    };
    // The refused lines fail for different reasons: a value out of range, a number form that is
    // not read (nan, an exponent, two points, nothing), a key that is not kept, or no leading
    // dollar sign. Spaces around the line and a bracketed remark after the number do no harm.
    const Case cases[] = {
        { "$30=255", true },
        { " $31=0 ", true },
        { "$32=1", true },
        { "$110=500.000 (x max rate, mm/min)", true },   // older firmware names each setting
        { "$30=0", false },                // full power at S0 makes no sense
        { "$30=-5", false },
        { "$31=-1", false },
        { "$32=2", false },
        { "$110=0", false },
        { "$121=-10", false },
        { "$30=nan", false },
        { "$30=1e3", false },
        { "$30=1000000", true },           // the largest value read
        { "$30=1000000.5", false },
        { "$30=", false },
        { "$30=1.2.3", false },
        { "$=5", false },
        { "$999=5", false },               // unknown keys are ignored
        { "$100=250.000", false },
        { "30=255", false },
        { "[VER:1.1h.20190825:]", false },
        { "ok", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        // A fresh object for each case, so that anyKnown() speaks of this line alone and not of
        // one accepted earlier.
        VeltraGrblSettings settings;
        EXPECT_EQ (settings.readLine (c.line), c.taken);
        EXPECT_EQ (settings.anyKnown(), c.taken);
    }

    // 64 characters is the longest line read; one more is refused.
    const juce::String padded = "$130=" + juce::String::repeatedString ("0", 56) + "200.";
    // 5 characters of key, 56 zeros and the 4 of "200." make 65, one over the limit.
    ASSERT_EQ (padded.length(), 65);
    VeltraGrblSettings settings;
    EXPECT_FALSE (settings.readLine (padded));
    // Cuts the line to 64 characters by dropping only the final point. The dollar sign removed by
    // substring is put back by the replacement, so the value is still 200 behind its zeros, and
    // length is the only thing that decides.
    EXPECT_TRUE (settings.readLine (padded.substring (1).replaceFirstOccurrenceOf ("130=", "$130=").dropLastCharacters (1)));
    EXPECT_EQ (settings.travelX, 200.0);
}

TEST (VeltraGrblSettings, ParsesAWholeListingUpToItsLineLimit)
{
    // The X and Y values differ in each pair, so a mix-up of the axes would show. The "$0" line
    // and the closing "ok" must be passed over without ending the parse.
    const auto settings = VeltraGrblSettings::parse ("$0=10\r\n$30=255\r\n$31=0\r\n$32=0\r\n$110=500.000\r\n"
                                                     "$111=400.000\r\n$120=10.000\r\n$121=20.000\r\n"
                                                     "$130=200.000\r\n$131=150.000\r\nok\r\n");
    EXPECT_EQ (settings.maxPower, 255.0);
    EXPECT_EQ (settings.minPower, 0.0);
    EXPECT_EQ (settings.laserMode, false);
    EXPECT_EQ (settings.maxRateX, 500.0);
    EXPECT_EQ (settings.maxRateY, 400.0);
    EXPECT_EQ (settings.accelerationX, 10.0);
    EXPECT_EQ (settings.accelerationY, 20.0);
    EXPECT_EQ (settings.travelX, 200.0);
    EXPECT_EQ (settings.travelY, 150.0);

    // Only the first 200 lines count.
    const auto filler = juce::String::repeatedString ("$999=1\n", VeltraGrblSettings::maxReplyLines - 1);
    // The filler is one line short of the limit, so $30 is the last line that counts. One more
    // filler line, as in the next check, pushes it out and the power stays unknown.
    EXPECT_EQ (VeltraGrblSettings::parse (filler + "$30=255\n").maxPower, 255.0);
    EXPECT_FALSE (VeltraGrblSettings::parse (filler + "$999=1\n$30=255\n").maxPower.has_value());
}

TEST (VeltraGrblSettings, PowerIsTheFractionOfFullPowerNeverBelowTheLeast)
{
    struct Case
    {
        const char* listing;
        double percent;
        int expected;
    };
    // The S value is percent / 100 x full power, with 1000 standing in for an unknown full power.
    // Halves go to the even neighbour, which explains both 2.5 giving 2 and 127.5 giving 128;
    // rounding halves up would give 3 for the first.
    const Case cases[] = {
        { "", 50.0, 500 },                 // unknown: power x 10
        { "", 0.25, 2 },                   // 2.5 goes to the even neighbour
        { "$30=1000", 0.25, 2 },
        { "$30=1000", 100.0, 1000 },
        { "$30=255", 50.0, 128 },          // 127.5, rounded as the planner rounds
        { "$30=255", 25.0, 64 },           // 63.75
        { "$30=255", 100.0, 255 },
        { "$30=255\n$31=10", 1.0, 10 },    // 2.55 is below the least S
        { "$30=255\n$31=10", 50.0, 128 },
        { "$30=0\n$31=10", 50.0, 500 },    // a refused $30 counts as unknown
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.listing) + " at " + juce::String (c.percent));
        EXPECT_EQ (VeltraGrblSettings::parse (c.listing).powerValue (c.percent), c.expected);
    }
}

TEST (VeltraGrblSettings, TheLaserModeWarningIsSaidOncePerDevice)
{
    // One notice object serves all the calls below, because it is what remembers which device
    // paths were already warned about.
    VeltraLaserModeNotice notice;
    const auto off = VeltraGrblSettings::parse ("$32=0");
    EXPECT_EQ (notice.take ("/dev/ttyUSB0", off),
               "Laser mode is off on this controller ($32=0): it will stop at every power change. "
               "Turn it on with $32=1.");
    EXPECT_EQ (notice.take ("/dev/ttyUSB0", off), "");
    EXPECT_NE (notice.take ("/dev/ttyUSB1", off), "");
    EXPECT_EQ (notice.take ("/dev/ttyUSB2", VeltraGrblSettings::parse ("$32=1")), "");
    EXPECT_EQ (notice.take ("/dev/ttyUSB3", {}), "") << "unknown settings warn of nothing";
}

//==============================================================================
double secondsOf (const char* listing, std::initializer_list<std::function<void (VeltraLaserMotion&)>> steps)
{
    // The settings are parsed anew for each call and the steps run in list order, since the time
    // depends on how each move joins the one before it.
    VeltraLaserMotion motion (VeltraGrblSettings::parse (listing));
    for (const auto& step : steps)
        step (motion);
    return motion.seconds();
}

std::function<void (VeltraLaserMotion&)> to (double x, double y, double feed, bool rapid = false)
{
    // Captures by value, so a step can sit in a table and be applied later to whichever motion the
    // test builds.
    return [=] (VeltraLaserMotion& m) { m.move (x, y, feed, rapid); };
}

TEST (VeltraLaserMotion, CapsEveryFeedAndAcceleratesAsTheController)
{
    // 600 mm/min is 10 mm/s: 1 s and 5 mm to reach it at 10 mm/s², as long to stop.
    const char* axes = "$110=600\n$111=600\n$120=10\n$121=10\n$32=1";
    const auto sync = [] (VeltraLaserMotion& m) { m.sync(); };
    struct Case
    {
        const char* name;
        const char* listing;
        std::vector<std::function<void (VeltraLaserMotion&)>> steps;
        double seconds;
    };
    // With these limits 100 mm takes 1 s over the first 5 mm, 9 s for 90 mm at 10 mm/s and 1 s to
    // stop: 11 s. A stop halfway makes it two moves of 1 + 4 + 1 s, so 12 s. The diagonal is 141.4
    // mm, but its speed and acceleration are larger by the same factor, so it is 11 s again. A 1
    // mm move speeds up for 0.5 mm and brakes for 0.5 mm, sqrt(0.1) s each.
    const Case cases[] = {
        { "unknown controller: length over feed", "", { to (100, 0, 600) }, 10.0 },
        { "a straight move", axes, { to (100, 0, 600) }, 11.0 },
        { "a feed above the cap", axes, { to (100, 0, 6000) }, 11.0 },
        { "a rapid runs at the cap", axes, { to (100, 0, 3000, true) }, 11.0 },
        { "caps only", "$110=600\n$111=600", { to (100, 0, 6000) }, 10.0 },
        { "a diagonal takes both axes' limits along it", axes, { to (100, 100, 6000) }, 11.0 },
        { "too short to reach the feed", axes, { to (1, 0, 600) }, 2.0 * std::sqrt (10.0) / 10.0 },
        { "straight on through a corner", axes, { to (50, 0, 600), to (100, 0, 600) }, 11.0 },
        { "a stop between", axes, { to (50, 0, 600), sync, to (100, 0, 600) }, 12.0 },
        { "a reversal stops", axes, { to (50, 0, 600), to (0, 0, 600) }, 12.0 },
        { "a power change in laser mode", axes,
          { to (50, 0, 600), [] (VeltraLaserMotion& m) { m.setPower (100); }, to (100, 0, 600) }, 11.0 },
        { "a power change without laser mode", "$110=600\n$111=600\n$120=10\n$121=10\n$32=0",
          { to (50, 0, 600), [] (VeltraLaserMotion& m) { m.setPower (100); }, to (100, 0, 600) }, 12.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VeltraLaserMotion motion (VeltraGrblSettings::parse (c.listing));
        for (const auto& step : c.steps)
            step (motion);
        EXPECT_NEAR (motion.seconds(), c.seconds, 1.0e-9);
    }

    // A right-angled corner all but stops; a gentle one hardly slows.
    const double square = secondsOf (axes, { to (50, 0, 600), to (50, 50, 600) });
    // A full stop at the corner would give exactly 12 s, so the corner must be passed at some
    // small speed above zero.
    EXPECT_GT (square, 11.9);
    EXPECT_LT (square, 12.0);
    const double gentle = secondsOf (axes, { to (50, 0, 600), to (100, 1, 600) });
    // Passing the corner at full speed would take just over 11 s, so the bound leaves less than
    // 0.1 s for slowing down.
    EXPECT_LT (gentle, 11.1);
}
}
