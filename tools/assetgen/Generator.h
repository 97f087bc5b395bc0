// Runs the whole generation: reads the manifest, draws and encodes every entry, packs the sheets
// and writes everything under <out>/res/<folder>/.
#pragma once

#include <string>

namespace assetgen {

struct GeneratorOptions {
    std::string manifestDir;  // content/art
    std::string outDir;       // the folder that receives res/
    std::string fontDir;      // holds DejaVuSans.ttf and DejaVuSans-Bold.ttf
    bool speech = true;       // use espeak-ng when it is installed
    int jobs = 0;             // sound-encoding threads; 0: one per core
};

class Generator {
public:
    explicit Generator(GeneratorOptions options) : options_(std::move(options)) {}
    // Throws ManifestError or std::runtime_error on failure.
    void run();
    // One line per written file ("gameui/gameui0.png"), sorted; valid after run().
    const std::string& listing() const { return listing_; }

private:
    GeneratorOptions options_;
    std::string listing_;
};

}  // namespace assetgen
