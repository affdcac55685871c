/*
 * Runs one file chooser at a time without blocking, and hands the chosen file, or an empty one
 * after a cancel, to a callback. launch creates the chooser on the heap and the modal callback
 * deletes it, so every path out of the dialog has to end its modal state. In plain save mode the
 * Save button is rerouted to confirm, which completes the extension and asks before an existing
 * file is replaced; the other modes return the browser's own selection. A single pointer to the
 * open chooser serves the static functions and turns away a second launch.
 */
#include "platform/ui/KvFileChooserWindow.h"

#include "platform/KvUserFolders.h"

#include "widgets/base/KvFocusKeeper.h"
#include "widgets/base/KvModalWindow.h"
#include "widgets/lookandfeel/KvDialogLookAndFeel.h"

namespace
{
    int browserFlags (KvFileChooserWindow::Mode mode)
    {
        // A folder is a valid answer here, so directories can be selected as well as files.
        if (mode == KvFileChooserWindow::Mode::saveFolder)
            return juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                 | juce::FileBrowserComponent::canSelectDirectories;

        return juce::FileBrowserComponent::canSelectFiles
             | (mode == KvFileChooserWindow::Mode::save ? juce::FileBrowserComponent::saveMode
                                                        : juce::FileBrowserComponent::openMode);
    }

    // Finds a button by its visible text, depth first. Callers pass the browser's action verb, so
    // the lookup relies on the box labelling its button with that verb.
    juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
                return button;

            if (auto* found = findButton (*child, text))
                return found;
        }

        return nullptr;
    }

    struct OpenChooser
    {
        // The box's own question is off: it would ask about the name typed, not the file written.
        OpenChooser (const juce::String& title, KvFileChooserWindow::Mode mode, const juce::File& initial,
                     const juce::String& pattern)
            : title (title), pattern (pattern), filter (pattern.isEmpty() ? "*" : pattern, "*", title),
              browser (browserFlags (mode), initial, &filter, nullptr),
              box (title, {}, browser, false, KvDialogLookAndFeel::ground, nullptr)
        {
            box.setLookAndFeel (&look.get());

            // Replacing onClick takes away the box's own accept action, so in this mode only
            // confirm can accept a file. It needs the finished box, whose button it looks up.
            if (mode == KvFileChooserWindow::Mode::save)
                if (auto* save = findButton (box, browser.getActionVerb()))
                    save->onClick = [this] { confirm(); };
        }

        ~OpenChooser()
        {
            box.setLookAndFeel (nullptr);
        }

        /** The field would keep Escape and Return to itself: Escape cancels, and a path
            typed in full is opened (or saved to) at once rather than only selected. */
        void answerKeys (juce::TextEditor& field)
        {
            field.onEscapeKey = [this] { box.exitModalState (0); };

            // The browser's own Return handler is kept and still runs first.
            auto browse = field.onReturnKey;
            field.onReturnKey = [this, &field, browse]
            {
                // Read before browse runs, because the browser replaces a typed path with the bare
                // file name.
                const bool path = field.getText().containsChar (juce::File::getSeparatorChar());

                if (browse != nullptr)
                    browse();

                // A folder typed in full is shown; a file typed in full is the answer.
                if (path && field.getText().isNotEmpty() && ! browser.getSelectedFile (0).isDirectory())
                    if (auto* ok = findButton (box, browser.getActionVerb()))
                        ok->triggerClick();
            };
        }

        void confirm()
        {
            // The question and the result both use the completed name: with "*.jpg", typing "trip"
            // checks for "trip.jpg".
            const auto target = KvFileChooserWindow::fileToWrite (browser.getSelectedFile (0), pattern);

            // With no usable name, or with a folder, the chooser simply stays open.
            if (target == juce::File() || target.getFileName().isEmpty() || target.isDirectory())
                return;

            // The file is stored before the modal state ends, since the callback in launch reads
            // it.
            auto close = [this, target] { written = target; box.exitModalState (1); };

            if (! target.exists())
            {
                close();
                return;
            }

            // The box is a member of this object, so once it is gone this is gone too; the answer
            // must test the pointer before touching any member.
            juce::Component::SafePointer<juce::Component> alive (&box);
            question = KvFileChooserWindow::askToReplace (title, target, [this, alive, close] (bool replace)
            {
                if (alive == nullptr)
                    return;

                // The question is closing, so the pointer is dropped whatever the answer was. A
                // refusal leaves the chooser open for another name.
                question = nullptr;

                if (replace)
                    close();
            });
        }

        juce::String title, pattern;
        // Declared before the browser and the box, so it is destroyed after them. In the same way
        // the filter outlives the browser, and the browser outlives the box that refers to it.
        juce::SharedResourcePointer<KvDialogLookAndFeel> look;
        juce::WildcardFileFilter filter;
        juce::FileBrowserComponent browser;
        juce::FileChooserDialogBox box;
        juce::File written;
        juce::AlertWindow* question = nullptr;
    };

    // Null while no chooser is open; it does not own the chooser.
    OpenChooser* openChooser = nullptr;
}

