#pragma once

// Reading the editor's menus unshown: their items, a submenu by its title, an item by its text.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace trova::test
{
using MenuItem = juce::PopupMenu::Item;

/** The items of one level of `menu`, in order. */
inline std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());
    return items;
}

/** The texts of one level, separators as "---". */
inline juce::StringArray textsOf (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (const auto& item : itemsOf (menu))
        texts.add (item.isSeparator ? juce::String ("---") : item.text);
    return texts;
}

/** The item of one level whose text is `text`. */
inline std::optional<MenuItem> itemNamed (const juce::PopupMenu& menu, const juce::String& text)
{
    for (const auto& item : itemsOf (menu))
        if (item.text == text)
            return item;
    return std::nullopt;
}

/** The submenu of one level whose title is `title` (an empty menu, and a failure, when none). */
inline juce::PopupMenu submenuNamed (const juce::PopupMenu& menu, const juce::String& title)
{
    for (const auto& item : itemsOf (menu))
        if (item.subMenu != nullptr && item.text == title)
            return *item.subMenu;
    ADD_FAILURE() << "no submenu " << title;
    return {};
}

/** The id of the item `text` of one level (0 and a failure when there is none). */
inline int idOf (const juce::PopupMenu& menu, const juce::String& text)
{
    const auto item = itemNamed (menu, text);
    EXPECT_TRUE (item.has_value()) << "no item " << text;
    return item.has_value() ? item->itemID : 0;
}

} // namespace trova::test
