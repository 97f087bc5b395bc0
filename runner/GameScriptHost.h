// The script runner's view of the real game: board cells, the state line, screenshots, quitting.
#pragma once

#include <functional>

#include "runner/GameProbe.h"
#include "runner/Script.h"

namespace gf::desktop {

class GameScriptHost : public ScriptHost {
public:
    using ScreenshotFn = std::function<bool(const std::string& file, std::string& error)>;
    GameScriptHost(Engine& engine, TappedAudio* audio, TappedPlatform* platform, ScreenshotFn screenshot)
        : engine_(engine), audio_(audio), platform_(platform), screenshot_(std::move(screenshot)) {}

    Engine& engine() override { return engine_; }
    bool cellCenter(int row, int col, Vec2& out, std::string& error) override;
    bool cellRect(int row, int col, Rect& out, std::string& error) override;
    std::string stateLine() override { return gf::desktop::stateLine(engine_, audio_, platform_); }
    bool screenshot(const std::string& file, std::string& error) override;
    void quit() override;
    void afterFrame() override {
        if (onFrame) onFrame();
    }

    std::function<void()> onFrame;  // called after every frame the script steps

private:
    Engine& engine_;
    TappedAudio* audio_;
    TappedPlatform* platform_;
    ScreenshotFn screenshot_;
};

}  // namespace gf::desktop
