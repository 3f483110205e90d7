// A change of language or letter spacing, announced by the process-wide broadcaster.
#include "ui/editor/TrovalinEditor.h"

#include "i18n/I18n.h"
#include "ui/Retranslate.h"

#include <functional>

void TrovalinEditor::applyLanguage()
{
    trova::retranslate (*this);
    ostrel::refreshFonts (*this);
    browser.applyLanguage();
    refresh();
    repaint();
}

void TrovalinEditor::applySpacing()
{
    std::function<void (juce::Component&)> walk = [&walk] (juce::Component& c)
    {
        if (auto* label = dynamic_cast<juce::Label*> (&c))
            label->setFont (label->getFont().withExtraKerningFactor (ostrel::letterSpacing()));
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (*this);
    content.sendLookAndFeelChange();
    repaint();
}
