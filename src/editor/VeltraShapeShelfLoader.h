#pragma once

#include "editor/VeltraUserShapes.h"
#include "presets/lists/GenericImageList.h"

#include <juce_core/juce_core.h>

#include <memory>

/**
    The shape shelf's side of the user shape library: the thread that touches the disk for
    it, and the list that shows its thumbnails. The design editor's shelf names them
    ShapeShelf::Loader and ShapeShelf::UserList.
*/
namespace VeltraShapeShelf
{
    /**
        Rescans the library and imports shapes on the thread "User shape library". Each job
        ends with one Result, which the shelf takes with its timer; no job starts while a
        result waits. Requests made meanwhile collapse into one, the last import winning.
    */
    class Loader : private juce::Thread
    {
    public:
        struct Result : public VeltraUserShapes::ScanResult
        {
            juce::String importedPath;      // inside the library, "/" separators
            juce::String importError;
            bool wasImport = false;
        };

        static constexpr const char* fullMessage
            = "The library already contains 256 files. Remove unused files before importing another shape.";
        static constexpr const char* notWritableMessage = "The selected User Shapes folder is not writable.";
        static constexpr const char* saveFailedMessage = "Could not save the shape. Check folder permissions and free disk space.";
        static constexpr const char* importedShapeName = "Imported Shape";

        /** Starts the thread, which scans the folder at once. */
        explicit Loader (const juce::File& libraryFolder);

        /** Stops the thread and waits for it; a result still waiting is dropped. */
        ~Loader() override;

        void requestRescan();

        /** Imports source, or data under source's name when data is not empty, into folder. */
        void requestImport (const juce::File& source, const juce::MemoryBlock& data, const juce::File& folder);

        /** Whether a finished job waits to be taken. */
        bool hasResult();

        /** The finished job, or null; the taker owns it. */
        std::unique_ptr<Result> takeResult();

        const juce::File& getFolder() const noexcept    { return folder; }

    private:
        const juce::File folder;
        juce::CriticalSection lock;
        bool pending = false;
        juce::File importSource, importFolder;
        juce::MemoryBlock importData;
        std::unique_ptr<Result> result;

        void run() override;
        bool importWaiting();
        void runImport (Result& into, VeltraUserShapes::Scanner& scanner, const juce::File& source,
                        const juce::MemoryBlock& data, const juce::File& target);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Loader)
    };

    /** Every shape of the library as a thumbnail, after the import tile at item 0. */
    class UserList : public GenericImageList
    {
    public:
        UserList();
        ~UserList() override;

        /** The shapes in display order; item n shows entries[n - 1]. */
        void setEntries (std::vector<VeltraUserShapes::Entry> shapes);
        const std::vector<VeltraUserShapes::Entry>& getEntries() const noexcept     { return entries; }

        juce::Image importTile;

        juce::Image itemImage (int index) override;

    private:
        std::vector<VeltraUserShapes::Entry> entries;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserList)
    };
}
