#include "calibration/ui/MicrophonePositionDrawing.h"

#include "app/LanguageTables.h"
#include "app/ui/Language.h"
#include "resources/EmbeddedResources.h"
#include "tools/screenshots/RenderedBounds.h"

#include <gtest/gtest.h>

namespace
{
constexpr float captionFont = 15.0f; // the room-definition dialog's captions

juce::StringArray languages()
{
    juce::StringArray names;

    for (const auto& table : LanguageTables::all())
        names.addIfNotAlreadyThere (juce::String (table.setting).isEmpty() ? "English" : table.setting);

    return names;
}
} // namespace

// The pictures carry no words (they would stay English in every language): at most the marks A and B.
TEST (MicrophonePositionDrawing, ThePicturesCarryNoWords)
{
    for (const auto* name : {"micophonepositionsinglepoint_svg", "micophonepositionmultipoint_svg"})
    {
        size_t size = 0;
        const auto* data = EmbeddedResources::find (name, size);
        ASSERT_NE (data, nullptr) << name;
        const auto svg = juce::parseXML (juce::String::createStringFromData (data, static_cast<int> (size)));
        ASSERT_NE (svg, nullptr) << name;
        juce::StringArray texts;

        std::function<void (const juce::XmlElement&)> collect = [&] (const juce::XmlElement& e)
        {
            if (e.hasTagName ("text"))
                texts.add (e.getAllSubText().trim());

            for (const auto* child : e.getChildIterator())
                collect (*child);
        };

        collect (*svg);
        EXPECT_EQ (texts.joinIntoString (" "), "A B") << name;
    }
}

// In every language each caption is its table's translation, painted whole at the dialog's caption
// font in its box (more lines where the box holds them), inside the drawing, no box over another.
TEST (MicrophonePositionDrawing, EveryLanguagesCaptionsFitTheirBoxes)
{
    const auto names = languages();
    ASSERT_EQ (names.size(), 10);

    for (const auto& language : names)
    {
        ASSERT_TRUE (Utils::ApplyLanguage (language));

        for (const bool singlePoint : {true, false})
        {
            MicrophonePositionDrawing drawing (singlePoint, captionFont);
            drawing.setSize (596, 200); // as the dialog lays it out
            const auto texts = drawing.getPaintedTexts();
            ASSERT_EQ (texts.size(), 4u);

            const juce::StringArray expected{TRANS ("Listening position"), TRANS ("Upwards"), TRANS ("Ear Height"),
                                             TRANS ("Floor")};

            for (size_t i = 0; i < texts.size(); ++i)
            {
                const auto& t = texts[i];
                const auto what = language + ": \"" + t.text + "\" in " + t.area.toString();
                EXPECT_EQ (t.text, expected[(int)i]) << what;
                EXPECT_GE (t.font.getHeight(), captionFont) << what;
                const int lines = juce::jmax (1, (int)(t.area.getHeight() / t.font.getHeight()));
                EXPECT_TRUE (RenderedBounds::textFits (t.text, t.font, t.area, lines)) << what;
                EXPECT_TRUE (drawing.getLocalBounds().toFloat().contains (t.area)) << what;

                for (size_t j = i + 1; j < texts.size(); ++j)
                    EXPECT_FALSE (t.area.intersects (texts[j].area)) << what << " and " << texts[j].text;
            }
        }
    }

    Utils::ApplyLanguage ("");
}

// The boxes follow the picture: at twice the size they are twice as large, the font stays.
TEST (MicrophonePositionDrawing, TheBoxesFollowThePicture)
{
    MicrophonePositionDrawing drawing (true, captionFont);
    drawing.setSize (600, 200);
    const auto small = drawing.getPaintedTexts();
    drawing.setSize (1200, 400);
    const auto large = drawing.getPaintedTexts();
    ASSERT_EQ (small.size(), large.size());

    for (size_t i = 0; i < small.size(); ++i)
    {
        EXPECT_EQ (large[i].area, small[i].area * 2.0f) << small[i].text;
        EXPECT_EQ (large[i].font.getHeight(), captionFont);
    }

    drawing.setSize (0, 0);
    EXPECT_TRUE (drawing.getPaintedTexts().empty());
}
