/*
 * Gives JUCE's command manager the application's commands and builds the menu bar from them. A
 * table holds the ID, texts and default key of the commands other than Quit; getAllCommands()
 * reports the IDs, getCommandInfo() turns a row into a name, shortcut and enabled state that fit
 * the session, and perform() routes an ID to the method that does the work. Quit has no row, so
 * both of those handle it before they search the table. Menus are built anew on each request from
 * command IDs alone, which keeps their texts and states in step with getCommandInfo(). The About
 * box is put together here too.
 */
#include "app/GenericAppComponent.h"

#include "foundation/KvNamedResources.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/view/GenericAppDocument.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvInputCloseComponent.h"
#include "widgets/base/KvLabel.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/panels/KvRoundedComponent.h"

namespace
{
    // On Linux JUCE defines commandModifier as the Ctrl key, so 's' with command | shift is
    // Ctrl+Shift+S there.
    constexpr int command = juce::ModifierKeys::commandModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int option = juce::ModifierKeys::altModifier;

    // One text shared by the rows that have no description of their own.
    const char* const applyBack = "This will Apply your last change back";

    /** One row of the command table. Keys are a character and modifiers; 0 is no key. */
    struct CommandRow
    {
        juce::CommandID id;
        // Used as it stands, except in two cases: getCommandInfo() replaces the name of
        // savePhotoCommand in a host session and appends the application title to that of
        // aboutCommand, whose text ends in a space for that reason.
        const char* name;
        const char* description;
        // Either a character or a JUCE key code such as tabKey. With 0, getCommandInfo() adds no
        // default shortcut.
        int key;
        // Modifier flags joined with |. Plain 0 also suits a key that is pressed alone, such as
        // Tab.
        int modifiers;
    };

    // In the order the application reports them.
    const CommandRow commandTable[] = {
        { GenericAppComponent::getPhotoCommand,           "Get Photo...",                 "Saves your current effect into a preset", 'o', command },
        { GenericAppComponent::openProjectCommand,        "Open Project",                 "Opens a Project File",                     0, 0 },
        { GenericAppComponent::savePresetCommand,         "Save Preset",                  "Saves your current effect into a preset", 's', command | shift },
        { GenericAppComponent::savePhotoCommand,          "Save Photo...",                "Saves your current photo",                's', command },
        { GenericAppComponent::saveProjectCommand,        "Save Project",                 "Saves your current effect into a project", 0, 0 },
        { GenericAppComponent::newProjectCommand,         "New Project",                  "Start a new workspace",                   'n', command },
        { GenericAppComponent::preferencesCommand,        "Preferences",                  "Preferences",                              0, 0 },
        { GenericAppComponent::printCommand,              "Print",                        "Print",                                   'p', command },
        { GenericAppComponent::undoCommand,               "Undo",                         "This will revert your last change",       'z', command },
        { GenericAppComponent::redoCommand,               "Redo",                         "This will Apply your last change back",   'z', command | shift },
        { GenericAppComponent::cutCommand,                "Cut",                          applyBack,                                 'x', command },
        { GenericAppComponent::copyCommand,               "Copy",                         applyBack,                                 'c', command },
        { GenericAppComponent::pasteCommand,              "Paste",                        applyBack,                                 'v', command },
        { GenericAppComponent::pasteAndMatchStyleCommand, "Past and Match Style",         applyBack,                                 'v', command | option | shift },
        { GenericAppComponent::deleteCommand,             "Delete",                       applyBack,                                  0, 0 },
        { GenericAppComponent::selectAllCommand,          "Select All",                   "Selects All",                             'a', command },
        { GenericAppComponent::zoomInCommand,             "Zoom In",                      applyBack,                                 '=', command },
        { GenericAppComponent::zoomOutCommand,            "Zoom Out",                     applyBack,                                 '-', command },
        { GenericAppComponent::fitInWindowCommand,        "Fit In Window",                applyBack,                                 '0', command },
        { GenericAppComponent::actualSizeCommand,         "Actual Size",                  applyBack,                                 '1', command },
        { GenericAppComponent::tabCommand,                "Tab",                          "Reserved for app-specific Tab handling",  juce::KeyPress::tabKey, 0 },
        { GenericAppComponent::aboutCommand,              "About ",                       "",                                         0, 0 },
        { GenericAppComponent::infoCommand,               "Quorvane Info",                "",                                         0, 0 },
        { GenericAppComponent::productTipsCommand,        "Product Tips",                 "",                                         0, 0 },
        { GenericAppComponent::secondProductTipsCommand,  "Product Tips",                 "",                                         0, 0 },
        { GenericAppComponent::productsCommand,           "Quorvane Products",            "",                                         0, 0 },
        { GenericAppComponent::checkForUpdatesCommand,    "Check for Updates",            "",                                         0, 0 },
        { GenericAppComponent::revealPresetFolderCommand, "Reveal Preset Folder",         "",                                         0, 0 },
        { GenericAppComponent::pluginInstallerCommand,    "Photoshop/Affinity Plugin...", "Install or locate the included plugin",    0, 0 },
        { GenericAppComponent::defineDefaultsCommand,     "Define Current Settings as Defaults", "",                                  0, 0 },
        { GenericAppComponent::resetDefaultsCommand,      "Reset Default Settings",       "",                                         0, 0 },
        { GenericAppComponent::penGestureCommand,         "Pen Gesture",                  "",                                         0, 0 },
    };

