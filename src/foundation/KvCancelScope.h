#pragma once

#include <functional>

/** Thrown out of long work that was asked to stop. Deliberately not a std::exception, so a
    handler that turns failures into messages lets a cancel pass through to the one who asked. */
struct KvCancelled
{
};

/**
    While one lives, parallelFor on its thread asks the predicate before each index and,
    once it answers true, hands out no further index and throws KvCancelled on its caller.
    The threads of that loop carry the scope too, so loops and checkpoints nested inside
    the work see it. The predicate is called from several threads at once: it must only
    read something atomic.

    Scopes nest; the innermost one counts. It lets a caller stop work it does not own
    (a render, a bake) without that work passing a callback through every layer.
*/
class KvCancelScope
{
public:
    explicit KvCancelScope (std::function<bool()> shouldStop);
    ~KvCancelScope();

    /** Whether the scope in force on this thread asks to stop; false without one. */
    static bool stopRequested();

    /** Throws KvCancelled when the scope in force on this thread asks to stop: for long
        stretches of work outside parallelFor. */
    static void checkpoint();

    /** The scope in force on this thread, or null; parallelFor hands it to its threads. */
    static const KvCancelScope* current() noexcept;

    /** Makes scope the one in force on this thread for as long as the object lives. */
    class Carry
    {
    public:
        explicit Carry (const KvCancelScope* scope) noexcept;
        ~Carry();

    private:
        const KvCancelScope* previous;
    };

    bool asksToStop() const;

private:
    std::function<bool()> predicate;
    const KvCancelScope* previous;

    KvCancelScope (const KvCancelScope&) = delete;
    KvCancelScope& operator= (const KvCancelScope&) = delete;
};
