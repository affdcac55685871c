/*
 * Moves a file or folder to the Trash through GIO, using one shared object created on the first
 * call to system().
 */
#include "platform/KvFileTrash.h"

#include <gio/gio.h>

namespace
{
    class GioTrash : public KvFileTrash
    {
    public:
        bool moveToTrash (const juce::File& file) override
        {
            if (! file.existsAsFile() && ! file.isDirectory())
                return false;

            auto* location = g_file_new_for_path (file.getFullPathName().toRawUTF8());
            GError* error = nullptr;
            const bool moved = g_file_trash (location, nullptr, &error) != FALSE;

            // Callers learn just success or failure, so GIO's error is released here unread.
            if (error != nullptr)
                g_error_free (error);

            g_object_unref (location);
            return moved;
        }
    };
}

KvFileTrash& KvFileTrash::system()
{
    static GioTrash trash;
    return trash;
}