    // Searches the table from the top, so the first row would win if an ID stood there twice. Null
    // means the ID has no row, and callers must test for it before they read the row.
    const CommandRow* findCommand (juce::CommandID id)
    {
        for (const auto& row : commandTable)
            if (row.id == id)
                return &row;

        return nullptr;
    }

    /** The quit command: Linux has no application menu, so it lives in the File menu. */
    constexpr juce::CommandID quitCommand = juce::StandardApplicationCommandIDs::quit;
}

//==============================================================================
bool GenericAppComponent::isCommandAvailable (juce::CommandID commandID) const
{
    // Asked from two sides: getCommandInfo() uses the answer to grey a command out, and perform()
    // uses it to swallow one that is invoked all the same. A command listed here is therefore
    // switched off in both places at once.
    switch (commandID)
    {
        // Their work arrives with the preset bar.
        case savePresetCommand:
        case defineDefaultsCommand:
            return false;

        default:
            return true;
    }
}

// Appends to the list that JUCE passes in, table rows first and Quit last. JUCE looks for a
// command's target by these lists, so a new command needs a row in the table before a menu or key
// can reach it.
void GenericAppComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (const auto& row : commandTable)
        commands.add (row.id);

    commands.add (quitCommand);
}

void GenericAppComponent::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (commandID == quitCommand)
    {
        // Quit keeps the flags given here, 0, which leave it enabled in every state of the
        // application, and the early return skips the rules below.
        result.setInfo ("Quit", "Quits the application", "General", 0);
        result.addDefaultKeypress ('q', command);
        return;
    }

    const auto* row = findCommand (commandID);

    // For an unknown ID the result stays as JUCE handed it in.
    if (row == nullptr)
        return;

    // These three values decide what is enabled: whether a host started the session, whether the
    // menu buttons are on, and whether there is a working image. An image can be present while the
    // buttons are off, for instance when a modal component has disabled them.
    const bool host = isHostSession();
    const bool documentOpen = menuButtonsEnabled;
    const bool hasImage = working.get() != nullptr;

    juce::String name (row->name), description (row->description);

    if (commandID == savePhotoCommand && host)
    {
        // Only the wording changes in a host session; perform() calls applyToPhoto() for this ID
        // either way. The session's kind selects the description, and kinds without a text of
        // their own get the general one.
        name = "Apply to Photo...";
        description = getHostSession().kind == 8 ? "Save your changes and go back to Photos."
                    : getHostSession().kind == 3 || getHostSession().kind == 4 ? "Save your changes and go back to Lightroom."
                                                                               : "Save your changes and go back to Host.";
    }
    else if (commandID == aboutCommand)
    {
        name << getApplicationTitle();
    }

    // Must come before setActive() below, because setInfo() overwrites all the flags, the disabled
    // one included. Tab is kept out of the key editor, so the user is not offered another key for
    // it.
    result.setInfo (name, description, "General", commandID == tabCommand ? juce::ApplicationCommandInfo::hiddenFromKeyEditor : 0);

    if (row->key != 0)
        result.addDefaultKeypress (row->key, row->modifiers);

    bool active = true;

    switch (commandID)
    {
        // With no image yet, a photo can be fetched even though the document commands are off.
        // Once there is an image, the menu buttons must be on as well: image present and buttons
        // off gives (false or false), so the command is greyed. A host session rules it out in
        // both cases.
        case getPhotoCommand:           active = (! hasImage || documentOpen) && ! host; break;
        case openProjectCommand:
        case newProjectCommand:         active = ! host; break;
        case saveProjectCommand:        active = documentOpen && ! host; break;
        case preferencesCommand:
        case tabCommand:
        case infoCommand:
        case productsCommand:
        case checkForUpdatesCommand:
        case revealPresetFolderCommand:
        case aboutCommand:              active = true; break;
        case pluginInstallerCommand:    active = hasPluginInstaller() && ! host; break;
        // The same test as for getPhotoCommand turned round, but without the host condition: it is
        // off only while there is an image and the menu buttons are disabled.
        case penGestureCommand:         active = ! (hasImage && ! documentOpen); break;
        // Commands not named above, such as undo, print and the zoom steps, need an open document.
        // A new command falls under this rule unless it gets a case of its own.
        default:                        active = documentOpen; break;
    }

    // Both conditions must hold, so a command that isCommandAvailable() refuses stays grey
    // whatever the state of the document.
    result.setActive (active && isCommandAvailable (commandID));
}