juce::File KvFileChooserWindow::startingPoint (Mode mode, const juce::File& initial)
{
    // An existing folder is used as it stands in every mode.
    if (initial.isDirectory())
        return initial;

    // A proposed name keeps its name in the folder the chooser can really show.
    const auto named = mode != Mode::open && initial != juce::File();
    const auto folder = initial.getParentDirectory();

    // The file itself need not exist, only its folder.
    if (named && folder.isDirectory())
        return initial;

    // For a save to "/gone/pic.jpg" with no such folder, this gives "pic.jpg" in the documents
    // folder. Open mode drops the name and starts in the documents folder itself.
    const auto start = KvUserFolders::documents();
    return named ? start.getChildFile (initial.getFileName()) : start;
}

// Completes the name only when the pattern stands for exactly one extension. With "*.jpg", "trip"
// and "trip.png" both become "trip.jpg", while "trip.JPG" stays because the comparison ignores
// case. "*.jpg;*.png" leaves "jpg;*.png" after the first "*.", whose separator rules it out, so
// the choice is returned unchanged.
juce::File KvFileChooserWindow::fileToWrite (const juce::File& chosen, const juce::String& pattern)
{
    const auto single = pattern.trim();
    const auto extension = single.fromFirstOccurrenceOf ("*.", false, false);
    const bool oneExtension = single.startsWith ("*.") && extension.isNotEmpty()
                           && ! extension.containsAnyOf (";,*?. ");

    if (! oneExtension || chosen == juce::File() || chosen.hasFileExtension (extension))
        return chosen;

    return chosen.withFileExtension (extension);
}

juce::AlertWindow* KvFileChooserWindow::askToReplace (const juce::String& title, const juce::File& file,
                                                      std::function<void (bool)> answer)
{
    auto box = std::make_unique<juce::AlertWindow> (title,
                                                    "\"" + file.getFileName() + "\" already exists. Do you want to replace it?",
                                                    juce::MessageBoxIconType::NoIcon);
    KvDialogLookAndFeel::addAnswers (*box, "Replace");
    // Taken before the box is moved away, after which the local pointer is empty.
    auto* asked = box.get();

    KvDialogLookAndFeel::showModal (std::move (box), [answer] (int result)
    {
        // Only result 1 counts as consent; any other way of closing the question answers false.
        if (answer != nullptr)
            answer (result == 1);
    });

    // The caller gets no ownership and must forget the pointer once the answer arrives, as confirm
    // does.
    return asked;
}

juce::AlertWindow* KvFileChooserWindow::replaceQuestion()
{
    return openChooser != nullptr ? openChooser->question : nullptr;
}

// Looks at direct children only and takes the first text editor as the name field.
juce::TextEditor* KvFileChooserWindow::fileNameField (juce::Component& browser)
{
    for (auto* child : browser.getChildren())
        if (auto* field = dynamic_cast<juce::TextEditor*> (child))
            return field;

    return nullptr;
}

juce::FileChooserDialogBox* KvFileChooserWindow::current()
{
    return openChooser != nullptr ? &openChooser->box : nullptr;
}

void KvFileChooserWindow::launch (const juce::String& title, Mode mode, const juce::File& initial, const juce::String& pattern,
                                  std::function<void (const juce::File&)> chosen)
{
    // A second chooser would answer the first one's question.
    if (openChooser != nullptr)
    {
        // The open chooser comes to the front, and the new request's callback is never called.
        openChooser->box.toFront (true);
        return;
    }

    auto* opened = new OpenChooser (title, mode, startingPoint (mode, initial), pattern);
    openChooser = opened;

    opened->box.centreWithDefaultSize (nullptr);
    KvModalWindow::enter (opened->box, [opened, chosen] (int result)
    {
        // A confirmed save wins over the browser's selection, which may lack the extension. In the
        // other modes written stays empty. The file is copied out here because the chooser is
        // deleted before it is handed on.
        const auto file = result == 0 ? juce::File()
                        : opened->written != juce::File() ? opened->written : opened->browser.getSelectedFile (0);

        // Cleared before the callback runs, so that the callback can launch another chooser.
        if (openChooser == opened)
            openChooser = nullptr;

        delete opened;

        if (chosen != nullptr)
            chosen (file);
    }, false);

    // A name can be typed over at once: the field has the focus with its text selected.
    if (auto* field = fileNameField (opened->browser))
    {
        opened->answerKeys (*field);
        KvFocusKeeper::keep (*field, true);
    }
}
