// Reading and checking the art manifest.
#include "ArtManifest.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "Params.h"

namespace assetgen {

namespace fs = std::filesystem;

namespace {
const std::set<std::string> kPictureStyles = {
    "background", "tile",  "cell",   "bar",    "mask",   "button", "panel", "text",   "icon",
    "badge",      "particle", "coin", "hammer", "rocket", "stone", "arrow", "star",  "streak", "digits"};
const std::set<std::string> kSoundStyles = {"tone",  "pop",    "chord", "sequence", "sweep",
                                            "noise", "speech", "music", "mix"};

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isFolder(const std::string& f) {
    const auto& all = resourceFolders();
    return std::find(all.begin(), all.end(), f) != all.end();
}

void checkName(const std::string& name, const std::string& where) {
    if (name.empty()) throw ManifestError(where + ": \"name\" is empty");
    bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
    if (!plain || name[0] == '.')
        throw ManifestError(where + ": \"name\" must be a bare file name of letters, digits, '_', '-' and '.'");
}
}  // namespace

bool ArtManifest::isPictureStyle(const std::string& style) { return kPictureStyles.count(style) > 0; }
bool ArtManifest::isSoundStyle(const std::string& style) { return kSoundStyles.count(style) > 0; }

ArtManifest ArtManifest::loadFolder(const std::string& folder) {
    std::vector<fs::path> paths;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(folder, ec)) {
        if (item.is_regular_file() && item.path().extension() == ".json") paths.push_back(item.path());
    }
    if (ec) throw ManifestError(folder + ": cannot read the manifest folder (" + ec.message() + ")");
    if (paths.empty()) throw ManifestError(folder + ": no manifest files (*.json)");
    std::sort(paths.begin(), paths.end());
    ArtManifest manifest;
    for (const auto& path : paths) {
        std::ifstream in(path);
        if (!in) throw ManifestError(path.string() + ": cannot open");
        nlohmann::json doc;
        try {
            doc = nlohmann::json::parse(in);
        } catch (const nlohmann::json::parse_error& e) {
            throw ManifestError(path.string() + ": not valid JSON: " + e.what());
        }
        manifest.addDocument(doc, path.string());
    }
    manifest.validate();
    return manifest;
}

