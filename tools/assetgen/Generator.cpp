// The generation run.
#include "Generator.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "ArtManifest.h"
#include "FontSet.h"
#include "ImageWriter.h"
#include "Mp3Writer.h"
#include "Painter.h"
#include "SeededRandom.h"
#include "SheetPacker.h"
#include "SoundSynth.h"
#include "Speech.h"

namespace assetgen {

namespace fs = std::filesystem;

namespace {
const std::set<std::string> kCommonKeys = {"name", "folder", "sheet", "style", "size", "comment"};

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error(path.string() + ": cannot write");
}

// A theme: another look for the same pictures. "styles" gives, for each picture style, values
// that replace the ones its entries already have (a key an entry lacks stays unset); "entries"
// gives, by entry name, values that replace or add to that entry's own.
struct Theme {
    std::string name;
    nlohmann::json styles = nlohmann::json::object();
    nlohmann::json entries = nlohmann::json::object();

    nlohmann::json apply(const ArtEntry& entry) const {
        nlohmann::json params = entry.params;
        if (auto style = styles.find(entry.style); style != styles.end())
            for (auto it = style->begin(); it != style->end(); ++it)
                if (params.contains(it.key())) params[it.key()] = it.value();
        if (auto own = entries.find(entry.name); own != entries.end())
            for (auto it = own->begin(); it != own->end(); ++it) params[it.key()] = it.value();
        return params;
    }
};

// The themes of `folder` (*.json, in name order): {"format": 1, "theme": NAME, "comment": ...,
// "styles": {...}, "entries": {...}}. No folder, no themes.
std::vector<Theme> loadThemes(const fs::path& folder) {
    std::vector<Theme> themes;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return themes;
    std::vector<fs::path> paths;
    for (const auto& item : fs::directory_iterator(folder, ec))
        if (item.is_regular_file() && item.path().extension() == ".json") paths.push_back(item.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        std::ifstream in(path);
        nlohmann::json doc;
        try {
            doc = nlohmann::json::parse(in);
        } catch (const nlohmann::json::parse_error& e) {
            throw ManifestError(path.string() + ": not valid JSON: " + e.what());
        }
        if (!doc.is_object() || doc.value("format", 0) != 1) throw ManifestError(path.string() + ": a theme needs \"format\": 1");
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "format" && it.key() != "theme" && it.key() != "comment" && it.key() != "styles" && it.key() != "entries")
                throw ManifestError(path.string() + ": unknown top-level key \"" + it.key() + "\"");
        Theme theme;
        theme.name = doc.value("theme", "");
        const bool plainName = !theme.name.empty() &&
            std::all_of(theme.name.begin(), theme.name.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
        if (!plainName) throw ManifestError(path.string() + ": \"theme\" must be a name of small letters");
        theme.styles = doc.value("styles", nlohmann::json::object());
        theme.entries = doc.value("entries", nlohmann::json::object());
        if (!theme.styles.is_object() || !theme.entries.is_object())
            throw ManifestError(path.string() + ": \"styles\" and \"entries\" must be objects");
        for (const nlohmann::json* part : {&theme.styles, &theme.entries})
            for (auto it = part->begin(); it != part->end(); ++it)
                if (!it.value().is_object()) throw ManifestError(path.string() + ": \"" + it.key() + "\" must be an object");
        themes.push_back(std::move(theme));
    }
    return themes;
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

void Generator::run() {
    ArtManifest manifest = ArtManifest::loadFolder(options_.manifestDir);
    const fs::path res = fs::path(options_.outDir) / "res";
    for (const auto& folder : resourceFolders()) fs::create_directories(res / folder);
    std::vector<std::string> written;
    std::mutex writtenMutex;
    auto note = [&](const std::string& folder, const std::string& name) {
        std::lock_guard<std::mutex> lock(writtenMutex);
        written.push_back(folder + "/" + name);
    };

    FontSet fonts(options_.fontDir);
    Painter painter(fonts);
    std::map<std::string, std::unique_ptr<SheetPacker>> sheets;
    for (const auto& s : manifest.sheets()) sheets[s.name] = std::make_unique<SheetPacker>(s.name, s.width, s.padding);

    // Sounds take most of the time and are independent of each other and of the pictures: they are
    // made on worker threads (the long music first) while this thread draws the pictures.
    std::vector<const ArtEntry*> sounds;
    for (const auto& entry : manifest.entries()) {
        if (entry.kind == OutputKind::Sound) sounds.push_back(&entry);
    }
    std::stable_partition(sounds.begin(), sounds.end(), [](const ArtEntry* e) { return e->style == "music"; });
    Speech speech(options_.speech);
    SoundSynth synth(speech);
    std::atomic<std::size_t> next{0};
    std::string firstError;
    std::mutex errorMutex;
    auto worker = [&] {
        for (;;) {
            std::size_t i = next++;
            if (i >= sounds.size()) return;
            const ArtEntry& entry = *sounds[i];
            try {
                Params p(entry.params, entry.where());
                std::uint64_t seed = p.has("seed") ? static_cast<std::uint64_t>(p.integer("seed", 0))
                                                   : SeededRandom::hashName(entry.name);
                SeededRandom rng(seed);
                int kbps = p.integer("bitrate", entry.style == "music" ? 80 : 96);
                static const std::set<int> rates = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192};
                if (!rates.count(kbps)) p.fail("\"bitrate\" must be one of 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192");
                auto samples = synth.render(entry.style, p, rng);
                p.checkAllRead(kCommonKeys);
                writeFile(res / entry.folder / entry.name, Mp3Writer::encode(samples, SoundSynth::kRate, kbps));
                note(entry.folder, entry.name);
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(errorMutex);
                if (firstError.empty()) firstError = e.what();
                next = sounds.size();
            }
        }
    };
    unsigned jobs = options_.jobs > 0 ? static_cast<unsigned>(options_.jobs) : std::thread::hardware_concurrency();
    jobs = std::clamp(jobs, 1u, 16u);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < jobs; ++t) threads.emplace_back(worker);
    // Should a picture fail, the workers stop after their current sound before the error leaves.
    struct Joiner {
        std::vector<std::thread>& threads;
        std::atomic<std::size_t>& next;
        std::size_t end;
        ~Joiner() {
            if (!threads.empty()) next = end;
            for (auto& t : threads) t.join();
        }
    } joiner{threads, next, sounds.size()};

