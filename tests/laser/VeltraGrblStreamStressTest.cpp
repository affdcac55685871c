// The GRBL streamer over many misbehaving virtual boards: whatever the board or the link does,
// the bytes in flight, measured from the link's own record, never pass GRBL's 127.

#include "GrblRunSupport.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>

namespace
{
using namespace VeltraLaserSerial;
using namespace GrblRunSupport;

/** Lines of 8 to 100 bytes with their line feed, as a planner or a hand-written job has them. */
std::vector<juce::String> mixedLines (std::mt19937& random, int count)
{
    // Lengths are drawn apart from the coordinates so that short and long lines alternate and the
    // room left in the controller's buffer keeps changing.
    std::uniform_int_distribution<int> length (8, 100), coordinate (0, 199999);
    std::vector<juce::String> lines;
    for (int i = 0; i < count; ++i)
    {
        auto line = juce::String::formatted ("G1 X%.3f Y%.3f S%d F1200", coordinate (random) / 1000.0,
                                             coordinate (random) / 1000.0, i % 1000);
        // The drawn length includes the line feed that is sent with the line, so the text itself
        // gets one character less.
        const int wanted = length (random) - 1;
        // The full move does not fit in a short length, so a brief rapid takes its place.
        if (line.length() > wanted)
            line = "G0 X" + juce::String (i % 200);
        // Fills up with a comment, whose space and two brackets take 3 characters. A text of 32
        // characters with 50 wanted gets 50 - 32 - 3 = 15 letters and comes out at exactly 50.
        if (line.length() + 3 <= wanted)
            line << " (" << juce::String::repeatedString ("p", wanted - line.length() - 3) << ")";
        lines.push_back (line);
    }
    return lines;
}

// One way of misbehaving. The flag returned by setUp decides whether the board's own count of held
// bytes can be checked as well as the link's record.
struct Behaviour
{
    const char* name;
    /** Sets the board up; answers whether its own answers stay one per line, in order. */
    std::function<bool (VirtualGrbl&, std::mt19937&)> setUp;
};

// The answer to the line comes first, so the extra lines arrive when nothing is owed for them.
std::vector<std::string> okThen (std::vector<std::string> more)
{
    more.insert (more.begin(), "ok");
    return more;
}

// The distributions sit behind shared pointers because drawing from one changes it, which a plain
// copy in a non-mutable lambda does not allow. The random generator is held by reference, so it
// must outlive the run that uses these callbacks.
const Behaviour behaviours[] = {
    { "idle mid-job with answers lost", [] (VirtualGrbl& g, std::mt19937& r)
      {
          auto chance = std::make_shared<std::bernoulli_distribution> (0.03);
          // An empty list means the line is taken but never answered, so its bytes stay counted as
          // in flight.
          g.onLine = [chance, &r] (int) { return (*chance) (r) ? std::vector<std::string>() : std::vector<std::string> { "ok" }; };
          return true;
      } },
    { "late answers", [] (VirtualGrbl& g, std::mt19937& r)
      {
          auto delay = std::make_shared<std::uniform_int_distribution<int>> (200, 9000);
          auto chance = std::make_shared<std::bernoulli_distribution> (0.05);
          g.onLine = [&g, &r, delay, chance] (int)
          {
              if (! (*chance) (r))
                  return std::vector<std::string> { "ok" };
              // The late "ok" lands among the answers to later lines. A plain "ok" does not say
              // which line it belongs to, so the order is lost and the behaviour returns false.
              g.emitAt (g.clock + (*delay) (r), "ok\r\n");
              return std::vector<std::string>();
          };
          return false;
      } },
    { "duplicated answers", [] (VirtualGrbl& g, std::mt19937& r)
      {
          auto chance = std::make_shared<std::bernoulli_distribution> (0.05);
          // The second "ok" can be taken as the answer to a line the board still holds, and room
          // is then believed free that is not. That is why the board's own count is not checked
          // here.
          g.onLine = [chance, &r] (int) { return (*chance) (r) ? std::vector<std::string> { "ok", "ok" } : std::vector<std::string> { "ok" }; };
          return false;
      } },
    { "stray lines", [] (VirtualGrbl& g, std::mt19937& r)
      {
          const std::vector<std::string> strays { "[MSG:Pgm End]", "<Idle|MPos:0.000,0.000,0.000|FS:0,0>", "[echo:G1X1]",
                                                  "\x01\x02 noise", "ok", ">" };
          std::uniform_int_distribution<size_t> pick (0, strays.size() - 1);
          // One stray every 377 ms from 50 ms up to a minute, 160 in all, whether or not a line is
          // waiting for an answer. Some are a bare "ok", which looks like a real answer.
          for (double at = 50.0; at < 60000.0; at += 377.0)
              g.emitAt (at, strays[pick (r)] + "\r\n");
          auto chance = std::make_shared<std::bernoulli_distribution> (0.1);
          // Mutable because the captured distribution is changed by each draw. The strays are
          // copied in, since the local list is gone once setUp returns.
          g.onLine = [chance, &r, strays, pick] (int) mutable
          {
              return (*chance) (r) ? okThen ({ strays[pick (r)] }) : std::vector<std::string> { "ok" };
          };
          return false;
      } },
    { "an error mid-job", [] (VirtualGrbl& g, std::mt19937& r)
      {
          // Drawn once before the job starts, so exactly one line between 5 and 250 is refused.
          // The error takes the place of the "ok", so there is still one answer for each line.
          const int at = std::uniform_int_distribution<int> (5, 250) (r);
          g.onLine = [at] (int n) { return n == at ? std::vector<std::string> { "error:20" } : std::vector<std::string> { "ok" }; };
          return true;
      } },
    { "everything at once", [] (VirtualGrbl& g, std::mt19937& r)
      {
          auto roll = std::make_shared<std::uniform_int_distribution<int>> (0, 99);
          g.onLine = [&g, &r, roll] (int)
          {
              // One roll from 0 to 99 picks the answer: 3 in 100 are lost, 3 come 150 to 250 ms
              // late, 3 are doubled, 3 carry a stray message, and the other 88 are plain.
              const int v = (*roll) (r);
              if (v < 3) return std::vector<std::string>();
              if (v < 6) { g.emitAt (g.clock + 50.0 * v, "ok\r\n"); return std::vector<std::string>(); }
              if (v < 9) return std::vector<std::string> { "ok", "ok" };
              if (v < 12) return okThen ({ "[MSG:stray]" });
              return std::vector<std::string> { "ok" };
          };
          return false;
      } },
};

TEST (VeltraGrblStreamStress, NeverMoreThanTheControllersBufferInFlight)
{
    int worst = 0;
    juce::String worstRun;
    for (const auto& behaviour : behaviours)
    {
        // The seed fixes the lines, the board's timing and its faults, so a failing run can be
        // repeated from the name in the trace.
        for (unsigned seed = 1; seed <= 12; ++seed)
        {
            SCOPED_TRACE (juce::String (behaviour.name) + ", seed " + juce::String (seed));
            std::mt19937 random (seed);
            GrblRun run;
            // Half the runs answer as GRBL does, when a line enters its planner.
            run.grbl.plannerBlocks = seed % 2 == 0 ? 15 : 0;
            // Gives line times from 1 to 7 ms, so the board is at times faster and at times slower
            // in making room.
            run.grbl.lineMs = 1.0 + seed % 7;
            // Must come before the lines are made: both draw from the same generator, so swapping
            // them would give other jobs for the same seeds.
            const bool honest = behaviour.setUp (run.grbl, random);
            const auto result = run (planOf (mixedLines (random, 300)));
            EXPECT_TRUE (result.finished);

            // Taken from the bytes recorded on the link and not from the streamer's own
            // bookkeeping, which could be wrong in the same way as its sending.
            const int peak = run.log.peakInFlight();
            EXPECT_LE (peak, controllerBufferBytes);
            if (honest)
                EXPECT_LE (run.grbl.peakHeld, controllerBufferBytes) << "bytes the board itself held";
            // Kept only for the report at the end, which shows how near to the limit the worst run
            // came.
            if (peak > worst)
            {
                worst = peak;
                worstRun = juce::String (behaviour.name) + ", seed " + juce::String (seed);
            }
        }
    }
    std::cout << "most bytes in flight: " << worst << " (" << worstRun << ")" << std::endl;
    RecordProperty ("peakInFlight", worst);
}

TEST (VeltraGrblStreamStress, IdleWithLinesUnansweredSendsNothingUntilTheProbeIsAnswered)
{
    // Answers to lines 20 to 24 are lost: the window stays full of them, the board sits idle.
    GrblRun run;
    // Exactly five answers are missing, which is the number the final message must name.
    run.grbl.onLine = [] (int n) { return n >= 20 && n < 25 ? std::vector<std::string>() : std::vector<std::string> { "ok" }; };
    const auto result = run (planOf (moves (60)));
    EXPECT_TRUE (result.message.startsWith ("Sheet ended, but 5 lines were never confirmed")) << result.message;
    EXPECT_TRUE (run.recorder.saw ("Sheet recovered the USB link and is continuing."));
    EXPECT_EQ (run.grbl.lines.size(), 62u) << "the job, then M5 and M9 again";

    // Between the probe and its answer nothing else went out but status requests.
    bool probed = false, answered = false;
    // Goes through the traffic in the order it was recorded: first the "$G" probe, then the "[GC:"
    // reply. Anything the host sends in between must be a bare status request, as a job line there
    // could overfill a buffer whose state is not known yet.
    for (const auto& piece : run.log.pieces)
    {
        if (piece.fromHost && piece.bytes == "$G\n")
            probed = true;
        else if (probed && ! piece.fromHost && piece.bytes.find ("[GC:") != std::string::npos)
            answered = true;
        else if (probed && ! answered && piece.fromHost)
            EXPECT_EQ (piece.bytes, "?");
    }
    // Without this the loop would also pass for a run in which no probe was ever sent or answered.
    EXPECT_TRUE (answered);
    EXPECT_LE (run.log.peakInFlight(), controllerBufferBytes);

    // A probe that is never answered ends the job; nothing is sent past the window.
    GrblRun silent;
    silent.grbl.onLine = [&silent] (int n)
    {
        if (n >= 20)
            silent.grbl.stallAfterLine = 1;   // takes nothing more, and no "$G" either
        return n >= 20 ? std::vector<std::string>() : std::vector<std::string> { "ok" };
    };
    // The board claims to be idle the whole time. Idle with lines unanswered is what makes the
    // streamer suspect lost data.
    silent.grbl.stateAt = [] (double) { return std::string ("Idle"); };
    const auto ended = silent (planOf (moves (60)));
    EXPECT_EQ (ended.message, "Sheet went idle before the job finished - the USB link lost data. Sheet stopped. Device is idle.");
    EXPECT_LE (silent.log.peakInFlight(), controllerBufferBytes);
}
}
