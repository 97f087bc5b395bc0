// The platform side's bridge class: it declares the game's one native function.
package com.Tamberlox.tools;

public class TamberloxJavaBridge {
    public static native void callFunctionQuit();

    // Java asking the game to quit, as the platform side does.
    public static void quitFromJava() { callFunctionQuit(); }
}