    for (const auto& entry : manifest.entries()) {
        if (entry.kind == OutputKind::Sound) continue;
        Params p(entry.params, entry.where());
        if (entry.kind == OutputKind::File) {
            std::string source = p.requiredText("source");
            if (source.find('/') != std::string::npos) p.fail("\"source\" must be a file name in the font folder");
            p.checkAllRead(kCommonKeys);
            fs::path from = fs::path(options_.fontDir) / source;
            std::ifstream in(from, std::ios::binary);
            if (!in) p.fail("cannot read " + from.string());
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            writeFile(res / entry.folder / entry.name, bytes);
            note(entry.folder, entry.name);
            continue;
        }
        int quality = endsWith(entry.name, ".jpg") ? p.integer("quality", 88) : 0;
        if (endsWith(entry.name, ".jpg") && (quality < 10 || quality > 100)) p.fail("\"quality\" must be 10 to 100");
        CairoSurface surface = painter.paint(entry, p);
        p.checkAllRead(kCommonKeys);
        if (!entry.sheet.empty()) {
            sheets.at(entry.sheet)->add(entry.name, std::move(surface));
            continue;
        }
        std::string bytes = quality ? ImageWriter::jpeg(surface, quality) : ImageWriter::png(surface);
        writeFile(res / entry.folder / entry.name, bytes);
        note(entry.folder, entry.name);
    }
    for (const auto& s : manifest.sheets()) {
        auto& packer = *sheets.at(s.name);
        packer.pack();
        writeFile(res / s.folder / (s.name + ".png"), packer.png());
        writeFile(res / s.folder / (s.name + ".plist"), packer.plist());
        note(s.folder, s.name + ".png");
        note(s.folder, s.name + ".plist");
    }

    for (auto& t : threads) t.join();
    threads.clear();
    if (!firstError.empty()) throw ManifestError(firstError);

    // The other looks: each theme paints again every picture its overrides change, and every sheet
    // holding one, into res/themes/<theme>/<folder>/ (the game searches there first).
    for (const Theme& theme : loadThemes(fs::path(options_.manifestDir) / "themes")) {
        const fs::path themeRes = res / "themes" / theme.name;
        std::map<std::string, std::unique_ptr<SheetPacker>> themeSheets;
        std::set<std::string> changedSheets;
        for (const auto& s : manifest.sheets()) themeSheets[s.name] = std::make_unique<SheetPacker>(s.name, s.width, s.padding);
        for (const auto& entry : manifest.entries()) {
            if (entry.kind != OutputKind::Picture) continue;
            ArtEntry themed = entry;
            themed.params = theme.apply(entry);
            const bool changed = themed.params != entry.params;
            if (!changed && entry.sheet.empty()) continue;
            Params p(themed.params, entry.where() + " in theme " + theme.name);
            CairoSurface surface = painter.paint(themed, p);
            p.checkAllRead(kCommonKeys);
            if (!entry.sheet.empty()) {
                if (changed) changedSheets.insert(entry.sheet);
                themeSheets.at(entry.sheet)->add(entry.name, std::move(surface));
                continue;
            }
            const int quality = endsWith(entry.name, ".jpg") ? p.integer("quality", 88) : 0;
            fs::create_directories(themeRes / entry.folder);
            writeFile(themeRes / entry.folder / entry.name, quality ? ImageWriter::jpeg(surface, quality) : ImageWriter::png(surface));
            note("themes/" + theme.name + "/" + entry.folder, entry.name);
        }
        for (const auto& s : manifest.sheets()) {
            if (!changedSheets.count(s.name)) continue;
            auto& packer = *themeSheets.at(s.name);
            packer.pack();
            fs::create_directories(themeRes / s.folder);
            writeFile(themeRes / s.folder / (s.name + ".png"), packer.png());
            writeFile(themeRes / s.folder / (s.name + ".plist"), packer.plist());
            note("themes/" + theme.name + "/" + s.folder, s.name + ".png");
            note("themes/" + theme.name + "/" + s.folder, s.name + ".plist");
        }
    }

    std::sort(written.begin(), written.end());
    listing_.clear();
    for (const auto& w : written) listing_ += w + "\n";
    writeFile(res / "assetgen.list", listing_);
}

}  // namespace assetgen
