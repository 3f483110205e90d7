#include "ui/Retranslate.h"

#include "i18n/I18n.h"

namespace trova
{
namespace retranslateIds
{
const juce::Identifier& textSource() { static const juce::Identifier id ("trTextSrc"); return id; }
const juce::Identifier& textShown() { static const juce::Identifier id ("trTextOut"); return id; }
const juce::Identifier& tipSource() { static const juce::Identifier id ("trTipSrc"); return id; }
const juce::Identifier& tipShown() { static const juce::Identifier id ("trTipOut"); return id; }
const juce::Identifier& itemSources() { static const juce::Identifier id ("trItemsSrc"); return id; }
const juce::Identifier& noTranslate() { static const juce::Identifier id ("noTranslate"); return id; }
} // namespace retranslateIds

void setTranslatedTip (juce::Component& c, juce::SettableTooltipClient& client, const char* source)
{
    const auto shown = tr (source);
    client.setTooltip (shown);
    c.getProperties().set (retranslateIds::tipSource(), juce::String::fromUTF8 (source));
    c.getProperties().set (retranslateIds::tipShown(), shown);
}

void setTranslatedText (juce::Button& b, const char* source)
{
    const auto shown = tr (source);
    if (b.getButtonText() != shown)
        b.setButtonText (shown);
    b.getProperties().set (retranslateIds::textSource(), juce::String::fromUTF8 (source));
    b.getProperties().set (retranslateIds::textShown(), shown);
}

void setTranslatedText (juce::Label& l, const char* source)
{
    const auto shown = tr (source);
    l.setText (shown, juce::dontSendNotification);
    l.getProperties().set (retranslateIds::textSource(), juce::String::fromUTF8 (source));
    l.getProperties().set (retranslateIds::textShown(), shown);
}

namespace
{
namespace ids = retranslateIds;

// The German source behind what a component shows: the remembered one while it still shows the
// remembered translation, else whatever source the text itself leads back to.
juce::String sourceOf (juce::Component& c, const juce::Identifier& sourceId, const juce::Identifier& shownId,
                       const juce::String& current)
{
    const auto& props = c.getProperties();
    if (props.contains (sourceId) && props[shownId].toString() == current)
        return props[sourceId].toString();
    return germanSource (current);
}

void remember (juce::Component& c, const juce::Identifier& sourceId, const juce::Identifier& shownId,
               const juce::String& source, const juce::String& shown)
{
    auto& props = c.getProperties();
    props.set (sourceId, source);
    props.set (shownId, shown);
}

void translateTooltip (juce::Component& c)
{
    auto* client = dynamic_cast<juce::SettableTooltipClient*> (&c);
    if (client == nullptr)
        return;

    const auto tip = client->getTooltip();
    if (tip.isEmpty())
        return;

    const auto source = sourceOf (c, ids::tipSource(), ids::tipShown(), tip);
    const auto shown = tr (source);
    if (shown != tip)
        client->setTooltip (shown);
    remember (c, ids::tipSource(), ids::tipShown(), source, shown);
}

void translateLabel (juce::Label& label)
{
    if (label.isBeingEdited())
        return; // the user's typing wins

    const auto text = label.getText();
    const auto source = sourceOf (label, ids::textSource(), ids::textShown(), text);
    const auto shown = tr (source);
    if (shown != text)
        label.setText (shown, juce::dontSendNotification);
    remember (label, ids::textSource(), ids::textShown(), source, shown);
}

void translateButton (juce::Button& button)
{
    const auto text = button.getButtonText();
    if (text.isEmpty() && dynamic_cast<juce::HyperlinkButton*> (&button) != nullptr)
        return;

    const auto source = sourceOf (button, ids::textSource(), ids::textShown(), text);
    const auto shown = tr (source);
    if (shown != text)
    {
        button.setButtonText (shown);
        button.repaint();
    }
    remember (button, ids::textSource(), ids::textShown(), source, shown);
}

void translateComboBox (juce::ComboBox& box)
{
    const int n = box.getNumItems();
    const auto stored = box.getProperties()[ids::itemSources()];
    const auto* pairs = stored.getArray();
    const bool usable = pairs != nullptr && pairs->size() == 2 * n;

    // Read before any text changes: afterwards the shown text no longer matches its item, and
    // the box reports no selection.
    const int selected = box.getSelectedId();

    juce::Array<juce::var> next;
    bool changed = false;
    for (int i = 0; i < n; ++i)
    {
        const auto text = box.getItemText (i);
        const auto source = usable && (*pairs)[2 * i + 1].toString() == text ? (*pairs)[2 * i].toString()
                                                                             : germanSource (text);
        const auto shown = tr (source);
        if (shown != text)
        {
            changed = true;
            box.changeItemText (box.getItemId (i), shown);
        }
        next.add (source);
        next.add (shown);
    }
    box.getProperties().set (ids::itemSources(), next);

    // By id, not by text: several items may now read the same, and a search by text picks the first.
    if (changed && selected != 0)
        box.setSelectedId (selected, juce::dontSendNotification);

    const auto nothing = box.getTextWhenNothingSelected();
    if (nothing.isNotEmpty())
    {
        const auto shown = tr (germanSource (nothing));
        if (shown != nothing)
            box.setTextWhenNothingSelected (shown); // repaints
    }
}

void translateOne (juce::Component& c)
{
    translateTooltip (c);

    if (auto* label = dynamic_cast<juce::Label*> (&c))
        translateLabel (*label);
    else if (auto* button = dynamic_cast<juce::Button*> (&c))
        translateButton (*button);
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
        translateComboBox (*box);
}

void walk (juce::Component& c)
{
    if (c.getProperties().contains (ids::noTranslate()))
        return;

    translateOne (c);

    // A combo box's own label shows its selected item, which the box has just seen to. Walked, a
    // translation that is also a German key would be translated once more ("Halle" reads "Hall"
    // in English, and "Hall" is a key of its own: the box would show "Reverb" and lose its item).
    if (dynamic_cast<juce::ComboBox*> (&c) != nullptr)
        return;

    // By index: a component keeps its children while its texts change.
    for (int i = 0; i < c.getNumChildComponents(); ++i)
        if (auto* child = c.getChildComponent (i))
            walk (*child);
}

} // namespace

void retranslate (juce::Component& root)
{
    JUCE_ASSERT_MESSAGE_THREAD
    walk (root);
}

} // namespace trova
