#pragma once

/** The owner of a share list: hears the chosen item and closes the list's call-out. */
class KvProShareDialogCallback
{
public:
    /** The item with this id was clicked. */
    virtual void menuItemChosen (int itemId) = 0;

    /** The list asks to be closed without a choice (Escape, its close picture). */
    virtual void closeShareCallOut() = 0;

protected:
    ~KvProShareDialogCallback() = default;
};
