// The native entry points the platform's Java side calls: the load hook and the quit function.
#include <jni.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/app/AppDelegate.h"
#include "game/app/NativeHooks.h"
#include "game/platform/JniBridge.h"

std::unique_ptr<AppDelegate>& appDelegateOwner() {
    static std::unique_ptr<AppDelegate> owner;
    return owner;
}

// Called once by the Java VM when it loads the library, before the engine starts.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    gf::logPrint(gf::LogPriority::Debug, "main", "JNI_OnLoad");
    JniBridge::setJavaVM(vm);
    appDelegateOwner() = std::make_unique<AppDelegate>();
    return JNI_VERSION_1_6;
}

// com.Tamberlox.tools.TamberloxJavaBridge.callFunctionQuit(): the one way the app is ended.
// Nothing is saved here; the engine tears its scenes down at the next frame.
extern "C" JNIEXPORT void JNICALL Java_com_Tamberlox_tools_TamberloxJavaBridge_callFunctionQuit(JNIEnv* /*env*/,
                                                                                              jclass /*cls*/) {
    if (gf::Engine* engine = gf::Engine::get()) engine->end();
}
