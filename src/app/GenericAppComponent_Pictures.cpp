/*
 * Brings pictures in and sends them out: opening a chosen file, saving, printing, and handing a
 * result back to a host application. Saving and printing both start from renderFullSize, whose
 * picture the caller owns and may alter. saveImage then branches on host.kind: exchange kinds pack
 * pixels into files, write-back kinds overwrite the photo itself, and other kinds get a save panel
 * whose choice is encoded on pictureWriter. The host fields are shared state that openLaunchFiles
 * fills for a Photos session before returnByWritingBack reads them.
 */
#include "app/GenericAppComponent.h"

#include "foundation/KvColourProfiles.h"
#include "foundation/KvCompositing.h"
#include "foundation/KvImageScaling.h"
#include "layers/LayerManager.h"
#include "platform/KvImageDestination.h"
#include "platform/KvPrinting.h"
#include "platform/KvTemporaryFolder.h"
#include "widgets/buttons/KvRoundRectangleButton.h"

namespace
{
    const char* const lastSaveFolderKey = "LastDirectoryForSave";

    bool isExchangeHost (int kind)   { return kind == 2 || kind == 9 || kind == 10 || kind == 11; }
    bool isWriteBackHost (int kind)  { return kind == 3 || kind == 4 || kind == 8; }
    // Has to stay among the write-back kinds above: otherwise saveImage would show the save panel
    // in a Photos session instead of calling returnByWritingBack.
    constexpr int photosHost = 8;
    const juce::StringArray hostPictureExtensions { "jpg", "jpeg", "tif", "tiff", "heic", "png" };

    bool isJpegName (const juce::File& file)
    {
        return file.hasFileExtension ("jpg") || file.hasFileExtension ("jpeg");
    }

    // Alpha is the first of a pixel's four bytes, hence the test at 4 * x. A single 254 already
    // counts as see-through; an opaque picture is read to its last pixel, and an empty one gives
    // false.
    bool seeThrough (const KvImageRgbaBytes& picture)
    {
        for (int y = 0; y < picture.getHeight(); ++y)
        {
            const auto* row = picture.rowPointer (y);

            for (int x = 0; x < picture.getWidth(); ++x)
                if (row[4 * x] != 255)
                    return true;
        }

        return false;
    }

    /** The name the save panel proposes: a picture file's own name, whose extension picks its
        format; else the document's name, as a PNG where the picture shows through (a JPEG
        would put white there) and as a JPEG otherwise. */
    juce::String suggestedPictureName (const juce::String& imagePath, const juce::String& documentName,
                                       const KvImageRgbaBytes& picture)
    {
        const auto file = juce::File::isAbsolutePath (imagePath) ? juce::File (imagePath) : juce::File();

        for (const auto* extension : { "jpg", "jpeg", "png", "tif", "tiff", "jp2" })
            if (file != juce::File() && file.hasFileExtension (extension))
                return file.getFileName();

        // Without a file, "trip.v2.psd" gives the stem "trip.v2", offered as "trip.v2.jpg" when
        // the picture is opaque. A path ending in photo.heic matched nothing above, so it becomes
        // photo.jpg or photo.png.
        auto stem = file != juce::File() ? file.getFileNameWithoutExtension()
                                         : documentName.upToLastOccurrenceOf (".", false, false);
        if (stem.isEmpty())
            stem = documentName.isNotEmpty() ? documentName : juce::String ("Picture");

        return stem + (seeThrough (picture) ? ".png" : ".jpg");
    }

    /** Writes bytes beside the target and renames them over it. */
    bool replaceFileWith (const juce::File& target, const juce::MemoryBlock& bytes)
    {
        juce::TemporaryFile temporary (target);
        return temporary.getFile().replaceWithData (bytes.getData(), bytes.getSize())
                && temporary.overwriteTargetFileWithTemporary();
    }

    /** Writes one picture from its own copy (on the writer's thread) and reports a failure
        on the message thread. */
    void writePicture (const KvImageRgbaBytes& image, const juce::File& file, const KvImageWriteProperties& properties,
                       juce::Component::SafePointer<GenericAppComponent> owner)
    {
        const auto error = KvImageDestination::write (image, file, properties);
        if (error.isEmpty())
            return;

        // The component can be gone by the time this runs, so owner is resolved inside the
        // callback and the error is dropped if it is null.
        juce::MessageManager::callAsync ([owner, error]
        {
            if (auto* main = owner.getComponent())
                main->getDialogs().showWarning (GenericAppComponent::saveImageTitle, error);
        });
    }
}

