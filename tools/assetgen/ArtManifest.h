// The art manifest: every picture, sprite-sheet frame, digit atlas, sound and copied file that the
// generator writes, read from content/art/*.json (format 1, described in content/README.md).
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace assetgen {

// The eight resource folders under res/, in the order the game searches them.
inline const std::vector<std::string>& resourceFolders() {
    static const std::vector<std::string> folders = {"common",   "effect", "effect3", "elements",
                                                     "gameui",   "loading", "sound",  "sounds"};
    return folders;
}

enum class OutputKind { Picture, Sound, File };

struct SheetDecl {
    std::string name;    // "gameui0": writes gameui0.png and gameui0.plist
    std::string folder;  // one of resourceFolders()
    int width = 1024;    // sheet width in pixels; the height follows from the packing
    int padding = 2;     // transparent pixels between frames
    std::string file;    // manifest file that declared it
};

struct ArtEntry {
    std::string name;    // output file name or frame name, e.g. "zuma_huang.png"
    std::string folder;  // set for a standalone file
    std::string sheet;   // set for a frame of a sprite sheet
    std::string style;
    OutputKind kind = OutputKind::Picture;
    int width = 0, height = 0;  // pictures only (digit atlases compute theirs)
    nlohmann::json params;      // the whole entry object
    std::string file;           // manifest file it came from
    std::string where() const { return file + ": entry \"" + name + "\""; }
};

class ArtManifest {
public:
    // Reads every *.json of `folder` in name order; throws ManifestError on any fault.
    static ArtManifest loadFolder(const std::string& folder);
    // Adds one manifest document (exposed for tests of the format).
    void addDocument(const nlohmann::json& doc, const std::string& file);
    // Checks cross-entry rules: unique names across all folders, known sheets.
    void validate() const;

    const std::vector<SheetDecl>& sheets() const { return sheets_; }
    const std::vector<ArtEntry>& entries() const { return entries_; }
    const std::vector<std::string>& files() const { return files_; }

    static bool isPictureStyle(const std::string& style);
    static bool isSoundStyle(const std::string& style);

private:
    std::vector<SheetDecl> sheets_;
    std::vector<ArtEntry> entries_;
    std::vector<std::string> files_;
};

}  // namespace assetgen
