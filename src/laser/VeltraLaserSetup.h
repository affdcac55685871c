#pragma once

#include "laser/LaserSheetSettings.h"
#include "laser/VeltraLaserSheetSource.h"
#include "laser/discovery/VeltraLaserDiscovery.h"

#include <juce_core/juce_core.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** The three texts that keep laser settings between uses: the project's setup, the
    device profile and the remembered speeds and powers. */
namespace VeltraLaserSetup
{
    /** The device profile of the application settings ("VeltraLaserDevice"). */
    struct LaserDevice
    {
        enum Profile { falconA1C = 1, genericGrbl = 2 };
        enum Connection { usbSerial = 1, networkTcp = 2, falconHttp = 3 };

        juce::int32 profile = falconA1C;
        juce::int32 connection = usbSerial;
        juce::String endpoint;              // a serial device path or host:port, as typed
        juce::String width { "150" }, height { "150" };
        /** Which corner the machine's Y counts from ("origin": "top left" or "bottom left"). */
        VeltraLaserFrame::BedOrigin origin = VeltraLaserFrame::BedOrigin::topLeft;
        /** The user chose the origin for this device ("originChosen"); otherwise the device's
            kind decides it whenever the device is chosen or checked. */
        bool originChosen = false;

        bool operator== (const LaserDevice& other) const;
    };

    /** Empty text gives allowBlank; anything else must pass the laser number rule. */
    bool checkNumberField (const juce::String& text, bool allowBlank, double minimum, double maximum);

    /** The sheets of a stored setup in document order; none for text that does not parse. */
    std::vector<LaserSheetSettings> parseLaserSetup (const juce::String& text);
    juce::String writeLaserSetup (const std::vector<LaserSheetSettings>& sheets);

    LaserDevice parseLaserDevice (const juce::String& text);

    /** The stored words of the origin choice; anything else reads as "top left". */
    juce::String originText (VeltraLaserFrame::BedOrigin origin);
    VeltraLaserFrame::BedOrigin originFromText (const juce::String& text);

    /** The origin devices on a connection usually have: top left for the networked laser,
        bottom left for GRBL boards, whose Y grows away from the operator. */
    VeltraLaserFrame::BedOrigin usualOrigin (int connection);

    /** The origin of a device as it is chosen or checked: the user's own choice for it when
        there is one, else what the found or checked device says of its kind, else the usual
        one of its connection. */
    VeltraLaserFrame::BedOrigin decideOrigin (const std::optional<VeltraLaserFrame::BedOrigin>& chosen,
                                              const VeltraLaserDiscovery::Device* device, int connection);
    juce::String writeLaserDevice (const LaserDevice& device);

    /** Brings one record into the two-operation form: the cut, then the engraving. */
    void normalizeSheetSettings (LaserSheetSettings& settings);

    /** Fits one sheet's scale to the bed with the given factor. */
    void fitSheetScale (LaserSheetSettings& settings, double fitFactor);

    /** Fits every sheet to the bed the two fields give, then gives all one shared scale. */
    void fitSharedScale (std::vector<LaserSheetSettings>& settings, const std::vector<VeltraLaserSheetSource>& sources,
                         const juce::String& bedWidthText, const juce::String& bedHeightText);

    /** The bed the device fields give: each a number in 1..10000, else 150. */
    double bedLength (const juce::String& fieldText);

    /** The one place the XML documents of the laser texts are written. */
    juce::String writeDocument (const juce::XmlElement& root);

    //==============================================================================
    /**
        The remembered speeds and powers ("VeltraLaserDefaults"): a global pair and,
        per sheet, the last valid cut and engrave values typed.
    */
    class Defaults
    {
    public:
        using Callback = std::function<void (const juce::String& defaultsText)>;

        Defaults (const juce::String& defaultsText, Callback onChange);

        /** The settings records of the sheets, from the project's setup text, the
            remembered values and the global defaults. */
        std::vector<LaserSheetSettings> openSheets (const std::vector<VeltraLaserSheetSource>& sources,
                                                    const juce::String& setupText) const;

        /** The sheet's element, or none; with create a new one is appended. */
        juce::XmlElement* layerDefaultsElement (const juce::String& id, bool create);

        /** Empty speed and power take the global defaults. */
        void fillDefaultSpeedAndPower (LaserOperationSettings& operation) const;

        /** Records the typed speed and power of a sheet; hands the new text over when
            anything changed. */
        void rememberLayerDefaults (const LaserSheetSettings& sheet, const juce::String& speedText,
                                    const juce::String& powerText, bool engrave, bool userChanged);

        const juce::String& defaultSpeed() const noexcept   { return globalSpeed; }
        const juce::String& defaultPower() const noexcept   { return globalPower; }
        juce::String text() const;

    private:
        std::unique_ptr<juce::XmlElement> root;
        juce::String globalSpeed, globalPower;
        Callback callback;
    };
}
