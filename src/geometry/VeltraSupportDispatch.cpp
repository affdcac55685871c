/*
 * Chooses a support solver by the sheet's pattern number, runs it and falls back on the shortest
 * joins when it fails. solveSupports asks solverForPattern for the family, then calls a small
 * adapter that unpacks the problem into that solver's arguments. The families other than the
 * shortest run inside solveOrFallBack, which turns an exception into the shortest joins and a
 * warning unless the build was cancelled. An exception from the shortest joins themselves reaches
 * the caller.
 */
#include "geometry/VeltraSupportDispatch.h"
#include "geometry/VeltraSupportOptions.h"
#include "geometry/VeltraEachPieceSupports.h"
#include "geometry/VeltraSmartSupports.h"
#include "geometry/supports/VeltraStrongSupports.h"

#include <stdexcept>

namespace VeltraSheetGeometry
{
namespace
{
    std::vector<SupportJoin> shortestJoins (const SupportProblem& problem)
    {
        return connectPieces (problem.pieces, problem.cancel, problem.sheet.bridgeMM);
    }

    std::vector<SupportJoin> linePatternJoins (const SupportProblem& problem, int& internalSupports)
    {
        // Stands in when problem.regions is null. It is a const vector like the other branch, so
        // the chosen list is not copied by the conditional.
        static const std::vector<ItemRegion> noRegions;
        return lineSupports (problem.sheet.supportPattern, problem.pieces,
                             problem.regions != nullptr ? *problem.regions : noRegions,
                             problem.sheet.bridgeMM, problem.cancel, internalSupports);
    }

    std::vector<SupportJoin> eachPieceJoins (const SupportProblem& problem)
    {
        // 10 is horizontal with one bar and 11 horizontal with two; 12 and 13 are the same pair
        // with horizontal off. 14 is horizontal with one bar and alone sets the third flag.
        const auto pattern = problem.sheet.supportPattern;
        const auto horizontal = pattern == 10 || pattern == 11 || pattern == 14;
        const auto twoBars = pattern == 11 || pattern == 13;
        return joinEachPiece (problem.pieces, horizontal, twoBars, pattern == 14, problem.cancel, problem.sheet.bridgeMM);
    }

    std::vector<SupportJoin> strongJoins (const SupportProblem& problem, const StrongOptions& options)
    {
        std::vector<SupportJoin> joins;
        strongSupports (joins, problem.material, problem.holding, problem.guide, problem.pieces, options,
                        problem.sheet.bridgeMM, problem.sheet.unitScale, problem.cancel);
        return joins;
    }

    // Changes the joins it is given, unlike the other adapters, which return a new list.
    void smartJoins (const SupportProblem& problem, std::vector<SupportJoin>& joins, const SmartOptions& options)
    {
        smartSupports (problem.material, problem.holding, problem.pieces, joins, options, problem.cancel,
                       problem.sheet.bridgeMM, problem.sheet.unitScale);
    }

    juce::String fallbackWarning (const char* solverName, const std::exception& failure)
    {
        return juce::String (solverName) + " supports could not be solved ("
             + juce::String (failure.what()) + "); the shortest joins were used.";
    }
}

SupportSolver solverForPattern (int pattern) noexcept
{
    // Numbers in the gaps, such as 7, 15 or -1, drop through to the line patterns, so no value is
    // rejected.
    if (pattern == 0)                       return SupportSolver::shortest;
    if (pattern >= 10 && pattern <= 14)     return SupportSolver::eachPiece;
    if (pattern == 20 || pattern == 21)     return SupportSolver::strong;
    if (pattern == 22)                      return SupportSolver::smart;
    return SupportSolver::linePattern;
}

std::vector<SupportSegment> bridgeSegmentsInMillimetres (const std::vector<VeltraSheetBridge>& bridges,
                                                         double width, double height)
{
    // Bridge ends are floats: scale them with the sheet size rounded to float as well.
    const auto w = (float) width;
    const auto h = (float) height;

    std::vector<SupportSegment> segments;
    segments.reserve (bridges.size());

    // x goes with the width and y with the height: at a width of 400, an x1 of 0.25 becomes 100.
    for (const auto& bridge : bridges)
        segments.push_back ({ bridge.x1 * w, bridge.y1 * h, bridge.x2 * w, bridge.y2 * h });

    return segments;
}

SupportSolution solveSupports (const SupportProblem& problem)
{
    SupportSolution solution;
    const auto pattern = problem.sheet.supportPattern;

    // A solver that fails for any reason but cancellation leaves the shortest joins.
    auto solveOrFallBack = [&] (const char* solverName, auto&& solve, const std::vector<SupportJoin>* shortest)
    {
        try
        {
            solve();
        }
        catch (const std::exception& failure)
        {
            // Cancellation is recognised by asking the callback again, not by the exception's type
            // or text, so any failure caught after a stop request goes on to the caller.
            if (isCancelled (problem.cancel))
                throw;

            // The line solver writes its count straight into the solution, so a count left by a
            // failed run must not stay beside the replacement joins.
            solution.internalSupports = 0;
            // Without a ready list the shortest joins are worked out only now, so the other
            // solvers cost nothing extra when they succeed.
            solution.joins = shortest != nullptr ? *shortest : shortestJoins (problem);
            solution.warning = fallbackWarning (solverName, failure);
        }
    };

    switch (solverForPattern (pattern))
    {
        case SupportSolver::shortest:
            // Runs without a fallback, since the fallback would be this same call.
            solution.joins = shortestJoins (problem);
            break;

        case SupportSolver::linePattern:
            solveOrFallBack ("Line", [&] { solution.joins = linePatternJoins (problem, solution.internalSupports); }, nullptr);
            break;

        case SupportSolver::eachPiece:
            solveOrFallBack ("Each-piece", [&] { solution.joins = eachPieceJoins (problem); }, nullptr);
            break;

        case SupportSolver::strong:
        {
            // solverForPattern sends only 20 and 21 here, so anything but 20 means 21.
            const auto options = pattern == 20 ? strongerOptions (problem.sheet.unitScale) : strongOptions();
            solveOrFallBack ("Strong", [&] { solution.joins = strongJoins (problem, options); }, nullptr);
            break;
        }

        case SupportSolver::smart:
        {
            // Smart refines the shortest joins in place; a failure keeps them as they were.
            solution.joins = shortestJoins (problem);
            // This must be a copy: smartJoins may have changed widths or appended joins before it
            // throws, and the fallback then assigns this list over them.
            const auto shortest = solution.joins;
            solveOrFallBack ("Smart", [&] { smartJoins (problem, solution.joins, smartOptions()); }, &shortest);
            break;
        }
    }

    return solution;
}
}
