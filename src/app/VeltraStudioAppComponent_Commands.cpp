/*
 * Adds the export and box picture commands to those of the generic application and routes them to
 * the exportProject and saveAsBoxInteractive callbacks. A single table supplies their ids, texts
 * and order, while the callbacks decide whether they are available. Zoom, photo and wizard cases
 * are handled before the base class gets its turn, and what remains goes to
 * GenericAppComponentLayers.
 */
#include "app/VeltraStudioAppComponent.h"

// With the wizard already up, it is shown again instead of a further project being requested.
void VeltraStudioAppComponent::newProject (bool)
{
    if (isNewProjectWizardShowing())
        showNewProjectWizard();
    else
        requestNewProject();
}

//==============================================================================
namespace
{
    // One row feeds the command list, the command info and the File menu. The ids are also named
    // in isCommandAvailable and perform, so a new row needs handling there too; otherwise perform
    // would treat it as the papercut lightbox.
    struct ProductCommand
    {
        juce::CommandID id;
        const char* name;
        const char* description;
    };

    // In the order they are reported and listed in the File menu.
    const ProductCommand productCommands[] = {
        { VeltraStudioAppComponent::exportProjectCommand, "Export Project...",
          "Exports the project for cutting: SVG files, pictures and assembly instructions" },
        { VeltraStudioAppComponent::saveDigitalBoxCommand, "Save As Digital Box...",
          "Saves a picture of the design put together as a box" },
        { VeltraStudioAppComponent::savePapercutLightboxCommand, "Save As Papercut Lightbox...",
          "Saves a picture of the design cut as a papercut and framed in a shadow box" },
    };

    // Null means the id is not a product command, which callers use as their test.
    const ProductCommand* findProductCommand (juce::CommandID id)
    {
        for (const auto& command : productCommands)
            if (command.id == id)
                return &command;

        return nullptr;
    }

    bool isZoomCommand (juce::CommandID id)
    {
        return id == GenericAppComponent::zoomInCommand || id == GenericAppComponent::zoomOutCommand
            || id == GenericAppComponent::fitInWindowCommand;
    }
}

bool VeltraStudioAppComponent::isCommandAvailable (juce::CommandID commandID) const
{
    switch (commandID)
    {
        case exportProjectCommand:          return exportProject != nullptr;
        case saveDigitalBoxCommand:
        case savePapercutLightboxCommand:   return saveAsBoxInteractive != nullptr;
        default:                            return GenericAppComponentLayers::isCommandAvailable (commandID);
    }
}

void VeltraStudioAppComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    GenericAppComponentLayers::getAllCommands (commands);

    for (const auto& command : productCommands)
        commands.add (command.id);
}

void VeltraStudioAppComponent::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (const auto* command = findProductCommand (commandID))
    {
        result.setInfo (command->name, command->description, "General", 0);
        // The entry is still listed when inactive. It needs enabled menus, a canvas and the
        // callback behind it.
        result.setActive (areMenuButtonsEnabled() && canvas && isCommandAvailable (commandID));
        return;
    }

    // The base class fills the result first, so that the adjustments below have the last word.
    GenericAppComponentLayers::getCommandInfo (commandID, result);

    // The editors keep zoom while they hold the screen, and the top bar with it, modally.
    if (isZoomCommand (commandID) && visibleZoom() != nullptr)
        result.setActive (true);

    // The project is what the user works on; the picture is an export of it.
    if (commandID == saveProjectCommand)
        result.addDefaultKeypress ('s', juce::ModifierKeys::commandModifier);
    else if (commandID == savePhotoCommand)
        result.defaultKeypresses.clear();
}

bool VeltraStudioAppComponent::perform (const InvocationInfo& info)
{
    const auto id = info.commandID;

    if (findProductCommand (id) != nullptr)
    {
        if (refusesCommandWhileWizardOpen (id))
            return false;

        if (id == exportProjectCommand && exportProject != nullptr)
            exportProject();
        else if (id != exportProjectCommand && saveAsBoxInteractive != nullptr)
            saveAsBoxInteractive (id == saveDigitalBoxCommand ? digitalBoxPicture : papercutLightboxPicture);

        // Reported as handled even if the callback is not set.
        return true;
    }

    // Tried before the wizard check, so zoom keeps working for whatever visibleZoom serves. It
    // receives 1 for in, -1 for out and 0 for fit; without it the command goes on to the base
    // class.
    if (isZoomCommand (id))
    {
        if (auto zoom = visibleZoom())
        {
            zoom (id == zoomInCommand ? 1 : id == zoomOutCommand ? -1 : 0);
            return true;
        }
    }

    // Also ahead of the wizard check, so an open wizard does not refuse it here.
    if (id == getPhotoCommand)
    {
        getPhoto();
        return true;
    }

    if (refusesCommandWhileWizardOpen (id))
        return false;

    return GenericAppComponentLayers::perform (info);
}

juce::PopupMenu VeltraStudioAppComponent::getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName)
{
    auto menu = GenericAppComponentLayers::getMenuForIndex (topLevelMenuIndex, menuName);

    if (topLevelMenuIndex != 0)
        return menu;

    // The output commands follow the picture's save.
    juce::PopupMenu file;

    // A PopupMenu only appends, so the menu is copied item by item to get the product commands in
    // behind savePhotoCommand. If the base menu lacks that item, they are not added.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
        {
            file.addSeparator();
            continue;
        }

        file.addItem (item);

        if (item.itemID == savePhotoCommand)
            for (const auto& command : productCommands)
                file.addCommandItem (getCommandManager(), command.id);
    }

    return file;
}
