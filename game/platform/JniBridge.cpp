// Static calls into the platform's Java class through JNI.
#include "game/platform/JniBridge.h"

#include <utility>

namespace {
JavaVM* g_vm = nullptr;
}

JniBridge::JniBridge(JavaVM* vm, std::string className) : vm_(vm), className_(std::move(className)) {}

void JniBridge::setJavaVM(JavaVM* vm) { g_vm = vm; }
JavaVM* JniBridge::javaVM() { return g_vm; }

JniBridge::Method JniBridge::find(const char* name, const char* signature) const {
    Method m;
    JavaVM* vm = vm_ ? vm_ : g_vm;
    if (!vm) return m;
    void* env = nullptr;
    jint got = vm->GetEnv(&env, JNI_VERSION_1_6);
    if (got == JNI_EDETACHED) {
        // The game's thread is normally attached already; attach it once if it is not.
        if (vm->AttachCurrentThread(&env, nullptr) != JNI_OK) return m;
    } else if (got != JNI_OK) {
        return m;
    }
    m.env = static_cast<JNIEnv*>(env);
    m.cls = m.env->FindClass(className_.c_str());
    if (!m.cls) {
        m.env->ExceptionClear();
        return m;
    }
    m.id = m.env->GetStaticMethodID(m.cls, name, signature);
    if (!m.id) m.env->ExceptionClear();
    return m;
}

void JniBridge::done(Method& m) const {
    if (!m.env) return;
    // A Java method that threw must not leave the exception pending for the next JNI call.
    if (m.env->ExceptionCheck()) m.env->ExceptionClear();
    if (m.cls) m.env->DeleteLocalRef(m.cls);
    m.cls = nullptr;
}

void JniBridge::callVoid(const char* name, const char* signature) {
    Method m = find(name, signature);
    if (m.id) m.env->CallStaticVoidMethod(m.cls, m.id);
    done(m);
}

void JniBridge::callVoidString(const char* name, const std::string& text) {
    Method m = find(name, "(Ljava/lang/String;)V");
    if (m.id) {
        jstring s = m.env->NewStringUTF(text.c_str());
        if (s) {
            m.env->CallStaticVoidMethod(m.cls, m.id, s);
            m.env->DeleteLocalRef(s);
        }
    }
    done(m);
}

void JniBridge::callVoidStringInt(const char* name, const std::string& text, int value) {
    Method m = find(name, "(Ljava/lang/String;I)V");
    if (m.id) {
        jstring s = m.env->NewStringUTF(text.c_str());
        if (s) {
            m.env->CallStaticVoidMethod(m.cls, m.id, s, static_cast<jint>(value));
            m.env->DeleteLocalRef(s);
        }
    }
    done(m);
}

void JniBridge::playAd(bool show) {
    Method m = find("playAd", "(Z)V");
    if (m.id) m.env->CallStaticVoidMethod(m.cls, m.id, static_cast<jboolean>(show ? JNI_TRUE : JNI_FALSE));
    done(m);
}

void JniBridge::prepareFullAd() { callVoid("prepareFullAd", "()V"); }
void JniBridge::showFullAd() { callVoid("showFullAd", "()V"); }
void JniBridge::showLeaderboards() { callVoid("showLeaderboards", "()V"); }
void JniBridge::reportScore(const std::string& id, int score) { callVoidStringInt("reportScore", id, score); }
void JniBridge::openURL(const std::string& url) { callVoidString("openURL", url); }
void JniBridge::incrementAchievement(const std::string& id, int steps) {
    callVoidStringInt("incrementAchievement", id, steps);
}
void JniBridge::unlockAchievement(const std::string& id) { callVoidString("unlockAchievement", id); }
void JniBridge::showAchievements() { callVoid("showAchievements", "()V"); }
void JniBridge::share(const std::string& text) { callVoidString("share", text); }

int JniBridge::isZh() {
    Method m = find("isZh", "()I");
    int result = 1;
    if (m.id) {
        jint r = m.env->CallStaticIntMethod(m.cls, m.id);
        if (!m.env->ExceptionCheck()) result = r;
    }
    done(m);
    return result;
}

std::string JniBridge::getDeviceID() {
    Method m = find("getDeviceID", "()Ljava/lang/String;");
    std::string result;
    if (m.id) {
        auto s = static_cast<jstring>(m.env->CallStaticObjectMethod(m.cls, m.id));
        if (s && !m.env->ExceptionCheck()) {
            if (const char* chars = m.env->GetStringUTFChars(s, nullptr)) {
                result = chars;
                m.env->ReleaseStringUTFChars(s, chars);
            }
        }
        if (s) m.env->DeleteLocalRef(s);
    }
    done(m);
    return result;
}
