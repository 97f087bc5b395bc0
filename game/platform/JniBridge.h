// The bridge into the platform's Java side: each request is a static method of
// "com/Tamberlox/tools/utils", looked up by name and signature and called at once. A failed
// lookup skips the call and leaves no Java exception pending.
#pragma once

#include <jni.h>

#include <string>

#include "game/platform/PlatformBridge.h"

class JniBridge : public PlatformBridge {
public:
    // `vm` null means the process's VM (setJavaVM). The class name is in JNI form.
    explicit JniBridge(JavaVM* vm = nullptr, std::string className = "com/Tamberlox/tools/utils");

    // The process's Java VM: set by JNI_OnLoad, or by a host that made the VM itself.
    static void setJavaVM(JavaVM* vm);
    static JavaVM* javaVM();

    void playAd(bool show) override;
    void prepareFullAd() override;
    void showFullAd() override;
    void showLeaderboards() override;
    // The platform's Java side shows the leaderboards.
    bool hasLeaderboards() override { return true; }
    bool hasKeyboard() override { return false; }
    void reportScore(const std::string& leaderboardId, int score) override;
    void openURL(const std::string& url) override;
    int isZh() override;
    std::string getDeviceID() override;
    void incrementAchievement(const std::string& id, int steps) override;
    void unlockAchievement(const std::string& id) override;
    void showAchievements() override;
    void share(const std::string& text) override;

private:
    struct Method {
        JNIEnv* env = nullptr;
        jclass cls = nullptr;
        jmethodID id = nullptr;
    };
    // The method, or one with a null id when the VM, the class or the method is missing.
    Method find(const char* name, const char* signature) const;
    void done(Method& m) const;  // drops the class reference and any exception the call left
    void callVoid(const char* name, const char* signature);
    void callVoidString(const char* name, const std::string& text);
    void callVoidStringInt(const char* name, const std::string& text, int value);

    JavaVM* vm_;
    std::string className_;
};
