/*
 * Finds desktop applications through GIO, loads their icons and opens files with them.
 * findApplications gathers the default image viewer and the maker's entries, and
 * chooseApplications, which touches no system state, orders and filters them. The ID in each
 * result is what launch later looks up afresh, so an application removed in between simply fails
 * to start. GIO's strings are copied into JUCE strings before its objects are released. The one
 * piece of shared state is the installed launcher pointer, which has no lock.
 */
#include "platform/KvProShareApplicationFinder.h"

#include "foundation/KvImageDecoders.h"
#include "foundation/KvImageDecoding.h"

#include <gio/gio.h>

#include <optional>

namespace
{
    constexpr juce::int64 maxIconBytes = 4 * 1024 * 1024;
    constexpr int maxIconSide = 1024;

    juce::String fromUtf8 (const char* text)
    {
        return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
    }

    juce::String withoutDesktopSuffix (const juce::String& id)
    {
        // The suffix is 8 characters long. Removing it lets an ID given with or without it match
        // the same entry.
        return id.endsWithIgnoreCase (".desktop") ? id.dropLastCharacters (8) : id;
    }

    /** The folders GIO reads entries from, in its order of precedence. */
    juce::StringArray dataFolders()
    {
        juce::StringArray roots;
        roots.add (fromUtf8 (g_get_user_data_dir()));

        for (auto* const* dir = g_get_system_data_dirs(); dir != nullptr && *dir != nullptr; ++dir)
            roots.add (fromUtf8 (*dir));

        return roots;
    }

    /** The first data folder holding the entry; GIO lists entries in no order, so this
        decides which of two entries with one display name is kept. */
    int placeOf (const juce::String& id, const juce::StringArray& roots)
    {
        for (int i = 0; i < roots.size(); ++i)
            if (juce::File::isAbsolutePath (roots[i])
                 && juce::File (roots[i]).getChildFile ("applications").getChildFile (id).existsAsFile())
                return i;

        // An entry not found under its ID gets a place after the last folder, so it loses to a
        // same-named entry that was found.
        return roots.size();
    }

    /** The hicolor theme's picture of a name, or a pixmap; the largest common size first. */
    juce::String findThemedIcon (const juce::String& name)
    {
        // The name becomes part of a path, so separators and ".." are refused to keep the lookup
        // inside the icon folders.
        if (name.isEmpty() || name.containsAnyOf ("/\\") || name.contains (".."))
            return {};

        const auto roots = dataFolders();

        // This is an order of preference, not of size: 48 px is tried first, and 256 px only after
        // 32 px.
        static const char* const sizes[] = { "48x48", "64x64", "128x128", "32x32", "256x256", "24x24", "16x16" };

        // The folder outranks the size: a 16 px icon in the user's folder wins over a 48 px one in
        // a system folder.
        for (const auto& root : roots)
        {
            if (! juce::File::isAbsolutePath (root))
                continue;

            for (auto* size : sizes)
            {
                const auto file = juce::File (root).getChildFile ("icons/hicolor").getChildFile (size)
                                                   .getChildFile ("apps").getChildFile (name + ".png");
                if (file.existsAsFile())
                    return file.getFullPathName();
            }

            const auto pixmap = juce::File (root).getChildFile ("pixmaps").getChildFile (name + ".png");
            if (pixmap.existsAsFile())
                return pixmap.getFullPathName();
        }

        return {};
    }

    juce::String iconPathOf (GAppInfo* info)
    {
        auto* icon = g_app_info_get_icon (info);

        if (icon == nullptr)
            return {};

        if (G_IS_FILE_ICON (icon))
        {
            // The path is a fresh allocation that must be freed, while the icon still belongs to
            // the application info. A file without a local path gives null, which becomes an empty
            // string.
            auto* path = g_file_get_path (g_file_icon_get_file (G_FILE_ICON (icon)));
            const auto result = fromUtf8 (path);
            g_free (path);
            return result;
        }

        // A themed icon carries several names in order of preference; the first one with a PNG on
        // disk is taken.
        if (G_IS_THEMED_ICON (icon))
            for (auto* const* name = g_themed_icon_get_names (G_THEMED_ICON (icon)); name != nullptr && *name != nullptr; ++name)
                if (auto found = findThemedIcon (fromUtf8 (*name)); found.isNotEmpty())
                    return found;

        return {};
    }

    KvProShareApplicationFinder::Application describe (GAppInfo* info)
    {
        return { fromUtf8 (g_app_info_get_id (info)), fromUtf8 (g_app_info_get_display_name (info)), iconPathOf (info) };
    }

    class GioLauncher final : public KvAppLauncher
    {
    public:
        bool launch (const juce::String& applicationId, const juce::File& file) override
        {
            if (applicationId.isEmpty() || ! file.existsAsFile())
                return false;

            GAppInfo* chosen = nullptr;
            GList* all = g_app_info_get_all();

            for (auto* item = all; item != nullptr; item = item->next)
            {
                auto* info = G_APP_INFO (item->data);
                // The extra reference keeps the chosen entry alive when the list and its own
                // references are freed below.
                if (chosen == nullptr && applicationId == fromUtf8 (g_app_info_get_id (info)))
                    chosen = G_APP_INFO (g_object_ref (info));
            }

            g_list_free_full (all, g_object_unref);

            if (chosen == nullptr)
                return false;

            auto* target = g_file_new_for_path (file.getFullPathName().toRawUTF8());
            // A one-element list on the stack is enough, since GIO only reads it during the call;
            // it must not be passed to g_list_free.
            GList files {};
            files.data = target;
            GError* error = nullptr;
            const bool launched = g_app_info_launch (chosen, &files, nullptr, &error);

            if (error != nullptr)
                g_error_free (error);

            g_object_unref (target);
            g_object_unref (chosen);
            return launched;
        }
    };