void GenericAppComponent::setPictureDialogs (std::unique_ptr<PictureDialogs> newDialogs)
{
    pictureDialogs = std::move (newDialogs);
}

// Blocks until the queued saves are done. A failed one posts its warning to the message thread, so
// that warning can still be pending when this returns.
void GenericAppComponent::waitForPictureWrites()
{
    pictureWriter.waitUntilIdle();
}

KvRetained<KvImageRgbaBytes> GenericAppComponent::renderFullSize()
{
    if (! canvas)
        return {};

    // The stack composited over the canvas picture at its own size.
    const auto fullSizeBefore = layerManager->isFullSize();
    // Switched on for this one render and put back before any return, so the caller finds the
    // earlier setting.
    layerManager->setFullSize (true);
    auto* composite = layerManager->render (nullptr, false, false);
    layerManager->setFullSize (fullSizeBefore);

    // Falls back to the bare canvas when there is no composite or its size differs. Both paths
    // return a clone, because callers flatten or mask the result in place and that must not reach
    // the canvas or the composite.
    if (composite == nullptr || composite->getWidth() != canvas->getWidth() || composite->getHeight() != canvas->getHeight())
        return KvRetained<KvImageRgbaBytes>::adopt (canvas->clone());
    return KvRetained<KvImageRgbaBytes>::adopt (composite->clone());
}

//==============================================================================
void GenericAppComponent::chooseImageToOpen()
{
    pictureDialogs->chooseImageFile (getSettings(), [this] (const juce::File& chosen)
    {
        if (chosen.existsAsFile())
            openImageFile (chosen, 0);
        if (getSettings().getBoolValue ("useImageLocation", true))
            getSettings().setValue ("ImagePath", chosen.existsAsFile() ? chosen.getFullPathName() : juce::String());
    });
}

void GenericAppComponent::saveImage()
{
    // Taken before a panel opens, so edits made while it is showing are not in the saved picture.
    auto render = renderFullSize();
    if (! render)
        return;

    if (isHostSession() && (isExchangeHost (host.kind) || isWriteBackHost (host.kind)))
    {
        const bool returned = isExchangeHost (host.kind) ? returnThroughExchangeFiles (std::move (render))
                                                         : returnByWritingBack (std::move (render));
        // A failed return does not quit, so the picture stays open and the user can try again.
        if (returned && quitAfterHostReturn)
            quitAfterHostReturn();
        return;
    }

    const auto remembered = getSettings().getValue (lastSaveFolderKey);
    const auto startFolder = juce::File::isAbsolutePath (remembered) ? juce::File (remembered) : juce::File();
    const auto name = suggestedPictureName (getSettings().getValue ("ImagePath"), titleDocumentName, *render);
    juce::Component::SafePointer<GenericAppComponent> self (this);

    pictureDialogs->choosePictureDestination (startFolder, name, [self, render] (const juce::File& file, const KvImageWriteProperties& chosen)
    {
        // The panel may answer after the component is gone, so the safe pointer is checked before
        // a member is used. An empty file means there is no destination.
        auto* main = self.getComponent();
        if (main == nullptr || file == juce::File())
            return;

        main->getSettings().setValue (lastSaveFolderKey, file.getParentDirectory().getFullPathName());

        // The writer owns its copy, so the user can work on while it encodes.
        auto copy = KvRetained<KvImageRgbaBytes>::adopt (render->clone());
        if (isJpegName (file))
            flattenOntoColour (*copy, 0xffffffffu);

        auto properties = chosen;
        properties.ppiX = main->getPixelsPerInchX();
        properties.ppiY = main->getPixelsPerInchY();
        main->pictureWriter.add ([copy, file, properties, self] { writePicture (*copy, file, properties, self); });
    });
}

void GenericAppComponent::printImage()
{
    auto render = renderFullSize();
    if (! render)
        return;

    const auto printers = KvPrinting::listPrinters();
    if (printers.names.isEmpty())
    {
        dialogs->showWarning (printTitle, "No printer is set up. Add one in the system's printer settings, then try again.");
        return;
    }

    pictureDialogs->choosePrinter (printers.names, printers.defaultName, [this, render] (const juce::String& printer)
    {
        if (printer.isEmpty())
            return;

        const auto pdf = KvTemporaryFolder::makeFile (".pdf");
        if (! KvPrinting::writePdf (*render, pdf->getFile()))
        {
            dialogs->showWarning (printTitle, "The picture could not be prepared for printing.");
            return;
        }
        const auto error = KvPrinting::sendToPrinter (pdf->getFile(), printer);
        if (error.isNotEmpty())
            dialogs->showWarning (printTitle, error);
    });
}