// The result tells JUCE whether the command was dealt with. False lets it go on to the next
// target, so it is returned only for IDs that are not in the table.
bool GenericAppComponent::perform (const InvocationInfo& info)
{
    if (info.commandID == quitCommand)
    {
        // The requestQuit callback takes precedence when it is set. Otherwise the application
        // object is asked, which may be null when no JUCE application is running; the command
        // still counts as handled.
        if (requestQuit != nullptr)
            requestQuit();
        else if (auto* application = juce::JUCEApplicationBase::getInstance())
            application->systemRequestedQuit();

        return true;
    }

    if (findCommand (info.commandID) == nullptr)
        return false;

    // Reported as handled although nothing is done, so that JUCE does not offer the command to
    // another target.
    if (! isCommandAvailable (info.commandID))
        return true;

    // Can be null while no document is shown, hence the test in each zoom case below.
    auto* view = documentView.get();

    switch (info.commandID)
    {
        case savePresetCommand:         savePreset(); break;
        case savePhotoCommand:          applyToPhoto(); break;
        case undoCommand:               undo(); break;
        case redoCommand:               redo(); break;
        case selectAllCommand:          selectAll(); break;
        case preferencesCommand:        showPreferences(); break;
        case getPhotoCommand:           getPhoto(); break;
        case printCommand:              printImage(); break;
        case zoomInCommand:             if (view != nullptr) view->zoomIn(); break;
        case zoomOutCommand:            if (view != nullptr) view->zoomOut(); break;
        case fitInWindowCommand:        if (view != nullptr) view->fitToView (true); break;
        case actualSizeCommand:         if (view != nullptr) view->zoomToActualSize(); break;
        case infoCommand:               showProductTips(); break;
        case productsCommand:           showProductsPage(); break;
        case revealPresetFolderCommand: revealPresetFolder(); break;
        case aboutCommand:              showAboutBox(); break;
        case defineDefaultsCommand:     saveStartupLayerSettings(); break;
        case resetDefaultsCommand:      resetDefaultSettings(); break;
        case openProjectCommand:        showOpenProjectDialog(); break;
        case saveProjectCommand:        saveProjectAs (false); break;
        case newProjectCommand:         newProject (true); break;
        // Does nothing when no layer is selected.
        case penGestureCommand:         if (auto* layer = layerManager->getSelectedLayer()) layer->penGesture(); break;
        case tabCommand:                moveFocusToNextControl(); break;
        default:                        break;   // handled, nothing to do
    }

    return true;
}

void GenericAppComponent::moveFocusToNextControl()
{
    // The key table holds Tab, so it never reaches the fields' own traversal: a field or
    // control with the focus passes it on here. The canvas itself keeps Tab for itself.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused != nullptr && focused != this && focused != documentView.get() && isParentOf (focused))
        focused->moveKeyboardFocusToSibling (true);
}

juce::ApplicationCommandTarget* GenericAppComponent::getNextCommandTarget()
{
    // JUCE's own search up the parent components. Commands that perform() turns down go to the
    // first parent that is a command target.
    return findFirstTargetParentComponent();
}

void GenericAppComponent::resetDefaultSettings()
{
    // The same key is held in two stores. Each is cleared and then written out by its own save
    // call, since leaving either one would keep the old defaults alive there.
    settings.removeValue ("startupLayerSettings");
    saveSettings();
    defaultLayerSettings.removeValue ("startupLayerSettings");
    saveDefaultLayerSettings();
}

//==============================================================================
juce::StringArray GenericAppComponent::getMenuBarNames()
{
    // The order is tied to the case numbers in getMenuForIndex(): 0 is File, 1 Edit, 2 Window and
    // 3 Help. Moving a name here means moving its case as well.
    return { "File", "Edit", "Window", "Help" };
}

