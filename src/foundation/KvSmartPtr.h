#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** Reference-counted base of the pixel buffers.

    A new object starts with one reference, its creator's. Holders call retain()
    when they keep it and release() when they drop it; the last release deletes it.
    The count is atomic because buffers are handed between render threads.
*/
class KvSmartPtr
{
public:
    virtual ~KvSmartPtr();

    void retain() noexcept;
    void release() noexcept;
    int getReferenceCount() const noexcept;

    /** Writes the object under key + "_data"; false when it cannot be stored. */
    virtual bool save (juce::PropertySet& set, const juce::String& key) const = 0;

protected:
    KvSmartPtr() = default;
    KvSmartPtr (const KvSmartPtr&) noexcept {}
    KvSmartPtr& operator= (const KvSmartPtr&) noexcept { return *this; }

private:
    std::atomic<int> referenceCount { 1 };
};

/** Holds one reference to a KvSmartPtr object and gives it back when it goes. */
template <typename Object>
class KvRetained
{
public:
    KvRetained() = default;

    /** Takes over a reference the caller already owns (a new object, a clone). */
    static KvRetained adopt (Object* object) noexcept      { KvRetained r; r.object = object; return r; }

    /** Adds a reference of its own. */
    static KvRetained share (Object* object) noexcept
    {
        if (object != nullptr)
            object->retain();
        return adopt (object);
    }

    KvRetained (const KvRetained& other) noexcept : object (other.object)   { if (object != nullptr) object->retain(); }
    KvRetained (KvRetained&& other) noexcept : object (other.object)        { other.object = nullptr; }
    KvRetained& operator= (KvRetained other) noexcept                       { std::swap (object, other.object); return *this; }
    ~KvRetained()                                                           { if (object != nullptr) object->release(); }

    Object* get() const noexcept          { return object; }
    Object* operator->() const noexcept   { return object; }
    Object& operator*() const noexcept    { return *object; }
    explicit operator bool() const noexcept { return object != nullptr; }

private:
    Object* object = nullptr;
};