//==============================================================================
bool GenericAppComponent::isHostSession() const noexcept
{
    return isExchangeHost (host.kind) || isWriteBackHost (host.kind);
}

// Converts a copy and swaps it in only on success, so a failed conversion leaves the caller's
// picture as it was, and anyone else holding the original sees no change. Without a host session,
// a profile or a picture it does nothing.
void GenericAppComponent::convertFromHostProfile (KvRetained<KvImageRgbaBytes>& image) const
{
    if (! isHostSession() || host.profile.isEmpty() || ! image)
        return;
    auto copy = KvRetained<KvImageRgbaBytes>::adopt (image->clone());
    if (KvColourProfiles::convertToSrgb (*copy, host.profile))
        image = std::move (copy);
}

void GenericAppComponent::convertToHostProfile (KvRetained<KvImageRgbaBytes>& image) const
{
    if (! isHostSession() || host.profile.isEmpty() || ! image)
        return;
    auto copy = KvRetained<KvImageRgbaBytes>::adopt (image->clone());
    if (KvColourProfiles::convertFromSrgb (*copy, host.profile))
        image = std::move (copy);
}

// Alters the caller's render: alpha is scaled in place, and a successful profile conversion swaps
// in another picture. An empty block makes returnThroughExchangeFiles report a failed return.
juce::MemoryBlock GenericAppComponent::packHostPixels (KvRetained<KvImageRgbaBytes>& render)
{
    if (! isHostSession() || ! render)
        return {};

    if (host.mask)
    {
        // The host's selection limits what comes back.
        KvImageAlphaByte mask (*host.mask);
        // Works on a copy because host.mask itself is passed on below at its own size, and is
        // needed again if the picture is returned a second time.
        KvImageScaling::resizeAlphaImage (mask, render->getWidth(), render->getHeight(), KvImageScaling::bilinear);
        for (int y = 0; y < render->getHeight() && y < mask.getHeight(); ++y)
        {
            auto* row = render->rowPointer (y);
            // Only alpha changes: 200 under a mask value of 128 becomes 25600 / 255 = 100, while
            // 255 keeps it and 0 clears it. The second bound keeps the reads inside the mask.
            for (int x = 0; x < render->getWidth() && x < mask.getWidth(); ++x)
                row[x * 4] = (std::uint8_t) (row[x * 4] * mask.rowPointer (y)[x] / 255);
        }
    }
    convertToHostProfile (render);
    return KvHostExchange::packHostPixels (*render, host.header, host.mask.get());
}

bool GenericAppComponent::returnThroughExchangeFiles (KvRetained<KvImageRgbaBytes> render)
{
    if (render->getWidth() != host.header.width() || render->getHeight() != host.header.height())
    {
        dialogs->showWarning (hostTitle, hostSizeMessage);
        return false;
    }

    const auto pixels = packHostPixels (render);
    const auto imageFile = host.exchangeFolder.getChildFile (".QuorImg.dat");
    const auto flagFile = host.exchangeFolder.getChildFile (".QuorData.dat");

    juce::MemoryOutputStream out;
    KvPropertySet settingsOfLayers;
    layerManager->saveDocument (settingsOfLayers, {});
    settingsOfLayers.setValue ("EffectName", applicationName);
    // The chain writes the name, the layer settings and the pixels in that order and stops at the
    // first failure. A reader has to take them in the same order.
    const bool packed = ! pixels.isEmpty()
                         && KvHostExchange::writeExchangeString (out, KvHostExchange::applicationName)
                         && KvHostExchange::writeExchangeActionData (out, settingsOfLayers.createXml()->toString())
                         && KvHostExchange::writeExchangeBlob (out, pixels.getData(), pixels.getSize());

    // The flag goes only after the picture is complete, so the host never reads half of it.
    flagFile.deleteFile();
    // Evaluated left to right, so a failed pack leaves the old picture file alone, and the flag is
    // written only once the new file is in place.
    if (! packed || ! replaceFileWith (imageFile, out.getMemoryBlock()) || ! KvHostExchange::writeCompletionFlag (flagFile))
    {
        dialogs->showWarning (hostTitle, "The picture could not be handed back to the host application. Nothing was applied.");
        return false;
    }
    return true;
}

