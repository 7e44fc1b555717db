// Writes the factory program bank: twelve programs a keyboard player reaches for first, each a full set of the
// 35 parameter values, in the program bank file's own layout (the framework's XML writer with its default format).

#include <juce_core/juce_core.h>

#include "PluginParameters.h"

#include <iostream>
#include <map>

namespace
{
struct FactoryProgram
{
    const char* name;
    std::map<juce::String, float> ownValues; // values that differ from the table defaults, in the parameter's units
};

// Amplifier type 0 is off; 1 to 5 pick the five embedded cabinets in their list order.
const FactoryProgram programs[] = {
    { "Clean Tines", { { "sld_ReverbLevel", 0.25f } } },
    { "Tremolo Glow", { { "btn_TremoloToggle", 1 }, { "btn_TremoloType", 1 }, { "sld_TremoloRate", 0.35f },
                        { "sld_TremoloDepth", 0.7f }, { "cmb_AmpType", 1 }, { "sld_AmpDrive", 0.1f },
                        { "sld_Volume", 1.0f } } },
    { "Phase Drift", { { "btn_PhaserToggle", 1 }, { "cmb_PhaserType", 2 }, { "sld_PhaserRate", 0.25f },
                       { "sld_PhaserDepth", 0.6f }, { "cmb_AmpType", 1 }, { "sld_ReverbLevel", 0.2f },
                       { "sld_Volume", 0.8f } } },
    { "Grit Stage", { { "cmb_AmpType", 3 }, { "sld_AmpDrive", 0.7f }, { "sld_EQ_Mid", 0.6f }, { "sld_Limiter", 0.3f },
                      { "sld_Volume", 0.28f }, { "sld_ReverbLevel", 0.15f } } },
    { "Chorus Haze", { { "cmb_AmpType", 2 }, { "sld_AmpChorus", 0.6f }, { "sld_AmpDrive", 0.15f },
                       { "sld_ReverbLevel", 0.35f } } },
    { "Echo Lines", { { "sld_DelayLevel", 0.45f }, { "sld_DelayTime", 0.45f }, { "sld_DelayFeedback", 0.5f },
                      { "sld_DelaySpread", 1.0f }, { "sld_ReverbLevel", 0.2f } } },
    { "Grand Hall", { { "sld_ReverbLevel", 0.6f }, { "sld_ReverbDecay", 0.85f }, { "sld_ReverbSize", 1.0f },
                      { "sld_ReverbDamp", 0.35f }, { "sld_Volume", 0.65f } } },
    { "Low Bloom", { { "cmb_PianoType", 1 }, { "sld_EQ_Bass", 0.8f }, { "sld_EQ_Treble", 0.35f },
                     { "cmb_AmpType", 5 }, { "sld_AmpDrive", 0.2f }, { "sld_BodyLevel", 0.65f } } },
    { "Bright Bell", { { "cmb_PianoType", 1 }, { "sld_EQ_Treble", 0.75f }, { "sld_EQ_MidFreq", 0.7f },
                       { "sld_AttackLevel", 0.7f }, { "sld_ReverbLevel", 0.3f }, { "sld_Volume", 0.58f } } },
    { "Velvet Ballad", { { "cmb_PianoType", 2 }, { "sld_EQ_Treble", 0.4f }, { "sld_BodyLevel", 0.65f },
                         { "sld_ReleaseLevel", 0.4f }, { "sld_ReverbLevel", 0.4f }, { "sld_ReverbDecay", 0.6f },
                         { "sld_Volume", 0.6f } } },
    { "Glass Shimmer", { { "cmb_PianoType", 1 }, { "btn_PhaserToggle", 1 }, { "cmb_PhaserType", 4 },
                         { "cmb_AmpType", 4 }, { "sld_AmpChorus", 0.4f }, { "sld_DelayLevel", 0.25f },
                         { "sld_ReverbLevel", 0.45f }, { "sld_Volume", 0.32f } } },
    { "Smoky Lounge", { { "btn_TremoloToggle", 1 }, { "btn_TremoloType", 0 }, { "sld_TremoloRate", 0.25f },
                        { "sld_TremoloDepth", 0.4f }, { "cmb_AmpType", 2 }, { "sld_AmpDrive", 0.35f },
                        { "sld_ReverbLevel", 0.2f } } },
};

// The first ten programs keep the limiter last, as the bank has always listed it; the last two use table order.
constexpr int programsInTableOrder = 10;

// Appends one Parameter element for a table row. The value comes from the program's own map when
// its ID is there, and otherwise from the row default row.Value. For example, "Clean Tines" gives
// sld_ReverbLevel 0.25 and the table default for every other row.
void addParameter (juce::XmlElement& program, const PluginProject::ParamStruct& row, const FactoryProgram& source)
{
    const auto found = source.ownValues.find (row.ID);
    const float own = found != source.ownValues.end() ? found->second : row.Value;

    auto* element = program.createNewChildElement ("Parameter");
    element->setAttribute ("ID", row.ID);
    element->setAttribute ("Name", row.Name);
    // Values pass through PluginProject::toNormalised, so the file holds normalised values rather
    // than the parameter units that ownValues and row.Value use.
    element->setAttribute ("Value", (double) PluginProject::toNormalised (row, own));
}
} // namespace

// Takes exactly one argument, the output path. Exit code 2 means wrong usage, 1 means an unknown
// parameter ID or a failed write, and 0 means success.
int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: make-factory-bank OUTPUT.xml\n";
        return 2;
    }

    // Checks every key before anything is built. addParameter looks values up by the table's row
    // IDs, so a misspelt key would otherwise be silently ignored and that parameter would keep its
    // default.
    for (const auto& program : programs)
        for (const auto& [id, value] : program.ownValues)
            if (PluginProject::getParameterIndexFromID (id) < 0)
            {
                std::cerr << "unknown parameter " << id << "\n";
                return 1;
            }

    juce::XmlElement root ("Corvala");
    int id = 0;
    for (const auto& source : programs)
    {
        auto* program = root.createNewChildElement ("Program");
        // The counter serves as both the Program ID and the position, starting at 0; after the
        // loop it equals the number of programs written.
        program->setAttribute ("ID", id);
        program->setAttribute ("Name", source.name);
        program->setAttribute ("Description", juce::String());
        program->setAttribute ("Favorite", "0");
        // These attributes are the same for every factory program: an empty description, not a
        // favourite, and a ProgramChange of -1.
        program->setAttribute ("ProgramChange", "-1");

        // True for IDs 0 to 9 and false for the last two programs, "Glass Shimmer" (10) and "Smoky
        // Lounge" (11).
        const bool limiterLast = id < programsInTableOrder;
        // For limiter-last programs, sld_Limiter is skipped during the table walk and appended
        // afterwards, so each parameter still appears exactly once.
        for (const auto& row : PluginProject::Parameters)
            if (! (limiterLast && row.ID == "sld_Limiter"))
                addParameter (*program, row, source);

        // The index is not checked here. The validation above already required sld_Limiter to be
        // known, because "Grit Stage" sets it.
        if (limiterLast)
            addParameter (*program, PluginProject::Parameters[PluginProject::getParameterIndexFromID ("sld_Limiter")],
                          source);
        ++id;
    }

    // A relative argument resolves against the current working directory.
    const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! root.writeTo (output, juce::XmlElement::TextFormat()))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    // Here id equals the count of programs written, which is twelve.
    std::cout << output.getFullPathName() << ": " << id << " programs\n";
    return 0;
}
