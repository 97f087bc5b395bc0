// assetgen: writes every picture, sprite sheet, digit atlas and sound that glimmerFold loads.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "Generator.h"

namespace {
void usage(FILE* to) {
    std::fprintf(to,
                 "usage: assetgen --manifest DIR --out DIR --fonts DIR [--no-speech] [--jobs N]\n"
                 "  --manifest DIR  folder of the art manifest files (*.json)\n"
                 "  --out DIR       folder that receives res/<folder>/<files>\n"
                 "  --fonts DIR     folder holding DejaVuSans.ttf and DejaVuSans-Bold.ttf\n"
                 "  --no-speech     use the tone fallback instead of espeak-ng\n"
                 "  --jobs N        threads for the sounds (default: one per core)\n");
}
}  // namespace

int main(int argc, char** argv) {
    assetgen::GeneratorOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "assetgen: %s needs a value\n", arg.c_str());
                usage(stderr);
                std::exit(2);
            }
            into = argv[++i];
        };
        if (arg == "--manifest") value(options.manifestDir);
        else if (arg == "--out") value(options.outDir);
        else if (arg == "--fonts") value(options.fontDir);
        else if (arg == "--no-speech") options.speech = false;
        else if (arg == "--jobs") {
            std::string n;
            value(n);
            options.jobs = std::atoi(n.c_str());
            if (options.jobs < 1) {
                std::fprintf(stderr, "assetgen: --jobs needs a positive number\n");
                return 2;
            }
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "assetgen: unknown argument \"%s\"\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (options.manifestDir.empty() || options.outDir.empty() || options.fontDir.empty()) {
        std::fprintf(stderr, "assetgen: --manifest, --out and --fonts are required\n");
        usage(stderr);
        return 2;
    }
    try {
        assetgen::Generator generator(options);
        generator.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
