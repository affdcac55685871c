/*
 * Reads an area of the X screen into an image and measures how much two images differ. The
 * connection is made once, on construction; when a step of it fails the display stays null, which
 * isAvailable reports and grab answers with an empty image. The comparison is static and works
 * without a connection.
 */
#include "app/ScreenPixels.h"

#include <cstdlib>
#include <dlfcn.h>

// After the framework: the X headers define words such as None and Status.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct ScreenPixels::Connection
{
    Connection()
    {
        library = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;

        openDisplay = reinterpret_cast<decltype (openDisplay)> (::dlsym (library, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype (closeDisplay)> (::dlsym (library, "XCloseDisplay"));
        getImage = reinterpret_cast<decltype (getImage)> (::dlsym (library, "XGetImage"));

        // Opened only when all three functions were found, so a display that is not null means
        // they can be called. The null name selects the display named by the environment.
        if (openDisplay != nullptr && closeDisplay != nullptr && getImage != nullptr)
            display = openDisplay (nullptr);
    }

    ~Connection()
    {
        // The display closes before the library is unloaded, because closeDisplay points into that
        // library.
        if (display != nullptr)
            closeDisplay (display);
        if (library != nullptr)
            ::dlclose (library);
    }

    void* library = nullptr;
    Display* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    XImage* (*getImage) (Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int) = nullptr;
    Display* display = nullptr;
};

ScreenPixels::ScreenPixels() : connection (std::make_unique<Connection>()) {}
ScreenPixels::~ScreenPixels() = default;

bool ScreenPixels::isAvailable() const noexcept
{
    return connection->display != nullptr;
}

juce::Image ScreenPixels::grab (juce::Rectangle<int> area) const
{
    auto* display = connection->display;
    if (display == nullptr || area.isEmpty())
        return {};

    // The area must lie within the screen; X answers a request beyond it with an error.
    auto* image = connection->getImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                        (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    juce::Image picture (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            // XGetPixel and XDestroyImage are macros that call through the image's own function
            // table, so they need no lookup by name. A pixel of 0x336699 splits into red 0x33,
            // green 0x66 and blue 0x99.
            const auto pixel = XGetPixel (image, x, y);
            picture.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                                    (juce::uint8) (pixel & 0xff)));
        }

    XDestroyImage (image);
    return picture;
}

double ScreenPixels::differingShare (const juce::Image& a, const juce::Image& b, int tolerance)
{
    // Pictures of unequal bounds count as wholly different, and so do empty ones, which keeps zero
    // out of the division.
    if (a.getBounds() != b.getBounds() || a.getWidth() == 0)
        return 1.0;

    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            // A pixel counts once however many channels differ, and alpha is ignored. With a
            // tolerance of 12, 100 against 112 is equal and 100 against 113 differs.
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                || std::abs (p.getBlue() - q.getBlue()) > tolerance)
                ++differing;
        }

    return (double) differing / (double) (a.getWidth() * a.getHeight());
}