juce::PopupMenu GenericAppComponent::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;
    auto* commands = commandManager.get();
    // An item carries just the ID. The command manager supplies its name, shortcut and enabled
    // state, and runs the command when the item is chosen.
    auto add = [&menu, commands] (juce::CommandID id) { menu.addCommandItem (commands, id); };

    switch (topLevelMenuIndex)
    {
        case 0:
            add (getPhotoCommand);
            add (savePhotoCommand);
            menu.addSeparator();

            if (hasProjectFiles())
            {
                add (openProjectCommand);
                add (saveProjectCommand);
            }

            if (hasNewProjectCommand())
                add (newProjectCommand);

            // When neither project block adds an entry, this comes straight after the separator
            // above. PopupMenu ignores a separator that follows another, so no double line
            // appears.
            menu.addSeparator();
            add (savePresetCommand);
            menu.addSeparator();

            if (hasPluginInstaller())
            {
                add (pluginInstallerCommand);
                menu.addSeparator();
            }

            add (preferencesCommand);
            menu.addSeparator();
            add (printCommand);
            menu.addSeparator();
            add (quitCommand);
            break;

        case 1:
            add (undoCommand);
            add (redoCommand);
            menu.addSeparator();
            add (juce::StandardApplicationCommandIDs::cut);
            add (juce::StandardApplicationCommandIDs::copy);
            add (juce::StandardApplicationCommandIDs::paste);

            if (usesLayersPanel())
                add (selectAllCommand);

            add (juce::StandardApplicationCommandIDs::deselectAll);
            break;

        case 2:
            add (zoomInCommand);
            add (zoomOutCommand);
            add (fitInWindowCommand);
            add (actualSizeCommand);
            break;

        case 3:
            // Either feature is enough for the entry. The separator goes in with it, so the menu
            // does not open with a line when both are absent.
            if (usesLayersPanel() || hasPresetFolder())
            {
                add (revealPresetFolderCommand);
                menu.addSeparator();
            }

            if (hasDefaultSettingsCommands())
            {
                add (defineDefaultsCommand);
                add (resetDefaultsCommand);
                menu.addSeparator();
            }

            add (infoCommand);

            if (hasProductTips())
            {
                add (productTipsCommand);
                add (secondProductTipsCommand);
            }

            add (productsCommand);
            menu.addSeparator();
            add (aboutCommand);
            break;

        default:
            break;
    }

    return menu;
}

// Left empty because the items are command items: JUCE sends the choice to the command manager,
// which ends in perform().
void GenericAppComponent::menuItemSelected (int, int) {}

//==============================================================================
void GenericAppComponent::showAboutBox()
{
    // One box at a time: a second request while it is open changes nothing.
    if (aboutBox != nullptr)
        return;

    // Modal from its construction; a click outside closes and deletes it.
    auto* box = new KvInputCloseComponent ("aboutBox");
    box->setComponentID ("aboutBox");
    aboutBox = box;
    addAndMakeVisible (box);
    // The four parts are left, top, right and bottom. The box is centred in the space left of the
    // effect panel and above the preset bar: with the panel at 1000 and the bar at 700, left is
    // 500 - 200 = 300 and top is 350 - 98 = 252, for a box of 400 by 197.
    kvSetRelativeBounds (*box, "((effectControlComponent.left) / 2) - 200, ((presetControlComponent.top) / 2) - 98, left + 400, top + 197");

    auto* rounded = new KvRoundedComponent ("aboutBoxRounded", false, false, false, false, 4.5f);
    box->addAndMakeVisible (rounded);
    kvSetRelativeBounds (*rounded, "0, 0, left + parent.width, top + parent.height");

    auto* icon = new KvImageComponent();
    int size = 0;

    // If the resource is not found, the icon component is still added and simply stays without a
    // picture.
    if (const auto* data = getNamedResource ("icon_png", size))
        icon->setImage (juce::ImageCache::getFromMemory (data, size), juce::RectanglePlacement::stretchToFit);

    rounded->addAndMakeVisible (icon);
    kvSetRelativeBounds (*icon, "34, 33, left + 130, top + 130");

    // Adds one line of text directly to the box, after the rounded background and so in front of
    // it. The background starts at 0, 0 in the box, so icon and labels share one origin: the icon
    // ends at 34 + 130 = 164 and the text begins at 174, which leaves a gap of 10.
    auto label = [box] (const char* name, const juce::String& text, const char* bounds)
    {
        auto* l = new KvLabel (name, text);
        l->setFont (juce::Font (15.0f));
        l->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        l->setJustificationType (juce::Justification::centredLeft);
        // Clicks pass through the text to whatever lies behind it.
        l->setInterceptsMouseClicks (false, false);
        box->addAndMakeVisible (l);
        kvSetRelativeBounds (*l, bounds);
    };

    // The platform after the name, as the other platforms' builds say theirs.
    label ("AboutBoxNameLabel", getApplicationTitle() + " Linux", "174, 53, left + 190, top + 20");
    label ("AboutBoxVersionLabel", juce::String ("Version : ") + applicationVersion, "174, 89, left + 190, top + 20");
}
