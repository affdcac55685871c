/*
 * Fills the share list, runs its items, and handles the news panel and support mail. Item ids link
 * the two halves: addShareSections gives each found application an id from a reserved range, and
 * runShareItem recognises the range and passes the id to sendToController. That controller must
 * exist before the sections are added, or the "Send To..." part is left out. Problems with sending
 * or opening mail are shown as warnings.
 */
#include "app/GenericAppComponentLayers.h"

#include "app/VeltraSaveRowIcons.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvSupportFolder.h"
#include "platform/KvDesktopOpener.h"
#include "platform/KvProShareApplicationFinder.h"
#include "platform/ui/KvAdvertisementClass.h"
#include "platform/ui/KvEmailSignupDialog.h"
#include "platform/ui/KvProShareSendToAppController.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/share/KvProShareController.h"

void GenericAppComponentLayers::createSendToController (KvProShareApplicationFinder::Search search)
{
    // A given search replaces the one made at start-up.
    if (sendToController == nullptr || search)
    {
        // Destroys the old controller first; assigning directly would build the new one while the
        // old one still exists.
        sendToController.reset();
        sendToController = std::make_unique<KvProShareSendToAppController> (this, applicationId, std::move (search));
    }
}

void GenericAppComponentLayers::addShareSections()
{
    auto* list = getShareController();

    if (list == nullptr)
        return;

    const auto mail = VeltraSaveRowIcons::draw (VeltraSaveRowIcons::Kind::mail);
    list->addSectionTitle ("Social");
    list->addItem ("Follow Us", VeltraSaveRowIcons::draw (VeltraSaveRowIcons::Kind::social), followUsItem);
    list->addItem ("Newsletter Sign-Up", mail, newsletterItem);
    list->addItem ("Email Support", mail, supportItem);

    // Leaves before the heading, so no empty "Send To..." section appears.
    if (sendToController == nullptr || sendToController->getApplicationPaths().isEmpty())
        return;

    list->addSectionTitle ("Send To...");
    const auto& paths = sendToController->getApplicationPaths();
    const auto& names = sendToController->getApplicationNames();

    // The id is the first one plus the index, so the third application gets sendToFirstItem + 2.
    // Applications beyond sendToLastItem are left out, which keeps their ids from running into
    // other items.
    for (int i = 0; i < paths.size() && sendToFirstItem + i <= sendToLastItem; ++i)
        list->addItem (names[i], sendToController->iconForApplication (paths[i]), sendToFirstItem + i);
}

bool GenericAppComponentLayers::runShareItem (int itemId)
{
    // The whole range counts as handled, even when there is no controller to send with. Ids not
    // matched in this method, followUsItem among them, return false.
    if (itemId >= sendToFirstItem && itemId <= sendToLastItem)
    {
        if (sendToController != nullptr)
            sendToController->sendToApplication (itemId);
        return true;
    }

    if (itemId == newsletterItem)
    {
        new KvEmailSignupDialog();   // deletes itself
        return true;
    }

    if (itemId == supportItem)
    {
        composeSupportMail();
        return true;
    }

    return false;
}

KvRetained<KvImageRgbaBytes> GenericAppComponentLayers::renderForSending()
{
    return renderFullSize();
}

juce::String GenericAppComponentLayers::sendBaseName()
{
    const auto path = getSettings().getValue ("ImagePath");
    // A stored "/photos/cat.jpg" gives "cat". An empty or relative path gives an empty name,
    // because juce::File expects an absolute one.
    return juce::File::isAbsolutePath (path) ? juce::File (path).getFileNameWithoutExtension() : juce::String();
}

void GenericAppComponentLayers::sendFailed (const juce::String& message)
{
    getDialogs().showWarning ("Send To", message);
}

//==============================================================================
void GenericAppComponentLayers::createNewsPanel()
{
    // Repeated calls keep the existing panel.
    if (newsPanel != nullptr)
        return;

    newsPanel = std::make_unique<KvAdvertisementClass>();
    newsPanel->linkHandler = this;
    addAndMakeVisible (*newsPanel);
    kvSetRelativeBounds (*newsPanel, "0, 0, 0, 0");
}

void GenericAppComponentLayers::checkForNews()
{
    // The saved count must exceed newsSaveCount, so reaching it exactly is not enough. A missing
    // count reads as 0.
    if (newsPanel != nullptr && getSettings().getIntValue (saveCountKey, 0) > newsSaveCount)
        newsPanel->checkForNotifications();
}

//==============================================================================
juce::String GenericAppComponentLayers::supportMailAddress (const juce::String& modelName)
{
    const juce::String subject = juce::String (KvSupportFolder::folderName) + " Support";
    const auto text = "Please describe your question or the problem here.\n\nApplication: "
                      + juce::String (KvSupportFolder::folderName) + " " + JUCE_APPLICATION_VERSION_STRING
                      + "\nSystem: " + juce::SystemStats::getOperatingSystemName()
                      + "\nComputer: " + modelName + "\n";

    // Subject and body are escaped because raw spaces, line breaks or an ampersand would break the
    // address: a space becomes %20 and a line break %0A.
    return "mailto:" + juce::String (supportAddress) + "?subject=" + juce::URL::addEscapeChars (subject, true)
         + "&body=" + juce::URL::addEscapeChars (text, true);
}

void GenericAppComponentLayers::composeSupportMail()
{
    const auto address = supportMailAddress (hardwareModelName());

    // The warning repeats the address, so the user can still write from a program that couldn't be
    // opened from here.
    if (! KvDesktopOpener::current().open (address))
        getDialogs().showWarning ("Email Support", "No e-mail program could be opened. Write to "
                                                   + juce::String (supportAddress) + " from the one you use.");
}
