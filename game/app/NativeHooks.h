// The native entry points the platform's Java side calls (defined in NativeHooks.cpp).
#pragma once

#include <jni.h>

// JNI_OnLoad (declared by jni.h) logs "JNI_OnLoad" at debug priority under the tag "main",
// remembers the Java VM for the platform bridge, installs a new AppDelegate in
// appDelegateOwner() and answers JNI_VERSION_1_6.

// The native method com.Tamberlox.tools.TamberloxJavaBridge.callFunctionQuit(): ends the engine.
extern "C" JNIEXPORT void JNICALL Java_com_Tamberlox_tools_TamberloxJavaBridge_callFunctionQuit(JNIEnv* env, jclass cls);