bool GenericAppComponent::returnByWritingBack (KvRetained<KvImageRgbaBytes> render)
{
    const auto target = host.writeBackTarget;
    if (! KvHostExchange::isAcceptedHostPicture (target, hostPictureExtensions))
    {
        dialogs->showWarning (hostTitle, "There is no picture to write back to. Save the picture with Save Photo instead.");
        return false;
    }

    // The host reads the file by its content: JPEG for JPEG names, TIFF for every other.
    KvImageWriteProperties properties;
    properties.format = isJpegName (target) ? KvImageFormat::jpeg : KvImageFormat::tiff;
    properties.quality = 1.0f;
    properties.ppiX = getPixelsPerInchX();
    properties.ppiY = getPixelsPerInchY();
    if (properties.format == KvImageFormat::jpeg)
    {
        flattenOntoColour (*render, 0xffffffffu);
        properties.exifPayload = host.exifPayload;
    }

    // The layers for the next edit are written first beside their file and moved in only
    // after the photo, so a failure on the way leaves both old files as they were.
    std::unique_ptr<juce::TemporaryFile> side;
    if (host.kind == photosHost && host.photosDataPath != juce::File())
    {
        KvPropertySet document;
        layerManager->saveDocument (document, {});
        juce::MemoryOutputStream bytes;
        // writeInt stores the low byte first, so the file begins 56 45 52 32, which is VER2 in
        // ASCII; the document follows at offset 4.
        bytes.writeInt (0x32524556);   // "VER2"
        document.writeToStream (bytes);

        // juce::TemporaryFile deletes its file on destruction, so an early return below leaves no
        // stray file beside the target.
        side = std::make_unique<juce::TemporaryFile> (host.photosDataPath);
        if (! side->getFile().replaceWithData (bytes.getData(), bytes.getDataSize()))
        {
            dialogs->showWarning (hostTitle, "The picture could not be written back: its folder cannot be written to. "
                                             "Nothing was applied.");
            return false;
        }
    }

    const auto error = KvImageDestination::write (*render, target, properties);
    if (error.isNotEmpty())
    {
        dialogs->showWarning (hostTitle, error);
        return false;
    }

    // side is null outside a Photos session or without a data path, and then there are no layers
    // to move in. A failure here returns false although the photo is already written, which keeps
    // saveImage from quitting.
    if (side != nullptr && ! side->overwriteTargetFileWithTemporary())
    {
        dialogs->showWarning (hostTitle, "The picture was applied, but its layers could not be kept for the next edit.");
        return false;
    }
    return true;
}

// Makes two passes: the first only decides whether a Photos session begins, the second opens the
// files. That way the session is running before a picture loads, wherever the request stands in
// the list.
void GenericAppComponent::openLaunchFiles (const juce::StringArray& paths)
{
    // A session needs the photo itself: a path that only holds the two words starts none.
    for (auto& path : paths)
    {
        if (isPhotosRequestPath (path) && juce::File::isAbsolutePath (path)
            && KvHostExchange::isAcceptedHostPicture (juce::File (path), hostPictureExtensions))
        {
            beginPhotosSession();
            break;
        }
    }

    // Tests the kind rather than the loop's outcome, so a session begun earlier takes these files
    // too.
    if (host.kind != photosHost)
        return;

    for (auto& path : paths)
    {
        if (! juce::File::isAbsolutePath (path))
            continue;
        const juce::File file (path);
        if (! file.existsAsFile())
            continue;
        // Ends the loop, so paths after the layer file are not opened and the photo has to come
        // before it. With several accepted pictures ahead of it, each is opened and the last
        // becomes the write-back target.
        if (file.hasFileExtension ("photosData"))
        {
            host.photosDataPath = file;
            break;
        }
        // Only a real picture file may become the file the picture is written back to.
        if (KvHostExchange::isAcceptedHostPicture (file, hostPictureExtensions))
            host.writeBackTarget = file;
        openImageFile (file, 1);
    }
}

// Sets the kind before the early return, so a repeated call still marks the session but adds no
// second button. A click then reaches returnByWritingBack through saveImage.
void GenericAppComponent::addApplyToPhotoButton()
{
    host.kind = photosHost;
    if (applyToPhotoButton != nullptr)
        return;

    auto button = std::make_unique<KvRoundRectangleButton> ("savePhotoButton", "Apply to Photo", "Apply your image back to Photos.",
                                                             4, 0xD4C34FFFu, 0x818181FFu, 0x272727FFu, 0x313131FFu);
    button->onClick = [this] { saveImage(); };

    // The session's own picture replaces opening and saving files.
    for (auto* standalone : { getPhotoButton, savePhotoButton })
        if (standalone != nullptr)
            standalone->setVisible (false);

    addAndMakeVisible (*button);
    // The edges resolve to left 15, top 5, right 15 + 130 = 145 and bottom 5 + 24 = 29, a button
    // of 130 by 24.
    juce::RelativeRectangle ("15, 5, left + 130, top + 24").applyToComponent (*button);
    applyToPhotoButton = std::move (button);
}
