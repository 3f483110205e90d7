#pragma once

// Shared by the panel tests: a processor with three selected cells around a focused one, and a
// way to tell whether something published or notified.
#include "processor/ProcessorFixture.h"
#include "ui/UiFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace trova::test
{

/** Every item id of a combo box, submenus included, in menu order. */
inline std::vector<int> itemIds (juce::ComboBox& box)
{
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), true); it.next();)
        if (it.getItem().itemID != 0)
            ids.push_back (it.getItem().itemID);
    return ids;
}

/** The submenus of a combo box's root menu: their names and the item ids inside (recursively). */
struct SubMenu
{
    juce::String name;
    std::vector<int> ids;
    std::vector<SubMenu> subs;
};

inline std::vector<SubMenu> subMenus (const juce::PopupMenu& menu)
{
    std::vector<SubMenu> out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu == nullptr)
            continue;
        SubMenu s { item.text, {}, subMenus (*item.subMenu) };
        for (juce::PopupMenu::MenuItemIterator inner (*item.subMenu); inner.next();)
            if (inner.getItem().subMenu == nullptr && inner.getItem().itemID != 0)
                s.ids.push_back (inner.getItem().itemID);
        out.push_back (std::move (s));
    }
    return out;
}

/** Tells whether the processor published a snapshot or sent a change message since the last call. */
struct Activity
{
    explicit Activity (TrovalinProcessor& p) : processor (p), changes (p.broadcaster) { reset(); }

    void reset()
    {
        snapshot = pendingSnapshot (processor);
        seen = changes.take();
    }

    bool published() const { return pendingSnapshot (processor) != snapshot; }
    bool notified() { return changes.take() != seen; }

    TrovalinProcessor& processor;
    ChangeCounter changes;
    std::shared_ptr<const EngineKit> snapshot;
    int seen = 0;
};

} // namespace trova::test