    // Borrowed, not owned: a launcher has to outlive its installation. Setting null brings back
    // the GIO one.
    KvAppLauncher* installedLauncher = nullptr;
}

std::vector<KvProShareApplicationFinder::Application>
KvProShareApplicationFinder::chooseApplications (const Application* imageViewer, std::vector<Application> candidates,
                                                 const juce::String& ownId)
{
    const auto own = withoutDesktopSuffix (ownId);
    std::vector<Application> chosen;

    auto isOwn = [&own] (const Application& app)
    {
        // An empty own ID matches nothing, so no entry is then taken for this application.
        return own.isNotEmpty() && withoutDesktopSuffix (app.id).equalsIgnoreCase (own);
    };

    auto listed = [&chosen] (const Application& app)
    {
        for (const auto& c : chosen)
            if (c.name == app.name)
                return true;
        return false;
    };

    // The viewer goes in first and needs no maker word. Its name then blocks any candidate with
    // the same display name, so a maker's application that is also the default appears once.
    if (imageViewer != nullptr && imageViewer->id.isNotEmpty() && ! isOwn (*imageViewer))
        chosen.push_back (*imageViewer);

    std::stable_sort (candidates.begin(), candidates.end(), [] (const Application& a, const Application& b)
    {
        // Natural order puts "App 2" before "App 10". For equal names the lower place comes first,
        // and the loop below keeps that one: of places 0 and 2, the entry at 0 stays. The ID
        // settles the remaining ties, so the result does not depend on GIO's order.
        if (const auto byName = a.name.compareNatural (b.name); byName != 0)
            return byName < 0;
        return a.place != b.place ? a.place < b.place : a.id < b.id;
    });

    for (const auto& app : candidates)
        if (app.id.containsIgnoreCase (makerWord) && ! isOwn (app) && ! listed (app))
            chosen.push_back (app);

    return chosen;
}

std::vector<KvProShareApplicationFinder::Application> KvProShareApplicationFinder::findApplications (const juce::String& ownId)
{
    std::optional<Application> viewer;

    if (auto* info = g_app_info_get_default_for_type (pictureType, FALSE))
    {
        viewer = describe (info);
        g_object_unref (info);
    }

    std::vector<Application> candidates;
    const auto roots = dataFolders();
    GList* all = g_app_info_get_all();

    for (auto* item = all; item != nullptr; item = item->next)
    {
        auto* info = G_APP_INFO (item->data);
        // Testing the ID first spares the icon search on disk for unrelated entries.
        // chooseApplications repeats the test because it can be called with other candidates.
        if (fromUtf8 (g_app_info_get_id (info)).containsIgnoreCase (makerWord))
        {
            candidates.push_back (describe (info));
            candidates.back().place = placeOf (candidates.back().id, roots);
        }
    }

    g_list_free_full (all, g_object_unref);
    // The pointer refers into the local optional, which lives until the call returns.
    return chooseApplications (viewer ? &*viewer : nullptr, std::move (candidates), ownId);
}

juce::Image KvProShareApplicationFinder::loadIcon (const juce::String& iconPath)
{
    if (! juce::File::isAbsolutePath (iconPath))
        return {};

    const juce::File file (iconPath);

    if (! file.existsAsFile() || file.getSize() > maxIconBytes)
        return {};

    juce::MemoryBlock bytes;

    // The size is checked again because the file can change between the query and the read.
    if (! file.loadFileAsData (bytes) || bytes.getSize() > (size_t) maxIconBytes)
        return {};

    juce::int64 width = 0, height = 0;

    // A small compressed file can declare enormous dimensions, so the declared size is checked
    // before any pixels are decoded.
    if (! KvImageDecoders::declaredSize (bytes.getData(), bytes.getSize(), width, height)
         || width > maxIconSide || height > maxIconSide)
        return {};

    return KvImageDecoding::imageFromUntrustedBytes (bytes.getData(), bytes.getSize());
}

//==============================================================================
KvAppLauncher& KvAppLauncher::current()
{
    if (installedLauncher != nullptr)
        return *installedLauncher;

    // Built on first use and kept until the program ends, so the returned reference stays valid.
    static GioLauncher gio;
    return gio;
}

void KvAppLauncher::setCurrent (KvAppLauncher* launcher) noexcept
{
    installedLauncher = launcher;
}

juce::String hardwareModelName()
{
    // A missing or unreadable file gives an empty string and thus "Unknown", as does a name of 200
    // characters or more.
    const auto name = juce::File ("/sys/class/dmi/id/product_name").loadFileAsString().trim();
    return name.isNotEmpty() && name.length() < 200 ? name : juce::String ("Unknown");
}
