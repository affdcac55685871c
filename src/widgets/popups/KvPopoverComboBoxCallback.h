#pragma once

class KvPopoverComboBox;

/** Hears the answer of a pop-over menu. Both calls arrive on the message loop after the
    pop-up has closed, so the receiver may delete the combo box in them. */
class KvPopoverComboBoxCallback
{
public:
    /** The item with this index (0-based, in the order of adding) was clicked. */
    virtual void popoverItemChosen (KvPopoverComboBox* comboBox, int index) = 0;

    /** The pop-up was dismissed without a choice. */
    virtual void popoverDismissed (KvPopoverComboBox*) {}

protected:
    ~KvPopoverComboBoxCallback() = default;
};