void ArtManifest::addDocument(const nlohmann::json& doc, const std::string& file) {
    if (!doc.is_object()) throw ManifestError(file + ": the top level must be an object");
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() != "format" && it.key() != "sheets" && it.key() != "entries" && it.key() != "comment")
            throw ManifestError(file + ": unknown top-level key \"" + it.key() + "\"");
    }
    if (!doc.contains("format") || !doc["format"].is_number_integer())
        throw ManifestError(file + ": \"format\" (an integer) is required");
    if (doc["format"].get<int>() != 1)
        throw ManifestError(file + ": unsupported format " + std::to_string(doc["format"].get<int>()) +
                            " (this generator reads format 1)");
    files_.push_back(file);

    if (doc.contains("sheets")) {
        if (!doc["sheets"].is_array()) throw ManifestError(file + ": \"sheets\" must be an array");
        for (const auto& s : doc["sheets"]) {
            if (!s.is_object()) throw ManifestError(file + ": every sheet must be an object");
            std::string where = file + ": sheet";
            Params p(s, where);
            SheetDecl decl;
            decl.name = p.requiredText("name");
            checkName(decl.name, where);
            decl.folder = p.text("folder", "gameui");
            if (!isFolder(decl.folder)) p.fail("unknown folder \"" + decl.folder + "\"");
            decl.width = p.integer("width", 1024);
            decl.padding = p.integer("padding", 2);
            if (decl.width < 16 || decl.width > 4096) p.fail("\"width\" must be 16 to 4096");
            if (decl.padding < 0 || decl.padding > 16) p.fail("\"padding\" must be 0 to 16");
            decl.file = file;
            p.checkAllRead({"comment"});
            sheets_.push_back(decl);
        }
    }

    if (!doc.contains("entries") || !doc["entries"].is_array())
        throw ManifestError(file + ": \"entries\" (an array) is required");
    for (const auto& e : doc["entries"]) {
        if (!e.is_object()) throw ManifestError(file + ": every entry must be an object");
        ArtEntry entry;
        entry.file = file;
        if (!e.contains("name") || !e["name"].is_string())
            throw ManifestError(file + ": an entry has no \"name\"");
        entry.name = e["name"].get<std::string>();
        std::string where = entry.where();
        checkName(entry.name, where);
        if (!e.contains("style") || !e["style"].is_string()) throw ManifestError(where + ": \"style\" is required");
        entry.style = e["style"].get<std::string>();
        bool hasFolder = e.contains("folder"), hasSheet = e.contains("sheet");
        if (hasFolder == hasSheet) throw ManifestError(where + ": give exactly one of \"folder\" and \"sheet\"");
        if (hasFolder) {
            if (!e["folder"].is_string() || !isFolder(e["folder"].get<std::string>()))
                throw ManifestError(where + ": \"folder\" must be one of the eight resource folders");
            entry.folder = e["folder"].get<std::string>();
        } else {
            if (!e["sheet"].is_string()) throw ManifestError(where + ": \"sheet\" must be a sheet name");
            entry.sheet = e["sheet"].get<std::string>();
        }

        if (entry.style == "file") {
            entry.kind = OutputKind::File;
            if (!hasFolder) throw ManifestError(where + ": a copied file needs a \"folder\"");
        } else if (isSoundStyle(entry.style)) {
            entry.kind = OutputKind::Sound;
            if (!hasFolder) throw ManifestError(where + ": a sound needs a \"folder\"");
            if (!endsWith(entry.name, ".mp3")) throw ManifestError(where + ": a sound's name must end in .mp3");
        } else if (isPictureStyle(entry.style)) {
            entry.kind = OutputKind::Picture;
            bool png = endsWith(entry.name, ".png"), jpg = endsWith(entry.name, ".jpg");
            if (!png && !jpg) throw ManifestError(where + ": a picture's name must end in .png or .jpg");
            if (jpg && hasSheet) throw ManifestError(where + ": a sheet frame must be a .png");
            if (entry.style == "digits") {
                if (hasSheet) throw ManifestError(where + ": a digit atlas is a file of its own, not a frame");
                if (e.contains("size")) throw ManifestError(where + ": a digit atlas takes \"cell\", not \"size\"");
            } else {
                const auto it = e.find("size");
                if (it == e.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number_integer() ||
                    !(*it)[1].is_number_integer())
                    throw ManifestError(where + ": \"size\" [width, height] in pixels is required");
                entry.width = (*it)[0].get<int>();
                entry.height = (*it)[1].get<int>();
                if (entry.width < 1 || entry.height < 1 || entry.width > 4096 || entry.height > 4096)
                    throw ManifestError(where + ": \"size\" must be 1 to 4096 pixels each way");
            }
        } else {
            throw ManifestError(where + ": unknown style \"" + entry.style + "\"");
        }
        if (entry.kind != OutputKind::Picture && e.contains("size"))
            throw ManifestError(where + ": \"size\" is only for pictures");
        entry.params = e;
        entries_.push_back(std::move(entry));
    }
}

void ArtManifest::validate() const {
    std::map<std::string, std::string> seen;  // name -> where
    auto claim = [&seen](const std::string& name, const std::string& where) {
        auto [it, inserted] = seen.emplace(name, where);
        if (!inserted) throw ManifestError(where + ": the name \"" + name + "\" is already used by " + it->second);
    };
    std::set<std::string> sheetNames;
    for (const auto& s : sheets_) {
        if (!sheetNames.insert(s.name).second) throw ManifestError(s.file + ": sheet \"" + s.name + "\" declared twice");
        claim(s.name + ".png", s.file + ": sheet \"" + s.name + "\"");
        claim(s.name + ".plist", s.file + ": sheet \"" + s.name + "\"");
    }
    for (const auto& e : entries_) {
        claim(e.name, e.where());
        if (!e.sheet.empty() && !sheetNames.count(e.sheet))
            throw ManifestError(e.where() + ": unknown sheet \"" + e.sheet + "\"");
    }
}

}  // namespace assetgen
