/*
 * Stacks the pages on the same bounds and shows the selected one by raising its alpha. Pages and
 * tab buttons are matched by position, so both lists grow together in addPage. A click travels
 * from the tab row to selectPage, which marks the tab, swaps the alphas, stores the choice in the
 * layer and tells the page's callback.
 */
#include "widgets/tabs/KvMainTabController.h"

#include "layers/Layer.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/tabs/KvMainTabComponent.h"
#include "widgets/tabs/KvTabSegmentController.h"

KvMainTabController::KvMainTabController() = default;

KvMainTabController::~KvMainTabController()
{
    // Pages belong to their layer: only let go of them.
    for (auto& page : pages)
        if (auto* p = page.getComponent())
            p->setPositioner (nullptr);
}

KvMainTabComponent* KvMainTabController::getPage (int index) const noexcept
{
    if (index < 0 || index >= (int) pages.size())
        return nullptr;

    return pages[(size_t) index].getComponent();
}

void KvMainTabController::removeAllPages()
{
    for (auto& page : pages)
        if (auto* p = page.getComponent())
            p->setPositioner (nullptr);

    removeAllChildren();
    pages.clear();

    if (tabSegmentController != nullptr)
        tabSegmentController->removeAllTabs();

    // No page has index -1, so selecting page 0 next is not taken for a repeat.
    selectedIndex = -1;
}

void KvMainTabController::addPage (KvMainTabComponent* page)
{
    if (page == nullptr)
        return;

    pages.emplace_back (page);
    addForeignChild (page);
    page->setName (page->getTitle());
    kvSetRelativeBounds (*page, "0, 0, parent.width, parent.height");
    // Invisible until selectPage raises it.
    page->setAlpha (0.0f);

    if (tabSegmentController != nullptr)
        if (auto* button = page->takeTabButton())
            tabSegmentController->addTabButton (button);
}

void KvMainTabController::layoutTabs()
{
    if (tabSegmentController != nullptr)
        tabSegmentController->layoutTabs();
}

void KvMainTabController::showPage (KvMainTabComponent* page)
{
    for (int i = 0; i < (int) pages.size(); ++i)
    {
        if (pages[(size_t) i].getComponent() == page)
        {
            if (i != selectedIndex)
                selectPage (i, true);
            return;
        }
    }
}

void KvMainTabController::selectPage (int index, bool fromUser)
{
    if (index == selectedIndex)
        return;

    auto* page = getPage (index);
    if (page == nullptr)
        return;

    // Notify is false: the tab row would otherwise call selectPage again while selectedIndex still
    // holds the old page, and the two would never stop.
    if (tabSegmentController != nullptr)
        tabSegmentController->selectTab (index, false, true);

    if (auto* previous = getPage (selectedIndex))
        previous->setAlpha (0.0f);

    page->setAlpha (1.0f);
    selectedIndex = index;

    // The first selection by layoutTabs comes with fromUser false and leaves the layer's stored
    // tab as it is.
    if (ownerLayer != nullptr && fromUser)
        ownerLayer->setInitialTab (index);

    if (page->callback != nullptr)
        page->callback->tabShown (page);
}
